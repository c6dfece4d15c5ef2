// Renders the main window over a folder of tables to a PNG, the way a user
// sees it, for the README and for looking at the layout without a desktop.
//
// tarabuk-screenshot --dir DIR --settings FILE --registry FILE --out PNG
//                    [--node TEXT] [--row N] [--width W] [--height H]
//                    [--settings-page INDEX] [--rule N] [--post N]
//
// With --post the shown discussion's text is moved to its post N (0 is the
// question) as a choice in "Obsah diskusie" moves it.
// With --settings-page the settings dialog is rendered instead, opened on the
// page of that index; with --rule the rule editor, opened on rule N.
#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QPixmap>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/discussion_list_pane_qt.h"
#include "app/main_window_qt.h"
#include "app/reading_pane_qt.h"
#include "dialogs/discussions_page_qt.h"
#include "dialogs/rule_editing.h"
#include "dialogs/rule_editor_qt.h"
#include "dialogs/rule_list_panel_qt.h"
#include "dialogs/settings_dialog_qt.h"
#include "store/table_cursor.h"
#include "util/date.h"
#include "platform/message_boxes_qt.h"
#include "views/cursor_table_model_qt.h"
#include "views/discussion_contents_pane_qt.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tarabuk");
  tarabuk::SetShortDateFormat(tarabuk::DateFormat("d.M.yyyy"));
  QString dir, settings, registry, out, node;
  int row = 0, width = 1280, height = 800, settingsPage = -1, rule = 0, post = -1;
  const QStringList args = QApplication::arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    const QString& k = args[i];
    const QString& v = args[i + 1];
    if (k == "--dir") dir = v;
    else if (k == "--settings") settings = v;
    else if (k == "--registry") registry = v;
    else if (k == "--out") out = v;
    else if (k == "--node") node = v;
    else if (k == "--row") row = v.toInt();
    else if (k == "--width") width = v.toInt();
    else if (k == "--height") height = v.toInt();
    else if (k == "--settings-page") settingsPage = v.toInt();
    else if (k == "--rule") rule = v.toInt();
    else if (k == "--post") post = v.toInt();
  }
  if (dir.isEmpty() || out.isEmpty()) {
    std::fprintf(stderr, "usage: tarabuk-screenshot --dir DIR --settings FILE --registry FILE --out PNG\n");
    return 2;
  }
  tarabuk::QtUserMessages messages;
  const std::filesystem::path folder = dir.toStdString();
  tarabuk::MainWindowPlaces places{folder, settings.toStdString(), registry.toStdString(), folder,
                                   tarabuk::ShellFolders{registry.toStdString(), folder, folder}};
  tarabuk::MainWindow window(places, messages);
  window.openTables();
  window.resize(width, height);
  window.show();
  window.activateFirstTime();
  if (!node.isEmpty()) window.chooseFolderNode(node);
  if (settingsPage >= 0 || rule > 0) {
    tarabuk::SettingsDialog& dialog = window.settingsDialog();
    dialog.show();
    dialog.pages()->setCurrentIndex(std::max(settingsPage, 0));
    for (QTreeWidget* tree : dialog.findChildren<QTreeWidget*>()) tree->expandAll();
    QWidget* shown = &dialog;
    if (rule > 0) {
      tarabuk::RuleEditor& editor = dialog.discussionsPage()->rules()->editor();
      const tarabuk::RuleListEditor rules(window.settings(), messages);
      editor.prepare(rules.draft(static_cast<std::size_t>(rule - 1)), window.settings().tree);
      editor.show();
      shown = &editor;
    }
    QApplication::processEvents();
    if (!shown->grab().save(out)) {
      std::fprintf(stderr, "tarabuk-screenshot: cannot write %s\n", out.toLocal8Bit().constData());
      return 1;
    }
    return 0;
  }
  window.sortedTable().moveTo(row);
  window.discussionListEntered();
  window.discussionPane().list()->setFocus();
  QApplication::processEvents();
  if (post >= 0) {
    window.readingPane().contentsPane()->chooseEntry(post);
    window.readingPane().contentsPane()->list()->setFocus();
    QApplication::processEvents();
  }
  if (!window.grab().save(out)) {
    std::fprintf(stderr, "tarabuk-screenshot: cannot write %s\n", out.toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
