// "Nastavenie" and the other commands that open the settings dialog, from
// the main window, with the dialog driven while it is modal.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QMap>
#include <functional>
#include <utility>
#include <memory>

#include "app/main_window_qt.h"
#include "dialogs/discussions_page_qt.h"
#include "dialogs/outlook_page_qt.h"
#include "dialogs/rule_editor_qt.h"
#include "dialogs/rule_list_panel_qt.h"
#include "dialogs/settings_dialog_qt.h"
#include "dialogs/text_list_qt.h"
#include "util/clock.h"
#include "settings/ini_file.h"
#include "platform/registry_file.h"
#include "support/dbx_writer.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/window_fixture_qt.h"
#include "util/cp1250.h"
#include "util/date.h"
#include "store/table_cursor.h"

using namespace tarabuk;

namespace {

class MainWindowSettingsTest : public QObject, public test::WindowFixture {
  Q_OBJECT

  std::filesystem::path ini() const { return dir->path() / "Tarabuk.ini"; }

  void start() {
    openWindow();
  }

  QStringList rootTexts() const {
    QStringList out;
    for (int i = 0; i < window->folderTreePane().tree()->topLevelItemCount(); ++i) out << window->folderTreePane().tree()->topLevelItem(i)->text(0);
    return out;
  }

  // Once the settings dialog is open: shown is set, then act runs with it.
  void whenSettingsOpen(bool& shown, std::function<void(SettingsDialog*)> act) {
    QTimer::singleShot(0, this, [&shown, act = std::move(act)] {
      auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
      if (d == nullptr) return;
      shown = true;
      act(d);
    });
  }

  static void addRootFolder(SettingsDialog& d, const QString& name) {
    d.pages()->setCurrentIndex(kPageDiscussions);
    auto* field = d.findChild<QLineEdit*>(QStringLiteral("folderName"));
    field->insert(name);
    d.findChild<QPushButton*>(QStringLiteral("addFolder"))->click();
  }

  // "Pridať" of the rules, with the editor filled in and closed with OK.
  static void addRule(SettingsDialog& d, const QString& name, const QString& subjectKeyword,
                      const QString& bodyKeyword, const QString& folder) {
    RuleListPanel* rules = d.discussionsPage()->rules();
    rules->runEditor = [&](RuleEditor& e) {
      e.show();
      e.nameField()->setText(name);
      for (auto [list, keyword] : {std::pair{e.subjectKeywords(), subjectKeyword}, {e.bodyKeywords(), bodyKeyword}}) {
        if (keyword.isEmpty()) continue;
        list->field()->insert(keyword);
        list->addButton()->click();
      }
      e.folders()->setCurrentIndex(e.folders()->findText(folder));
      e.okButton()->click();
      return e.result() == QDialog::Accepted;
    };
    d.findChild<QPushButton*>(QStringLiteral("addRule"))->click();
  }

 private slots:
  void init() {
    setUpWindowTest(LocalDateTime{2003, 1, 20, 10, 0, 0, 0});
    test::WriteFileBytes(ini(), W("[Aplikácia]\r\nPriečinok=" + dir->path().string() + "\r\nVerzia=4\r\n"));
  }
  void cleanup() { tearDownWindowTest(); }

  void settingsCommandRebuildsTheTreeAndIsKept() {
    start();
    QAction* command = window->action("openSettings");
    QVERIFY(command->isEnabled());
    QCOMPARE(command->text(), QStringLiteral("Nastavenie"));
    bool shown = false;
    whenSettingsOpen(shown, [&](SettingsDialog* d) {
      addRootFolder(*d, QStringLiteral("Linux"));
      d->pages()->setCurrentIndex(kPageTarabuk);
      d->findChild<QLineEdit*>(QStringLiteral("conferenceAddress"))->insert(QStringLiteral("poradna@zoznam.sk"));
      d->closeButton()->click();
    });
    command->trigger();
    QVERIFY(shown);
    QCOMPARE(rootTexts(), (QStringList{"Diskusie", "Linux"}));
    QCOMPARE(window->folderTreePane().tree()->currentItem()->text(0), QStringLiteral("Diskusie"));

    // The next start reads it all back.
    window.reset();
    start();
    QCOMPARE(rootTexts(), (QStringList{"Diskusie", "Linux"}));
    QCOMPARE(window->settings().conferenceAddress, std::string("poradna@zoznam.sk"));
  }

  // The whole way: a tree and three rules made in the dialog, the sample
  // export imported, "Zaradiť", and every question in its rule's folder.
  void rulesMadeInTheDialogSortTheQuestions() {
    start();
    bool shown = false;
    whenSettingsOpen(shown, [&](SettingsDialog* d) {
      addRootFolder(*d, QStringLiteral("Počítače"));
      auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("folderTree"));
      tree->setCurrentItem(tree->topLevelItem(0));
      d->findChild<QLineEdit*>(QStringLiteral("folderName"))->insert(QStringLiteral("Linux"));
      d->findChild<QPushButton*>(QStringLiteral("addSubFolder"))->click();
      tree->clearSelection();
      addRootFolder(*d, QStringLiteral("Účtovníctvo"));
      d->findChild<QLineEdit*>(QStringLiteral("replyPrefixField"))->insert(QStringLiteral("odp:"));
      d->findChild<QPushButton*>(QStringLiteral("replyPrefixAdd"))->click();
      addRule(*d, QStringLiteral("Tlačiarne"), QStringLiteral("tlačiareň"), QString(), QStringLiteral("Počítače"));
      addRule(*d, QStringLiteral("Faktúry"), QStringLiteral("\"faktúr\""), QString(), QStringLiteral("Účtovníctvo"));
      addRule(*d, QStringLiteral("Linux"), QString(), QStringLiteral("sane"), QStringLiteral("Linux"));
      d->closeButton()->click();
    });
    window->action("openSettings")->trigger();
    QVERIFY(shown);
    QCOMPARE(rootTexts(), (QStringList{"Diskusie", "Počítače", "Účtovníctvo"}));

    window->chooseTextFiles = [] {
      return std::vector<std::filesystem::path>{std::filesystem::path(TARABUK_TEST_DATA) / "export_slovak.txt"};
    };
    window->action("importTextFiles")->trigger();
    window->action("sortNewPosts")->trigger();

    TableCursor& sorted = window->sortedTable();
    sorted.setFiltered(false);
    QMap<QString, QString> folderOf;
    for (sorted.first(); !sorted.eof(); sorted.next())
      folderOf[QString::fromStdString(cp1250ToUtf8(sorted.fieldText("VEC")))] =
          QString::fromStdString(cp1250ToUtf8(sorted.fieldText("DISKUSIA")));
    // The export's two questions (its third post repeats the first and is
    // not imported); the "Odp:" replies, known by the prefix set in the
    // dialog, went into the first discussion.
    QCOMPARE(folderOf.size(), 2);
    QCOMPARE(folderOf.value(QStringLiteral("Tlač faktúr z účtovníctva")), QStringLiteral("Účtovníctvo"));
    QCOMPARE(folderOf.value(QStringLiteral("Linux: ovládač pre skener")), QStringLiteral("Linux"));
    QCOMPARE(window->unsortedTable().recordCount(), 0);
  }

  void outlookImportWithoutFoldersOpensTheDialogOnImport() {
    const std::filesystem::path store = dir->path() / "Store";
    std::filesystem::create_directories(store);
    test::FolderIndexImage({{1, 0, "Inbox", "Inbox.dbx", 0, {}}, {2, 0, "Debata", "Debata.dbx", 0, {}}})
        .save(store / "Folders.dbx");
    RegistryFile(dir->path() / "Tarabuk.reg")
        .writeString("\\Software\\Microsoft\\Outlook Express", "Store Root", store.string());
    test::WriteFileBytes(ini(), W("[Aplikácia]\r\nPriečinok=" + dir->path().string() +
                                  "\r\nVerzia=4\r\nPracovať s Outlookom=1\r\n"));
    start();
    bool shown = false;
    whenSettingsOpen(shown, [&](SettingsDialog* d) {
      [&] {
        QCOMPARE(d->pages()->currentIndex(), int(kPageImport));
        auto* available = d->findChild<QListWidget*>(QStringLiteral("availableFolders"));
        QCOMPARE(available->count(), 2);
        available->setCurrentRow(0);  // "Debata"
        available->item(0)->setSelected(true);
        d->findChild<QPushButton*>(QStringLiteral("addImportFolder"))->click();
      }();
      d->closeButton()->click();
    });
    window->action("importFromOutlook")->trigger();
    QVERIFY(shown);
    QVERIFY(messages->shown.size() >= 1);
    QVERIFY(messages->shown[0].rfind("Tarabuk: Pred načítaním príspevkov", 0) == 0);
    QCOMPARE(cp1250ToUtf8(IniFile(ini()).readString(W("Priečinky"), "1", "")), std::string("Debata"));
  }

  // Outlook on and no store folder set: the start asks for the folder in the
  // chooser of the tab "Outlook", which stores it where the import reads it.
  void aStartWithoutAStoreFolderAsksForItInTheOutlookTab() {
    const std::filesystem::path store = dir->path() / "Pošta";
    std::filesystem::create_directories(store);
    test::FolderIndexImage({{1, 0, "Debata", "Debata.dbx", 0, {}}}).save(store / "Folders.dbx");
    test::WriteFileBytes(ini(), W("[Aplikácia]\r\nPriečinok=" + dir->path().string() +
                                  "\r\nVerzia=4\r\nPracovať s Outlookom=1\r\n"));
    makeWindow();
    QStringList offered;
    window->settingsDialog().outlookPage()->chooseFolder = [&](const QString& current) {
      offered << current;
      return QString::fromStdString(store.string());
    };
    showWindow();
    QCOMPARE(messages->shown.size(), std::size_t(1));
    QVERIFY(messages->shown[0].rfind("Otázka: Nie je nastavený priečinok, v ktorom má Outlook", 0) == 0);
    QCOMPARE(offered, QStringList{QString()});
    QCOMPARE(cp1250ToUtf8(RegistryFile(dir->path() / "Tarabuk.reg")
                              .readString("\\Software\\Microsoft\\Outlook Express", "Store Root")),
             store.string());
    QVERIFY(window->settings().workWithOutlook);
    QVERIFY(window->action("importFromOutlook")->isVisible());
    QCOMPARE(window->settings().availableFolders, std::vector<std::string>{"Debata"});
  }

  void sortingWithoutRulesOpensTheDialog() {
    start();
    bool shown = false;
    whenSettingsOpen(shown, [&](SettingsDialog* d) {
      addRootFolder(*d, QStringLiteral("Siete"));
      d->close();  // the close box saves as well
    });
    window->action("sortNewPosts")->trigger();
    QVERIFY(shown);
    QVERIFY(messages->shown.size() >= 1);
    QVERIFY(messages->shown[0].rfind("Tarabuk: Pred zaradením príspevkov", 0) == 0);
    QCOMPARE(test::ReadFileBytes(dir->path() / "TreeView.trv"), std::string("Siete\r\n"));
    // The folders made there are in the main window's tree at once, as
    // after "Nastavenie": the next run files questions into them.
    QCOMPARE(rootTexts(), (QStringList{"Diskusie", "Siete"}));
  }
};

}  // namespace

QTEST_MAIN(MainWindowSettingsTest)
#include "main_window_settings_qttest.moc"
