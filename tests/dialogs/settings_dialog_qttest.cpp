// The settings dialog offscreen with scripted answers: which tabs show, the
// buttons' enabled states, what the controls do to the lists, and what
// reaches the settings file and the tree file when the dialog closes.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "dialogs/outlook_page_qt.h"
#include "dialogs/settings_dialog_qt.h"
#include "import/outlook_work.h"
#include "platform/registry_file.h"
#include "settings/ini_file.h"
#include "store/post_tables.h"
#include "store/record_number.h"
#include "store/table_cursor.h"
#include "support/dbx_writer.h"
#include "support/file_size_limit.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"

using namespace tarabuk;
namespace fs = std::filesystem;

namespace {

class SettingsDialogTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TempDir> dir;
  std::unique_ptr<test::RecordingMessages> messages;
  std::unique_ptr<RegistryFile> registry;
  std::unique_ptr<OutlookWork> outlook;
  std::unique_ptr<SettingsModel> model;
  std::unique_ptr<SettingsDialog> dialog;

  fs::path ini() const { return dir->path() / "Tarabuk.ini"; }
  fs::path store() const { return dir->path() / "Store"; }

  void settings(const std::string& utf8) { test::WriteFileBytes(ini(), W(utf8)); }
  std::string read(const std::string& section, const std::string& key) {
    return cp1250ToUtf8(IniFile(ini()).readString(W(section), W(key), "?"));
  }
  // A store with the folders "Inbox" and "konferencia", named in the registry.
  void makeStore() {
    fs::create_directories(store());
    test::FolderIndexImage({{1, 0, "Inbox", "Inbox.dbx", 0, {}}, {2, 0, "konferencia", "konferencia.dbx", 0, {}}})
        .save(store() / "folders.dbx");
    registry->writeString("\\Software\\Microsoft\\Outlook Express", "Store Root", store().string());
  }

  void open(bool workWithOutlook = false) {
    model->workWithOutlook = workWithOutlook;
    // One dialog for the whole run, as the program keeps it.
    if (!dialog) dialog = std::make_unique<SettingsDialog>(*model, *outlook, *registry, *messages);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
  }

  template <typename T>
  T* find(const char* name) {
    T* w = dialog->findChild<T*>(QString::fromLatin1(name));
    if (w == nullptr) qFatal("no control %s", name);
    return w;
  }
  QStringList texts(const char* list) {
    QStringList out;
    auto* l = find<QListWidget>(list);
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
  }
  void select(const char* list, int row) {
    auto* l = find<QListWidget>(list);
    l->setCurrentRow(row);
    l->item(row)->setSelected(true);
  }
  bool enabled(const char* button) { return find<QPushButton>(button)->isEnabled(); }
  void type(const char* field, const QString& text) {
    auto* f = find<QLineEdit>(field);
    f->clear();
    f->insert(text);  // as typed; keyClicks knows no letters beyond ASCII
  }
  void click(const char* button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }

 private slots:
  void init() {
    dir = std::make_unique<test::TempDir>();
    messages = std::make_unique<test::RecordingMessages>();
    registry = std::make_unique<RegistryFile>(dir->path() / "Tarabuk.reg");
    outlook = std::make_unique<OutlookWork>(*registry, *messages);
    model = std::make_unique<SettingsModel>(ini(), dir->path(), outlook.get());
  }
  void cleanup() {
    if (dialog && dialog->isVisible()) dialog->close();
    dialog.reset();
    model.reset();
    outlook.reset();
    registry.reset();
    dir.reset();
  }

  void typingStartsInTheOpenPagesFirstField() {
    open(false);
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QCOMPARE(QApplication::focusWidget(), find<QLineEdit>("replyPrefixField"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("re:"));
    QCOMPARE(find<QLineEdit>("replyPrefixField")->text(), QStringLiteral("re:"));
    QVERIFY(enabled("replyPrefixAdd"));
    dialog->close();
    // With the Outlook option on, the page "Import" opens on its first list.
    makeStore();
    open(true);
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(find<QListWidget>("importFolders")));
  }

  // Enter in the prefix field adds what was typed; in an empty field it is
  // the default button's and closes the dialog.
  void enterInThePrefixFieldAddsThePrefix() {
    open(false);
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    auto* field = find<QLineEdit>("replyPrefixField");
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("odp:"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    QCOMPARE(texts("replyPrefixList"), QStringList{"ODP:"});
    QCOMPARE(field->text(), QString());
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(read("Detekcia odpovede", "1"), std::string("ODP:"));
  }

  // The same for a folder name: Enter adds it as "Pridať položku" does.
  void enterInTheFolderFieldAddsTheFolder() {
    open(false);
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    dialog->pages()->setCurrentIndex(kPageDiscussions);
    auto* field = find<QLineEdit>("folderName");
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Linux"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    QCOMPARE(find<QTreeWidget>("folderTree")->topLevelItemCount(), 1);
    QCOMPARE(field->text(), QString());
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(test::ReadFileBytes(dir->path() / "TreeView.trv"), std::string("Linux\r\n"));
  }

  void tabsFollowTheOption() {
    settings("[Priečinky]\r\nPočet=2\r\n1=KONFERENCIA\r\n2=Zmazané\r\n");
    open(false);
    QTabWidget* pages = dialog->pages();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Nastavenia"));
    QCOMPARE(pages->currentIndex(), int(kPageReplyPrefixes));
    QVERIFY(!pages->isTabVisible(kPageImport));
    QVERIFY(!pages->isTabVisible(kPageReplyEditing));
    QCOMPARE(pages->tabText(kPageDiscussions), QStringLiteral("Diskusie"));
    dialog->close();

    makeStore();
    open(true);
    QCOMPARE(pages->currentIndex(), int(kPageImport));
    QVERIFY(pages->isTabVisible(kPageImport));
    QVERIFY(!pages->isTabVisible(kPageReplyEditing));
    // The stored folder as stored, the other store folder offered; a stored
    // folder the store no longer has is gone.
    QCOMPARE(texts("importFolders"), QStringList{"KONFERENCIA"});
    QCOMPARE(texts("availableFolders"), QStringList{"Inbox"});
  }

  void importFoldersMoveBetweenTheLists() {
    makeStore();
    open(true);
    QVERIFY(!enabled("addImportFolder"));
    QVERIFY(!enabled("removeImportFolder"));
    select("availableFolders", 1);
    QVERIFY(enabled("addImportFolder"));
    click("addImportFolder");
    QCOMPARE(texts("importFolders"), QStringList{"konferencia"});
    QCOMPARE(texts("availableFolders"), QStringList{"Inbox"});
    QVERIFY(!enabled("addImportFolder"));  // no second click on nothing
    select("importFolders", 0);
    QVERIFY(enabled("removeImportFolder"));
    click("removeImportFolder");
    QCOMPARE(texts("availableFolders"), (QStringList{"Inbox", "konferencia"}));
    select("availableFolders", 0);
    click("addImportFolder");
    dialog->close();
    QCOMPARE(read("Priečinky", "Počet"), std::string("1"));
    QCOMPARE(read("Priečinky", "1"), std::string("Inbox"));
  }

  void replyPrefixesAreNormalisedAndKept() {
    open();
    QVERIFY(!enabled("replyPrefixAdd"));
    type("replyPrefixField", QStringLiteral("  "));
    QVERIFY(!enabled("replyPrefixAdd"));
    type("replyPrefixField", QStringLiteral(" re: "));
    QVERIFY(enabled("replyPrefixAdd"));
    click("replyPrefixAdd");
    QCOMPARE(find<QLineEdit>("replyPrefixField")->text(), QString());
    type("replyPrefixField", QStringLiteral("odp:"));
    click("replyPrefixAdd");
    type("replyPrefixField", QStringLiteral(" Re:"));
    click("replyPrefixAdd");
    QCOMPARE(texts("replyPrefixList"), (QStringList{" RE:", " RE:", "ODP:"}));
    QVERIFY(!enabled("replyPrefixRemove"));
    select("replyPrefixList", 2);
    click("replyPrefixRemove");
    QCOMPARE(texts("replyPrefixList"), (QStringList{" RE:", " RE:"}));
    QVERIFY(!enabled("replyPrefixRemove"));
    dialog->close();
    QCOMPARE(read("Detekcia odpovede", "Počet"), std::string("2"));
    QCOMPARE(read("Detekcia odpovede", "1"), std::string(" RE:"));  // the leading blank survives
  }

  void theNumberFieldIsNormalisedWhenLeft() {
    settings("[Aktualizácia diskusií]\r\nmladších ako=5\r\nvšetko=0\r\n");
    open();
    dialog->pages()->setCurrentIndex(kPageUpdate);
    auto* everything = find<QCheckBox>("updateEverything");
    auto* days = find<QSpinBox>("updateDays");
    QVERIFY(!everything->isChecked());
    QVERIFY(days->isEnabled());
    everything->click();
    QVERIFY(!days->isEnabled());
    everything->click();
    QVERIFY(days->isEnabled());

    const struct {
      const char* typed;
      int value;
    } cases[] = {{"50", 10}, {"2", 3}, {"slovo", 3}, {"7", 7}};
    for (const auto& c : cases) {
      days->setFocus();
      days->selectAll();
      QTest::keyClicks(days, QString::fromLatin1(c.typed));
      everything->setFocus();  // the focus leaves the field
      QCOMPARE(days->value(), c.value);
      QCOMPARE(days->text(), QString::number(c.value));
    }
    days->setFocus();
    days->selectAll();
    QTest::keyClicks(days, QStringLiteral("2"));
    dialog->close();  // closing with the focus still in the field
    QCOMPARE(read("Aktualizácia diskusií", "mladších ako"), std::string("3"));
    QCOMPARE(read("Aktualizácia diskusií", "všetko"), std::string("0"));
  }

  void everyWayOfClosingSaves() {
    const std::function<void()> ways[] = {
        [&] { click("closeSettings"); },
        [&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); },
        [&] { dialog->close(); },  // the close box
        [&] { QTest::keyClick(find<QLineEdit>("ownName"), Qt::Key_Return); },  // Enter presses "Zavrieť"
    };
    int n = 0;
    for (const auto& close : ways) {
      open();
      dialog->pages()->setCurrentIndex(kPageTarabuk);
      const QString address = QStringLiteral("konferencia%1@zoznam.sk").arg(++n);
      type("conferenceAddress", address);
      type("ownName", QStringLiteral("Ľubomír Šťastný"));
      find<QPlainTextEdit>("signature")->setPlainText(QStringLiteral("S pozdravom\nĽubo"));
      close();
      QVERIFY(!dialog->isVisible());
      QCOMPARE(read("Tarabuk", "e-mail"), address.toStdString());
      QCOMPARE(read("Ja", "Moje meno"), std::string("Ľubomír Šťastný"));
    }
    // The next showing reads it all back.
    open();
    QCOMPARE(find<QLineEdit>("conferenceAddress")->text(), QStringLiteral("konferencia4@zoznam.sk"));
    QCOMPARE(find<QPlainTextEdit>("signature")->toPlainText(), QStringLiteral("S pozdravom\nĽubo"));
  }

  void aRefusedSaveIsShownAndTheDialogCloses() {
    settings("[Tarabuk]\r\ne-mail=stara@zoznam.sk\r\n");
    open();
    type("conferenceAddress", QStringLiteral("nova@zoznam.sk"));
    {
      test::FileSizeLimit full(8);
      dialog->close();
    }
    QVERIFY(!dialog->isVisible());
    QCOMPARE(messages->shown.size(), std::size_t(1));
    QVERIFY(messages->shown[0].rfind("Chyba: Unable to write to ", 0) == 0);
    QCOMPARE(read("Tarabuk", "e-mail"), std::string("stara@zoznam.sk"));
  }

  // A name whose first 20 characters another folder has is refused with a
  // warning and stays in the field to be changed.
  void aFolderNameThatClashesIsRefused() {
    open();
    dialog->pages()->setCurrentIndex(kPageDiscussions);
    auto* tree = find<QTreeWidget>("folderTree");
    QVERIFY(find<QLineEdit>("folderName")->toolTip().contains(QStringLiteral("20 znakov")));
    type("folderName", QStringLiteral("Hardvér - tlačiarne laserové"));
    click("addFolder");
    type("folderName", QStringLiteral("Hardvér - tlačiarne atramentové"));
    click("addFolder");
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(find<QLineEdit>("folderName")->text(), QStringLiteral("Hardvér - tlačiarne atramentové"));
    QCOMPARE(messages->shown.size(), std::size_t(1));
    QVERIFY(messages->shown[0].rfind("Pozor!: Názov „Hardvér - tlačiarne atramentové“ sa v prvých 20 znakoch "
                                     "zhoduje s položkou „Hardvér - tlačiarne laserové“.\rDiskusie si pamätajú "
                                     "len prvých 20 znakov názvu položky",
                                     0) == 0);
    tree->setCurrentItem(tree->topLevelItem(0));
    click("addSubFolder");
    QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
    QCOMPARE(messages->shown.size(), std::size_t(2));
  }

  // The question names the discussions and the rule; the rule's tick goes
  // at once, the discussions move to the parent when the dialog closes.
  void removingAFolderKeepsItsDiscussionsInSight() {
    settings("[Pravidlá]\r\nPočet=2\r\n1=Laser\r\nTreeView 1=Tlačiarne\r\n2=Siete\r\nTreeView 2=Siete\r\n");
    test::WriteFileBytes(dir->path() / "TreeView.trv", W("Hardvér\r\n\tTlačiarne\r\nSiete\r\n"));
    TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
    OpenPostTables(sorted, unsorted, dir->path());
    for (const char* folder : {"Tlačiarne", "Siete", "Tlačiarne", "tlačiarne"}) {
      sorted.insert();
      sorted.setFieldText("VEC", W("Otázka"));
      sorted.setFieldText("DISKUSIA", W(folder));
      PostWithRecordNumber(sorted, "EVCIS");
    }
    dialog = std::make_unique<SettingsDialog>(*model, *outlook, *registry, *messages);
    dialog->setDiscussionTable(sorted);
    open();
    dialog->pages()->setCurrentIndex(kPageDiscussions);
    auto* tree = find<QTreeWidget>("folderTree");
    auto* rules = find<QListWidget>("ruleList");
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    messages->answers = {false, true};
    click("removeFolder");
    QCOMPARE(rules->item(0)->checkState(), Qt::Checked);  // No changes nothing
    click("removeFolder");
    const std::string question =
        "Otázka: Odstrániť položku diskusií „Tlačiarne“?\r\rPoložka obsahuje 3 diskusie. Presunú sa do položky "
        "„Hardvér“.\rPravidlo „Laser“, ktoré zaraďuje otázky do položky „Tlačiarne“, sa vypne.";
    QCOMPARE(messages->shown, (std::vector<std::string>{question, question}));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
    QCOMPARE(rules->item(0)->checkState(), Qt::Unchecked);
    QCOMPARE(rules->item(1)->checkState(), Qt::Checked);
    const auto folders = [&] {
      std::vector<std::string> out;
      sorted.setFiltered(false);
      for (sorted.first(); !sorted.eof(); sorted.next()) out.push_back(cp1250ToUtf8(sorted.fieldText("DISKUSIA")));
      return out;
    };
    QCOMPARE(folders(), (std::vector<std::string>{"Tlačiarne", "Siete", "Tlačiarne", "tlačiarne"}));
    dialog->close();
    QCOMPARE(folders(), (std::vector<std::string>{"Hardvér", "Siete", "Hardvér", "Hardvér"}));
    QCOMPARE(read("Pravidlá", "Checked 1"), std::string("0"));
    QCOMPARE(cp1250ToUtf8(test::ReadFileBytes(dir->path() / "TreeView.trv")), std::string("Hardvér\r\nSiete\r\n"));
    dialog.reset();  // before the table it was given
  }

  void treeEditing() {
    open();
    dialog->pages()->setCurrentIndex(kPageDiscussions);
    auto* tree = find<QTreeWidget>("folderTree");
    QVERIFY(!enabled("addFolder"));
    QVERIFY(!enabled("addSubFolder"));
    QVERIFY(!enabled("removeFolder"));
    type("folderName", QStringLiteral("Počítače"));
    QVERIFY(enabled("addFolder"));
    QVERIFY(!enabled("addSubFolder"));
    click("addFolder");
    QCOMPARE(find<QLineEdit>("folderName")->text(), QString());
    QTreeWidgetItem* computers = tree->topLevelItem(0);
    tree->setCurrentItem(computers);
    type("folderName", QStringLiteral("Linux"));
    QVERIFY(enabled("addSubFolder"));
    click("addSubFolder");
    QVERIFY(computers->isSelected());  // the selection does not move
    type("folderName", QStringLiteral("\t Siete"));
    click("addSubFolder");
    tree->setCurrentItem(computers->child(0));
    QVERIFY(computers->isExpanded());
    type("folderName", QStringLiteral("Tlačiarne"));
    click("addFolder");  // at the end of the selected child's siblings
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
    type("folderName", QStringLiteral("Účtovníctvo"));
    click("addFolder");  // nothing selected: the last root
    QCOMPARE(computers->childCount(), 3);
    QCOMPARE(computers->child(1)->text(0), QStringLiteral("Siete"));
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("Účtovníctvo"));
    dialog->close();
    QCOMPARE(cp1250ToUtf8(test::ReadFileBytes(dir->path() / "TreeView.trv")),
             std::string("Počítače\r\n\tLinux\r\n\tSiete\r\n\tTlačiarne\r\nÚčtovníctvo\r\n"));

    // Removing asks once and takes the branch; No keeps it.
    open();
    dialog->pages()->setCurrentIndex(kPageDiscussions);
    tree->setCurrentItem(tree->topLevelItem(0));
    messages->answers = {false, true};
    click("removeFolder");
    QCOMPARE(tree->topLevelItemCount(), 2);
    click("removeFolder");
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(messages->shown.size(), std::size_t(2));
    QCOMPARE(messages->shown[1], std::string("Otázka: Odstrániť položku diskusií?"));
    dialog->close();
    QCOMPARE(cp1250ToUtf8(test::ReadFileBytes(dir->path() / "TreeView.trv")), std::string("Účtovníctvo\r\n"));

    // Closing without any folder writes an empty file.
    open();
    dialog->pages()->setCurrentIndex(kPageDiscussions);
    tree->setCurrentItem(tree->topLevelItem(0));
    click("removeFolder");
    dialog->close();
    QCOMPARE(fs::file_size(dir->path() / "TreeView.trv"), std::uintmax_t(0));
  }

  void switchingTheOptionKeepsEdits() {
    makeStore();
    open(false);
    type("replyPrefixField", QStringLiteral("odp:"));
    click("replyPrefixAdd");
    dialog->pages()->setCurrentIndex(kPageOutlook);
    auto* option = find<QCheckBox>("workWithOutlook");
    option->click();
    QVERIFY(model->workWithOutlook);
    QVERIFY(option->isChecked());
    QCOMPARE(dialog->pages()->currentIndex(), int(kPageOutlook));
    QVERIFY(dialog->pages()->isTabVisible(kPageImport));
    QCOMPARE(texts("replyPrefixList"), QStringList{"ODP:"});
    QCOMPARE(texts("availableFolders"), (QStringList{"Inbox", "konferencia"}));
    QCOMPARE(read("Aplikácia", "Pracovať s Outlookom"), std::string("1"));
    option->click();
    QVERIFY(!dialog->pages()->isTabVisible(kPageImport));
    QCOMPARE(texts("replyPrefixList"), QStringList{"ODP:"});
    QCOMPARE(read("Aplikácia", "Pracovať s Outlookom"), std::string("0"));
  }

  void theStoreFolderIsChosenWithItsIndex() {
    makeStore();
    const fs::path wrong = dir->path() / "Nothing";
    fs::create_directories(wrong);
    registry->writeString("\\Software\\Microsoft\\Outlook Express", "Store Root", "");
    open(false);
    QString answer = QString::fromStdString(wrong.string());
    dialog->outlookPage()->chooseFolder = [&](const QString&) { return answer; };
    click("changeStoreFolder");
    QCOMPARE(messages->shown.size(), std::size_t(1));
    QVERIFY(messages->shown[0].rfind("Pozor!: V priečinku " + wrong.string() + " nie je súbor folders.dbx.", 0) == 0);
    QCOMPARE(find<QLineEdit>("storeFolder")->text(), QString());
    answer = QString();  // the chooser cancelled
    click("changeStoreFolder");
    QCOMPARE(messages->shown.size(), std::size_t(1));
    answer = QString::fromStdString(store().string());
    click("changeStoreFolder");
    QCOMPARE(messages->shown.size(), std::size_t(1));
    QCOMPARE(find<QLineEdit>("storeFolder")->text(), answer);
    QCOMPARE(outlook->storeRoot(), store().string());
    // Working with Outlook now finds the store's folders.
    find<QCheckBox>("workWithOutlook")->click();
    QCOMPARE(texts("availableFolders"), (QStringList{"Inbox", "konferencia"}));
  }
};

}  // namespace

QTEST_MAIN(SettingsDialogTest)
#include "settings_dialog_qttest.moc"
