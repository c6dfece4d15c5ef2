// "Nastavenie" and the other commands that open the settings dialog, from
// the main window, with the dialog driven while it is modal.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "app/main_window_qt.h"
#include "dialogs/settings_dialog_qt.h"
#include "settings/ini_file.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"
#include "util/date.h"

using namespace tarabuk;

namespace {

class MainWindowSettingsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TempDir> dir;
  std::unique_ptr<test::RecordingMessages> messages;
  std::unique_ptr<MainWindow> window;

  std::filesystem::path ini() const { return dir->path() / "Tarabuk.ini"; }

  void start() {
    window = std::make_unique<MainWindow>(
        MainWindowPlaces{dir->path(), ini(), dir->path() / "Tarabuk.reg", dir->path(),
                         ShellFolders{dir->path() / "Tarabuk.reg", dir->path(), dir->path()}},
        *messages);
    window->endProgram = [] {};
    window->openTables();
    window->show();
    window->activateFirstTime();
  }

  QStringList rootTexts() const {
    QStringList out;
    for (int i = 0; i < window->tree()->topLevelItemCount(); ++i) out << window->tree()->topLevelItem(i)->text(0);
    return out;
  }

  static void addRootFolder(SettingsDialog& d, const QString& name) {
    d.pages()->setCurrentIndex(kPageDiscussions);
    auto* field = d.findChild<QLineEdit*>(QStringLiteral("folderName"));
    field->insert(name);
    d.findChild<QPushButton*>(QStringLiteral("addFolder"))->click();
  }

 private slots:
  void init() {
    SetShortDateFormat(DateFormat("d.M.yyyy"));
    dir = std::make_unique<test::TempDir>();
    messages = std::make_unique<test::RecordingMessages>();
    test::WriteFileBytes(ini(), W("[Aplikácia]\r\nPriečinok=" + dir->path().string() + "\r\nVerzia=4\r\n"));
  }
  void cleanup() {
    window.reset();
    dir.reset();
  }

  void settingsCommandRebuildsTheTreeAndIsKept() {
    start();
    QAction* command = window->action("showSettings");
    QVERIFY(command->isEnabled());
    QCOMPARE(command->text(), QStringLiteral("Nastavenie"));
    bool shown = false;
    QTimer::singleShot(0, this, [&] {
      auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
      if (d == nullptr) return;
      shown = true;
      addRootFolder(*d, QStringLiteral("Linux"));
      d->pages()->setCurrentIndex(kPageTarabuk);
      d->findChild<QLineEdit*>(QStringLiteral("conferenceAddress"))->insert(QStringLiteral("poradna@zoznam.sk"));
      d->closeButton()->click();
    });
    command->trigger();
    QVERIFY(shown);
    QCOMPARE(rootTexts(), (QStringList{"Diskusie", "Linux"}));
    QCOMPARE(window->tree()->currentItem()->text(0), QStringLiteral("Diskusie"));

    // The next start reads it all back.
    window.reset();
    start();
    QCOMPARE(rootTexts(), (QStringList{"Diskusie", "Linux"}));
    QCOMPARE(window->settings().conferenceAddress, std::string("poradna@zoznam.sk"));
  }

  void sortingWithoutRulesOpensTheDialog() {
    start();
    bool shown = false;
    QTimer::singleShot(0, this, [&] {
      auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
      if (d == nullptr) return;
      shown = true;
      addRootFolder(*d, QStringLiteral("Siete"));
      d->close();  // the close box saves as well
    });
    window->action("sortNewPosts")->trigger();
    QVERIFY(shown);
    QVERIFY(messages->shown.size() >= 1);
    QVERIFY(messages->shown[0].rfind("Tarabuk: Pred zaradením príspevkov", 0) == 0);
    QCOMPARE(test::ReadFileBytes(dir->path() / "TreeView.trv"), std::string("Siete\r\n"));
    // Opened by another command, the dialog leaves the main window's tree
    // as it was until the next "Nastavenie".
    QCOMPARE(rootTexts(), QStringList{"Diskusie"});
  }
};

}  // namespace

QTEST_MAIN(MainWindowSettingsTest)
#include "main_window_settings_qttest.moc"
