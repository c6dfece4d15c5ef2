// Moving a discussion to another folder and making an unsorted post a
// discussion, through the choose-folder dialog as a user answers it.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "app/main_window_qt.h"
#include "dialogs/choose_folder_dialog_qt.h"
#include "store/post_tables.h"
#include "store/record_number.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/window_fixture_qt.h"
#include "util/cp1250.h"
#include "util/date.h"
#include "util/qt_text_qt.h"
#include "views/cursor_table_model_qt.h"

using namespace tarabuk;

namespace {

struct Row {
  const char* od;
  const char* datum;
  const char* vec;
  const char* folder;  // the sorted table only
};

void addRow(TableCursor& c, const Row& r, bool sorted) {
  c.insert();
  c.setFieldText("OD", W(r.od));
  c.setFieldText("REPLY_TO", "x@zoznam.sk");
  c.setFieldDateText("DATUM", r.datum);
  c.setFieldText("VEC", W(r.vec));
  c.setFieldText("SPRAVA", W(std::string("text: ") + r.vec));
  if (sorted) c.setFieldText("DISKUSIA", W(r.folder));
  PostWithRecordNumber(c, "EVCIS");
}

const LocalDateTime kToday{2026, 12, 2, 10, 0, 0, 0};
const QString kMovePrompt = QStringLiteral("Presunúť diskusiu do priečinka s diskusiami:");
const QString kCreatePrompt = QStringLiteral("Vytvoriť z príspevku diskusiu v priečinku:");
const char* kLongFolder = "Programovanie v jazyku C++";

// What the dialog showed when it came up.
struct Seen {
  bool shown = false;
  QString title, prompt;
  QStringList choices;
  QString current;
  bool listHasFocus = false, fixedSize = false;
};

class FolderCommandsTest : public QObject, public test::WindowFixture {
  Q_OBJECT


  void start() {
    test::WriteFileBytes(*dir / "Tarabuk.ini",
                         W("[Aplikácia]\r\nPriečinok=" + dir->path().string() + "\r\nVerzia=4\r\n"));
    // «Linux» stands under two parents.
    test::WriteFileBytes(*dir / "TreeView.trv",
                         W(std::string("Počítače\r\n\tLinux\r\n\t") + kLongFolder +
                           "\r\nSiete\r\n\tLinux\r\nHardvér\r\n"));
    {
      TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
      OpenPostTables(sorted, unsorted, dir->path());
      for (const Row& r : {Row{"Peter", "1.12.2026", "Skener pod Linuxom", "linux"},
                           Row{"Eva", "30.11.2026", "Ovládač tlačiarne", "linux"},
                           Row{"Milan", "29.11.2026", "Zdroj 400 W", "Hardvér"}})
        addRow(sorted, r, true);
      for (const Row& r : {Row{"Zuzana", "2.12.2026", "Záruka na notebook", ""},
                           Row{"Ľubo", "2.12.2026", "RE: Skener pod Linuxom", ""},
                           Row{"Jana", "1.12.2026", "Kurz Excelu", ""}})
        addRow(unsorted, r, false);
    }
    openWindow();
  }

  // Runs a command through its menu item and answers the dialog it shows
  // with answer; returns what the dialog showed.
  Seen run(const char* handler, const std::function<void(ChooseFolderDialog&)>& answer) {
    Seen seen;
    ChooseFolderDialog& dialog = window->folderDialog();
    auto* poll = new QTimer(window.get());
    poll->setInterval(10);
    connect(poll, &QTimer::timeout, window.get(), [&, poll] {
      if (!dialog.isVisible()) return;
      poll->stop();
      seen.shown = true;
      seen.title = dialog.windowTitle();
      seen.prompt = dialog.prompt()->text();
      for (int i = 0; i < dialog.folderList()->count(); ++i) seen.choices << dialog.folderList()->itemText(i);
      seen.current = dialog.folderList()->currentText();
      seen.listHasFocus = dialog.focusWidget() == dialog.folderList();
      seen.fixedSize = dialog.minimumSize() == dialog.maximumSize();
      answer(dialog);
      // Whatever the answer did, the dialog goes.
      if (dialog.isVisible()) dialog.reject();
    });
    poll->start();
    window->action(QString::fromLatin1(handler))->trigger();
    delete poll;
    return seen;
  }

  static void pick(ChooseFolderDialog& d, const QString& folder) {
    const int i = d.folderList()->findText(folder);
    QVERIFY2(i >= 0, qPrintable(folder));
    d.folderList()->setCurrentIndex(i);
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
  }

  int total(TableCursor& table) {
    const bool was = table.filtered();
    table.setFiltered(false);
    const int n = table.recordCount();
    table.setFiltered(was);
    return n;
  }

 private slots:
  void init() { setUpWindowTest(kToday); }
  void cleanup() { tearDownWindowTest(); }

  void movedDiscussionLeavesTheFolderShown() {
    start();
    QVERIFY(window->action("moveDiscussion")->isEnabled());
    chooseNode(QStringLiteral("Linux"));
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(2)"));
    const QString moved = window->readingPane().subjectLine()->text();

    const Seen seen = run("moveDiscussion", [](ChooseFolderDialog& d) { pick(d, QStringLiteral("Hardvér")); });
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("Priečinky s diskusiami"));
    QCOMPARE(seen.prompt, kMovePrompt);
    // Every folder once, alphabetical; «linux» as filed starts on «Linux».
    QCOMPARE(seen.choices, (QStringList{QStringLiteral("Hardvér"), QStringLiteral("Linux"), QStringLiteral("Počítače"),
                                        QString::fromUtf8(kLongFolder), QStringLiteral("Siete")}));
    QCOMPARE(seen.current, QStringLiteral("Linux"));
    QVERIFY(seen.listHasFocus);
    QVERIFY(seen.fixedSize);

    // Gone from «Linux» at once, with its count; filed under «Hardvér».
    QCOMPARE(listed(window->discussionPane().list()).size(), 1);
    QVERIFY(!listed(window->discussionPane().list()).contains(moved));
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(1)"));
    chooseNode(QStringLiteral("Hardvér"));
    QVERIFY(listed(window->discussionPane().list()).contains(moved));

    // A name longer than the folder field is cut to it, lists under its node,
    // and the next move starts on it.
    while (window->sortedTable().hasCurrent() && window->readingPane().subjectLine()->text() != moved)
      window->sortedTable().next();
    run("moveDiscussion", [](ChooseFolderDialog& d) { pick(d, QString::fromUtf8(kLongFolder)); });
    chooseNode(QString::fromUtf8(kLongFolder));
    QCOMPARE(listed(window->discussionPane().list()), QStringList{moved});
    QCOMPARE(window->sortedTable().fieldText("DISKUSIA"), W(kLongFolder).substr(0, 20));
    const Seen again = run("moveDiscussion", [](ChooseFolderDialog&) {});
    QCOMPARE(again.current, QString::fromUtf8(kLongFolder));
  }

  void closingTheDialogOtherwiseChangesNothing() {
    start();
    chooseNode(QStringLiteral("Linux"));
    window->showAllUnsorted();
    const std::function<void(ChooseFolderDialog&)> ways[] = {
        [](ChooseFolderDialog& d) { QTest::keyClick(d.folderList(), Qt::Key_Escape); },
        [](ChooseFolderDialog& d) {
          d.folderList()->setCurrentIndex(0);  // a choice made, then the title bar's button
          d.close();
        },
    };
    for (const char* handler : {"moveDiscussion", "createDiscussion"}) {
      for (const auto& way : ways) {
        QVERIFY(run(handler, way).shown);
        QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(2)"));
        QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(3)"));
        QCOMPARE(total(window->sortedTable()), 3);
        QCOMPARE(window->sortedTable().fieldText("DISKUSIA"), std::string("linux"));
        QCOMPARE(window->folderDialog().prompt()->text(), kMovePrompt);
      }
    }
  }

  void anyUnsortedPostBecomesADiscussionInTheChosenFolder() {
    start();
    QVERIFY(window->action("createDiscussion")->isEnabled());
    chooseNode(QStringLiteral("Linux"));
    // A reply, the only post of its view.
    window->showUnsortedReplies();
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(1)"));
    window->unsortedListEntered();

    const Seen seen = run("createDiscussion", [](ChooseFolderDialog& d) { pick(d, QStringLiteral("Linux")); });
    QCOMPARE(seen.prompt, kCreatePrompt);
    QCOMPARE(seen.current, QStringLiteral("Linux"));  // the current discussion's folder

    // The post leaves its list, which now has no menu; the discussion shows
    // at once in the folder shown.
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(0)"));
    QCOMPARE(window->unsortedPane().list()->model()->rowCount(), 0);
    QVERIFY(window->unsortedPane().attachedMenu() == nullptr);
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(3)"));
    QVERIFY(listed(window->discussionPane().list()).contains(QStringLiteral("RE: Skener pod Linuxom")));
    // The post stays for the duplicate test, marked and without its text.
    TableCursor& unsorted = window->unsortedTable();
    unsorted.setFiltered(false);
    unsorted.first();
    unsorted.next();
    QCOMPARE(unsorted.fieldText("VEC"), W("RE: Skener pod Linuxom"));
    QCOMPARE(unsorted.fieldText("REPLY_TO"), std::string("*"));
    QCOMPARE(unsorted.fieldText("SPRAVA"), std::string());
    window->showQuestions();

    // The next move asks for a move again.
    QCOMPARE(run("moveDiscussion", [](ChooseFolderDialog&) {}).prompt, kMovePrompt);
  }

  void withoutACurrentDiscussionNothingIsPreselected() {
    start();
    chooseNode(QStringLiteral("Siete"));  // no discussion filed there
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(0)"));
    window->showQuestions();
    window->unsortedListEntered();
    const QString post = window->readingPane().subjectLine()->text();
    // "Ok" with no folder chosen files the discussion under no folder.
    const Seen seen = run("createDiscussion", [](ChooseFolderDialog& d) {
      QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    QCOMPARE(seen.current, QString());
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(1)"));
    QVERIFY(!listed(window->unsortedPane().list()).contains(post));
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(0)"));
    chooseNode(QStringLiteral("Diskusie"));
    window->sortedTable().setFilterText("Diskusia=''");
    window->sortedTable().setFiltered(true);
    QCOMPARE(window->sortedTable().recordCount(), 1);
    QCOMPARE(toQString(window->sortedTable().fieldText("VEC")), post);
  }
};

}  // namespace

QTEST_MAIN(FolderCommandsTest)
#include "main_window_folder_commands_qttest.moc"
