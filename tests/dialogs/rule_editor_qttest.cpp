// The rule list of the settings dialog and the rule editor, offscreen with
// scripted answers: the list's states, the editor's showing and buttons, and
// what is in the settings file after each step.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "dialogs/discussions_page_qt.h"
#include "dialogs/rule_editor_qt.h"
#include "dialogs/rule_list_panel_qt.h"
#include "dialogs/settings_dialog_qt.h"
#include "dialogs/text_list_qt.h"
#include "import/outlook_work.h"
#include "platform/registry_file.h"
#include "settings/comma_text.h"
#include "settings/ini_file.h"
#include "support/dbx_writer.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"

using namespace tarabuk;
namespace fs = std::filesystem;

namespace {

class RuleEditorTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TempDir> dir;
  std::unique_ptr<test::RecordingMessages> messages;
  std::unique_ptr<RegistryFile> registry;
  std::unique_ptr<OutlookWork> outlook;
  std::unique_ptr<SettingsModel> model;
  std::unique_ptr<SettingsDialog> dialog;
  // What the user does in the editor each time it is shown; then OK, or
  // "Zrušiť" when it returns false.
  std::function<bool(RuleEditor&)> inEditor;
  int editorShown = 0;

  fs::path ini() const { return dir->path() / "Tarabuk.ini"; }
  std::string key(const std::string& k) {
    return cp1250ToUtf8(IniFile(ini()).readString(W("Pravidlá"), W(k), "<none>"));
  }
  void settings(const std::string& utf8) { test::WriteFileBytes(ini(), W(utf8)); }
  // Rules A, B (unticked) and C with a keyword and a folder each.
  void abc() {
    settings(
        "[Pravidlá]\r\nPočet=3\r\n1=A\r\n2=B\r\nChecked 2=0\r\n3=C\r\n"
        "Nadpis 1=\"a1\"\r\nTreeView 1=Fa\r\nNadpis 2=\"b1\"\r\nTreeView 2=Fb\r\nNadpis 3=\"c1\"\r\nTreeView 3=Fc\r\n");
    test::WriteFileBytes(dir->path() / "TreeView.trv", "Fa\r\nFb\r\nFc\r\n");
  }

  void open() {
    if (!dialog) {
      dialog = std::make_unique<SettingsDialog>(*model, *outlook, *registry, *messages);
      panel()->runEditor = [this](RuleEditor& e) {
        ++editorShown;
        e.show();
        const bool ok = inEditor ? inEditor(e) : true;
        (ok ? e.okButton() : e.cancelButton())->click();
        return e.result() == QDialog::Accepted;
      };
    }
    dialog->show();
    dialog->pages()->setCurrentIndex(kPageDiscussions);
  }
  RuleListPanel* panel() { return dialog->discussionsPage()->rules(); }
  QListWidget* list() { return panel()->list(); }
  bool enabled(const char* name) { return dialog->findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled(); }
  void click(const char* name) { dialog->findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
  void select(int row) {
    list()->setCurrentRow(row);
    list()->item(row)->setSelected(true);
  }
  QStringList lines() {
    QStringList out;
    for (int i = 0; i < list()->count(); ++i)
      out << (list()->item(i)->checkState() == Qt::Checked ? "[x] " : "[ ] ") + list()->item(i)->text();
    return out;
  }
  static QStringList entries(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }
  static void addKeyword(TextList* list, const QString& text) {
    list->field()->clear();
    list->field()->insert(text);
    list->addButton()->click();
  }

 private slots:
  void init() {
    dir = std::make_unique<test::TempDir>();
    messages = std::make_unique<test::RecordingMessages>();
    registry = std::make_unique<RegistryFile>(dir->path() / "Tarabuk.reg");
    outlook = std::make_unique<OutlookWork>(*registry, *messages);
    model = std::make_unique<SettingsModel>(ini(), dir->path(), outlook.get());
    inEditor = nullptr;
    editorShown = 0;
  }
  void cleanup() {
    if (dialog && dialog->isVisible()) dialog->close();
    dialog.reset();
    model.reset();
    outlook.reset();
    registry.reset();
    dir.reset();
  }

  void aNewRuleThroughTheEditor() {
    test::WriteFileBytes(dir->path() / "TreeView.trv", W("linux\r\nPočítače\r\n\tLinux\r\n\tSiete\r\n\tlinux\r\n"));
    open();
    QVERIFY(enabled("addRule"));
    for (const char* b : {"editRule", "deleteRule", "moveRuleDown", "moveRuleUp"}) QVERIFY(!enabled(b));

    // A folder added in the open dialog is offered at once.
    dialog->findChild<QLineEdit*>("folderName")->insert(QStringLiteral("Účtovníctvo"));
    click("addFolder");

    // Cancel leaves the list and the file as they were.
    inEditor = [](RuleEditor&) { return false; };
    click("addRule");
    QCOMPARE(list()->count(), 0);
    QCOMPARE(key("Nadpis 1"), std::string("<none>"));

    inEditor = [&](RuleEditor& e) -> bool {
      // The checks return from their own block when they fail.
      [&] {
        QCOMPARE(e.windowTitle(), QStringLiteral("Úprava pravidiel pre radenie otázok do diskusií"));
        QCOMPARE(e.nameField()->text(), QStringLiteral("Nové pravidlo č. 1"));
        QCOMPARE(e.subjectKeywords()->list()->count(), 0);
        // Every node once, exact comparison; sorted without regard to case.
        QCOMPARE(entries(e.folders()),
                 (QStringList{"Linux", "linux", "Počítače", "Siete", "Účtovníctvo"}));
        QCOMPARE(e.folders()->currentIndex(), -1);
        TextList* subject = e.subjectKeywords();
        QVERIFY(!subject->addButton()->isEnabled());
        subject->field()->insert(QStringLiteral("  "));
        QVERIFY(!subject->addButton()->isEnabled());
        addKeyword(subject, QStringLiteral("\"faktúra\""));
        addKeyword(subject, QStringLiteral(" DPH "));
        addKeyword(e.bodyKeywords(), QStringLiteral("účtovníctv"));
        QCOMPARE(subject->field()->text(), QString());
        QVERIFY(!subject->removeButton()->isEnabled());
        subject->list()->setCurrentRow(0);
        subject->list()->item(0)->setSelected(true);
        QVERIFY(subject->removeButton()->isEnabled());
        addKeyword(subject, QStringLiteral("zmaž"));
        subject->list()->setCurrentRow(2);
        subject->list()->item(2)->setSelected(true);
        subject->removeButton()->click();
        QCOMPARE(subject->list()->count(), 2);
        e.folders()->setCurrentIndex(4);
        e.nameField()->clear();  // an empty name gets the offered one back
      }();
      return true;
    };
    click("addRule");
    QCOMPARE(lines(), QStringList{"[x] Nové pravidlo č. 1"});
    // Details at once, in the order added, without the double quotes; the
    // count only with the save.
    QCOMPARE(key("Nadpis 1"), std::string("faktúra\",\" DPH "));
    QCOMPARE(key("Telo 1"), std::string("účtovníctv"));
    QCOMPARE(key("TreeView 1"), std::string("Účtovníctvo"));
    QCOMPARE(key("Počet"), std::string("<none>"));
    dialog->close();
    QCOMPARE(key("Počet"), std::string("1"));
    QCOMPARE(key("1"), std::string("Nové pravidlo č. 1"));
    QCOMPARE(key("Checked 1"), std::string("1"));
  }

  // Enter in a keyword field adds what was typed; on an empty field it is
  // OK's, as the default button's.
  void enterInAKeywordFieldAddsTheKeyword() {
    open();
    bool stillOpen = false;
    inEditor = [&](RuleEditor& e) {
      TextList* subject = e.subjectKeywords();
      subject->field()->setFocus();
      subject->field()->insert(QStringLiteral("Tlač"));
      QTest::keyClick(subject->field(), Qt::Key_Return);
      stillOpen = e.isVisible() && e.result() != QDialog::Accepted;
      QTest::keyClick(subject->field(), Qt::Key_Return);
      return e.result() == QDialog::Accepted;
    };
    click("addRule");
    QVERIFY(stillOpen);
    QCOMPARE(lines(), QStringList{"[x] Nové pravidlo č. 1"});
    QCOMPARE(key("Nadpis 1"), std::string("Tlač"));
  }

  void editingShowsWhatIsStored() {
    settings(
        "[Pravidlá]\r\nPočet=2\r\n1=Linux\r\n2=Staré\r\nNadpis 1=\"c\",\"a\",\"b\"\r\nTreeView 1=LINUX\r\n"
        "TreeView 2=Zrušený\r\n");
    test::WriteFileBytes(dir->path() / "TreeView.trv", "Linux\r\nSiete\r\n");
    open();
    select(0);
    QVERIFY(enabled("editRule"));
    inEditor = [&](RuleEditor& e) -> bool {
      // The checks return from their own block when they fail.
      [&] {
        QCOMPARE(e.nameField()->text(), QStringLiteral("Linux"));
        QCOMPARE(e.subjectKeywords()->items(), (std::vector<std::string>{"a", "b", "c"}));
        QCOMPARE(e.folders()->currentText(), QStringLiteral("Linux"));  // letter case ignored
        e.nameField()->setText(QStringLiteral("   "));  // takes the stored name
      }();
      return true;
    };
    click("editRule");
    QCOMPARE(lines(), (QStringList{"[x] Linux", "[x] Staré"}));
    QCOMPARE(key("TreeView 1"), std::string("Linux"));
    QCOMPARE(key("Nadpis 1"), std::string("a\",\"b\",\"c"));

    // A folder no longer in the tree: none chosen, and OK stores none.
    select(1);
    inEditor = [&](RuleEditor& e) -> bool {
      // The checks return from their own block when they fail.
      [&] {
        // The keyword fields are emptied at each showing.
        QCOMPARE(e.subjectKeywords()->field()->text(), QString());
        QCOMPARE(e.folders()->currentIndex(), -1);
        e.subjectKeywords()->field()->insert(QStringLiteral("left over"));
      }();
      return true;
    };
    click("editRule");
    QCOMPARE(key("TreeView 2"), std::string(""));
    select(1);
    inEditor = [&](RuleEditor& e) -> bool {
      // The checks return from their own block when they fail.
      [&] {
        QCOMPARE(e.subjectKeywords()->field()->text(), QString());
      }();
      return false;
    };
    click("editRule");
    QCOMPARE(editorShown, 3);
  }

  void aListThatCannotBeStoredKeepsTheEditorOpen() {
    open();
    inEditor = [&](RuleEditor& e) -> bool {
      // The checks return from their own block when they fail.
      [&] {
        for (int i = 0; i < 128; ++i) addKeyword(e.bodyKeywords(), QStringLiteral("slovo %1").arg(i));
        e.okButton()->click();
        // Refused: the user is still in the editor with every keyword.
        [&] {
          QVERIFY(e.isVisible());
          QCOMPARE(e.bodyKeywords()->list()->count(), 128);
          QCOMPARE(messages->shown.size(), std::size_t(1));
          QVERIFY(messages->shown[0].rfind("Správa: Zoznam \"Telo otázky obsahuje:\" je príliš dlhý", 0) == 0);
        }();
        e.bodyKeywords()->list()->setCurrentRow(0);
        e.bodyKeywords()->list()->item(0)->setSelected(true);
        e.bodyKeywords()->removeButton()->click();
      }();
      return true;
    };
    click("addRule");
    QCOMPARE(list()->count(), 1);
    QCOMPARE(GetCommaText(IniFile(ini()).readString(W("Pravidlá"), "Telo 1", "")).size(), std::size_t(127));
  }

  void ticksMovesAndDeletesReachTheFile() {
    abc();
    open();
    QCOMPARE(lines(), (QStringList{"[x] A", "[ ] B", "[x] C"}));
    select(0);
    QVERIFY(enabled("moveRuleDown"));
    QVERIFY(!enabled("moveRuleUp"));
    select(2);
    QVERIFY(!enabled("moveRuleDown"));
    QVERIFY(enabled("moveRuleUp"));

    // Moving A down: the ticks go with the names, the details at once.
    select(0);
    click("moveRuleDown");
    QCOMPARE(lines(), (QStringList{"[ ] B", "[x] A", "[x] C"}));
    QCOMPARE(list()->currentRow(), 1);
    QVERIFY(list()->item(1)->isSelected());
    QCOMPARE(key("Nadpis 1"), std::string("b1"));
    QCOMPARE(key("TreeView 2"), std::string("Fa"));
    click("moveRuleUp");
    QCOMPARE(lines(), (QStringList{"[x] A", "[ ] B", "[x] C"}));
    QCOMPARE(key("Nadpis 1"), std::string("a1"));

    // Unticking reaches the file with the save.
    list()->item(2)->setCheckState(Qt::Unchecked);
    QVERIFY(!model->rules[2].enabled);

    // Deleting B: A, C, with C's details under 2 and B's under 3.
    select(1);
    messages->answers = {false, true};
    click("deleteRule");
    QCOMPARE(list()->count(), 3);
    click("deleteRule");
    QCOMPARE(lines(), (QStringList{"[x] A", "[ ] C"}));
    QVERIFY(!enabled("deleteRule"));
    QCOMPARE(key("Nadpis 2"), std::string("c1"));
    QCOMPARE(key("TreeView 2"), std::string("Fc"));
    QCOMPARE(key("Nadpis 3"), std::string("b1"));
    dialog->close();
    QCOMPARE(key("Počet"), std::string("2"));
    QCOMPARE(key("2"), std::string("C"));
    QCOMPARE(key("Checked 2"), std::string("0"));
  }

  void switchingTheOptionKeepsNamesWithTheirDetails() {
    abc();
    fs::create_directories(dir->path() / "Store");
    test::FolderIndexImage({{1, 0, "Inbox", "Inbox.dbx", 0, {}}}).save(dir->path() / "Store" / "folders.dbx");
    registry->writeString("\\Software\\Microsoft\\Outlook Express", "Store Root", (dir->path() / "Store").string());
    open();
    select(0);
    click("moveRuleDown");  // B, A, C
    select(2);
    messages->answers = {true};
    click("deleteRule");  // B, A
    dialog->pages()->setCurrentIndex(kPageOutlook);
    dialog->findChild<QCheckBox*>("workWithOutlook")->click();
    QCOMPARE(lines(), (QStringList{"[ ] B", "[x] A"}));
    QCOMPARE(key("Nadpis 1"), std::string("b1"));
    QCOMPARE(key("Nadpis 2"), std::string("a1"));
    // The editor opens each rule with its own details.
    dialog->pages()->setCurrentIndex(kPageDiscussions);
    select(1);
    inEditor = [&](RuleEditor& e) -> bool {
      // The checks return from their own block when they fail.
      [&] {
        QCOMPARE(e.nameField()->text(), QStringLiteral("A"));
        QCOMPARE(e.subjectKeywords()->items(), std::vector<std::string>{"a1"});
        QCOMPARE(e.folders()->currentText(), QStringLiteral("Fa"));
      }();
      return false;
    };
    click("editRule");
    QCOMPARE(editorShown, 1);
  }
};

}  // namespace

QTEST_MAIN(RuleEditorTest)
#include "rule_editor_qttest.moc"
