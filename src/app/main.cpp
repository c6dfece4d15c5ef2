#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <filesystem>

#include "app/main_window_qt.h"
#include "app/splash_form_qt.h"
#include "app/table_repair_question.h"
#include "util/date.h"
#include "platform/message_boxes_qt.h"
#include "platform/slovak_interface_qt.h"
#include "platform/system_date_format_qt.h"
#include "platform/user_folders.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tarabuk");
  // The dialogs Qt draws itself, the standard buttons and the month names
  // speak Slovak like the rest of the program.
  tarabuk::UseSlovakInterface(app);
  // Every date that becomes text, and every text read back as a date, goes
  // through this one format for the whole run.
  tarabuk::SetShortDateFormat(tarabuk::SystemShortDateFormat());

  tarabuk::SplashForm splash;
  splash.show();
  splash.bringToFront();

  tarabuk::QtUserMessages messages;
  tarabuk::MainWindowPlaces places{tarabuk::ExecutableFolder(), tarabuk::DefaultSettingsFile(),
                                   tarabuk::DefaultRegistryFile(), std::filesystem::current_path(),
                                   tarabuk::ShellFolders::current()};
  tarabuk::MainWindow window(places, messages, tarabuk::SystemClock(), &splash);
  // Without its tables the program has nothing to show: a damaged one is
  // offered a repair; otherwise the program says which file failed and why,
  // and ends before anything is written.
  if (!tarabuk::OpenPostTablesOrRepair([&] { window.openTables(); }, window.sortedTable(), window.unsortedTable(),
                                       places.tableFolder, messages, [&] { splash.hide(); }))
    return 1;
  // Maximised also where no window manager maximises it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
  window.showMaximized();
  return app.exec();
}
