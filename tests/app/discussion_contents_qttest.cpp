// "Obsah diskusie" in the window: choosing a post moves the text, scrolling
// the text moves the choice, n/p and Ctrl+Down/Ctrl+Up go from post to post,
// and another discussion or an unsorted post gives the list anew.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextBlock>
#include <memory>

#include "app/main_window_qt.h"
#include "store/post_tables.h"
#include "store/record_number.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/window_fixture_qt.h"
#include "util/cp1250.h"
#include "util/reply_blocks.h"
#include "views/cursor_table_model_qt.h"
#include "views/discussion_contents_pane_qt.h"

using namespace tarabuk;

namespace {

void addRow(TableCursor& c, const std::string& od, const std::string& replyTo, const char* datum,
            const std::string& vec, const std::string& text, bool sorted) {
  c.insert();
  c.setFieldText("OD", W(od));
  c.setFieldText("REPLY_TO", W(replyTo));
  c.setFieldDateText("DATUM", datum);
  c.setFieldText("VEC", W(vec));
  c.setFieldText("SPRAVA", text);
  if (sorted) c.setFieldText("DISKUSIA", W("Linux"));
  PostWithRecordNumber(c, "EVCIS");
}

std::string replyText(int i) {
  return W("Odpoveď " + std::to_string(i) + "\r\nriadok\r\nriadok\r\n> citát\r\npodpis\r\n");
}

class DiscussionContentsTest : public QObject, public test::WindowFixture {
  Q_OBJECT


  void start() {
    test::WriteFileBytes(*dir / "Tarabuk.ini", W("[Aplikácia]\r\nPriečinok=" + dir->path().string() +
                                                 "\r\nVerzia=4\r\n[Tarabuk]\r\ne-mail=poradna@zoznam.sk\r\n"));
    test::WriteFileBytes(*dir / "TreeView.trv", W("Linux\r\n"));
    {
      TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
      OpenPostTables(sorted, unsorted, dir->path());
      // A long discussion and a short one, in date order.
      std::string longText = W("Ako nastavím tlačiareň?\r\nĎakujem\r\n");
      for (int i = 0; i < 60; ++i) longText += ReplyBlock("Autor" + std::to_string(i % 4), "a@x", replyText(i));
      addRow(sorted, "Ján", "jan@x", "1.12.2026", "Tlač", longText, true);
      addRow(sorted, "Eva", "eva@x", "2.12.2026", "Skener",
             W("Skener nejde.") + ReplyBlock("Peter", "p@x", W("Skús SANE.")) + ReplyBlock(W("Ján"), "j@x", ""), true);
      // The first reply of the short discussion, kept attached.
      addRow(unsorted, "Peter", "*", "3.12.2026", "RE: Skener", "", false);
      addRow(unsorted, "Zuzana", "z@x", "2.12.2026", "Záruka", W("Otázka bez odpovedí"), false);
    }
    openWindow();
    QApplication::setActiveWindow(window.get());
    window->sortedTable().setIndexName("DATUM");
    window->sortedTable().first();
    window->discussionListEntered();
    QApplication::processEvents();
  }

  DiscussionContentsPane* pane() const { return window->readingPane().contentsPane(); }
  QScrollBar* bar() const { return window->readingPane().messageText()->verticalScrollBar(); }
  // The paragraph of the text at its top.
  int topLine() const {
    return window->readingPane().messageText()->document()->findBlockByLineNumber(bar()->value()).blockNumber();
  }
  int entryLine(int entry) const { return pane()->entries()[static_cast<std::size_t>(entry)].line; }
  int listRow() const { return pane()->list()->currentIndex().row(); }
  QString shownLine(int line) const {
    return window->readingPane().messageText()->document()->findBlockByNumber(line).text();
  }

 private slots:
  void init() { setUpWindowTest(LocalDateTime{2026, 12, 5, 10, 0, 0, 0}); }
  void cleanup() { tearDownWindowTest(); }

  void standsBesideTheTextInASplitter() {
    start();
    auto* caption = pane()->findChild<QLabel*>(QStringLiteral("discussionContentsCaption"));
    QVERIFY(caption);
    QCOMPARE(caption->text(), QStringLiteral("Obsah diskusie"));
    QSplitter* splitter = window->readingPane().textSplitter();
    QCOMPARE(splitter->widget(0), static_cast<QWidget*>(window->readingPane().messageText()));
    QCOMPARE(splitter->widget(1), static_cast<QWidget*>(pane()));
    QVERIFY(splitter->isCollapsible(1));  // the user can close it
    QVERIFY(pane()->isVisible());
    QVERIFY(pane()->width() > 100 && pane()->width() < window->readingPane().messageText()->width());
    QCOMPARE(static_cast<int>(pane()->entries().size()), 61);
    QCOMPARE(listRow(), 0);
    const QString first = pane()->list()->model()->index(0, 0).data().toString();
    QCOMPARE(first, QStringLiteral("Ján   1.12.2026\nAko nastavím tlačiareň?"));
    QCOMPARE(pane()->list()->model()->index(2, 0).data().toString(), QStringLiteral("Autor1\nOdpoveď 1"));
  }

  void choosingAPostBringsItsFirstLineToTheTop() {
    start();
    for (int entry : {10, 3, 30}) {
      pane()->list()->setCurrentIndex(pane()->list()->model()->index(entry, 0));
      QCOMPARE(topLine(), entryLine(entry));
      QCOMPARE(shownLine(topLine()), QString(70, QLatin1Char('_')));
      QCOMPARE(shownLine(topLine() + 1), QStringLiteral("Autor%1, e-mail:a@x").arg((entry - 1) % 4));
      QCOMPARE(pane()->currentEntry(), entry);
    }
    // A click on an entry chooses it too.
    QListView* list = pane()->list();
    list->scrollTo(list->model()->index(12, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(12, 0)).center());
    QCOMPARE(topLine(), entryLine(12));
  }

  void scrollingTheTextMovesTheChoice() {
    start();
    bar()->setValue(window->readingPane().messageText()->document()->findBlockByNumber(entryLine(20) + 2).firstLineNumber());
    QCOMPARE(pane()->currentEntry(), 20);
    QCOMPARE(listRow(), 20);
    bar()->setValue(0);
    QCOMPARE(listRow(), 0);
    // At the end the chosen last post stays chosen, though it cannot reach the top.
    pane()->chooseEntry(60);
    QCOMPARE(bar()->value(), bar()->maximum());
    QTest::qWait(20);
    QCOMPARE(listRow(), 60);
    bar()->setValue(bar()->maximum() - 1);
    QVERIFY(listRow() < 60);
  }

  void keysGoFromPostToPost() {
    start();
    QPlainTextEdit* text = window->readingPane().messageText();
    const QString before = text->toPlainText();
    text->setFocus();
    QTest::keyClick(text, Qt::Key_N);
    QTest::keyClick(text, Qt::Key_N);
    QCOMPARE(pane()->currentEntry(), 2);
    QCOMPARE(topLine(), entryLine(2));
    QTest::keyClick(text, Qt::Key_P);
    QCOMPARE(topLine(), entryLine(1));
    // Tab goes on from the text to the list of its posts.
    QTest::keyClick(text, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane()->list()));
    text->setFocus();
    // The text stays as it was: it takes no typing.
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->toPlainText(), before);
    // In the list, n and p are no search for a first letter.
    pane()->list()->setFocus();
    QTest::keyClick(pane()->list(), Qt::Key_N);
    QCOMPARE(pane()->currentEntry(), 2);
    QTest::keyClick(pane()->list(), Qt::Key_P);
    QTest::keyClick(pane()->list(), Qt::Key_P);
    QTest::keyClick(pane()->list(), Qt::Key_P);  // before the first: stays
    QCOMPARE(pane()->currentEntry(), 0);
    QCOMPARE(topLine(), 0);
    // Ctrl+Down and Ctrl+Up from the discussion list as well; entering the
    // list, and the Ctrl key pressed in it, keep the place read to.
    window->discussionPane().list()->setFocus();
    QCOMPARE(pane()->currentEntry(), 0);
    pane()->chooseEntry(5);
    QTest::keyClick(window->discussionPane().list(), Qt::Key_Control);
    QCOMPARE(topLine(), entryLine(5));
    pane()->chooseEntry(0);
    QTest::keyClick(window->discussionPane().list(), Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(window->discussionPane().list(), Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(pane()->currentEntry(), 2);
    QCOMPARE(topLine(), entryLine(2));
    QTest::keyClick(window->discussionPane().list(), Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(pane()->currentEntry(), 1);
    QCOMPARE(window->sortedTable().fieldText("VEC"), W("Tlač"));  // the list stayed
    // No other command of the window answers these keys.
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_Down), QKeySequence(Qt::CTRL | Qt::Key_Up),
                                    QKeySequence(Qt::Key_N), QKeySequence(Qt::Key_P)}) {
      int taken = 0;
      for (QAction* a : window->findChildren<QAction*>())
        if (a->shortcuts().contains(key)) ++taken;
      QCOMPARE(taken, key.count() == 1 && key[0].keyboardModifiers() == Qt::ControlModifier ? 1 : 0);
    }
  }

  void anotherDiscussionOrAPostGivesTheListAnew() {
    start();
    pane()->chooseEntry(25);
    window->sortedTable().next();  // the list moves to the short discussion
    QApplication::processEvents();
    QCOMPARE(static_cast<int>(pane()->entries().size()), 3);
    QCOMPARE(pane()->currentEntry(), 0);
    QCOMPARE(topLine(), 0);
    const auto* model = pane()->list()->model();
    // The reply's date comes from its attached post; the second reply has none.
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Peter   3.12.2026\nSkús SANE."));
    QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("Ján\n"));
    window->discussionPane().list()->setFocus();
    QTest::keyClick(window->discussionPane().list(), Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(pane()->currentEntry(), 1);  // the short text has nothing to scroll
    // An unsorted post is a post alone.
    window->unsortedListEntered();
    QCOMPARE(static_cast<int>(pane()->entries().size()), 1);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Zuzana   2.12.2026\nOtázka bez odpovedí"));
    QVERIFY(!pane()->nextPostAction()->isEnabled());
    // An empty view empties the list.
    window->sortedTable().setFilterText("VEC='nič'");
    window->sortedTable().setFiltered(true);
    window->discussionListEntered();
    QCOMPARE(static_cast<int>(pane()->entries().size()), 0);
    QCOMPARE(model->rowCount(), 0);
  }
};

}  // namespace

QTEST_MAIN(DiscussionContentsTest)
#include "discussion_contents_qttest.moc"
