// The main window as a user sees it: the tree and its views, the counts, the
// unsorted views, the reading pane and its header, the context menus and
// their keys, ordering by a column, favourites mode and the Outlook items.
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolTip>
#include <QRadioButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

#include "app/main_window_qt.h"
#include "store/post_tables.h"
#include "store/record_number.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/window_fixture_qt.h"
#include "util/cp1250.h"
#include "util/date.h"
#include "util/qt_text_qt.h"
#include "util/reply_blocks.h"
#include "views/cursor_table_model_qt.h"

using namespace tarabuk;

namespace {

// One post as UTF-8 literals. The favourite flag, like the folder, is written just for the sorted
// table, so rows of the unsorted table leave the folder empty and the flag false.
struct Row {
  const char* od;
  const char* replyTo;
  const char* datum;
  const char* vec;
  const char* folder;  // sorted table only
  bool favourite;
  const char* text;
};

// Appends one row to an open table. The record is still being inserted when PostWithRecordNumber
// receives it with the name of its number field, so there is no separate post() here. DISKUSIA and
// OBLUBENE are touched only when sorted is true.
void addRow(TableCursor& c, const Row& r, bool sorted) {
  c.insert();
  c.setFieldText("OD", W(r.od));
  c.setFieldText("REPLY_TO", W(r.replyTo));
  c.setFieldDateText("DATUM", r.datum);
  c.setFieldText("VEC", W(r.vec));
  c.setFieldText("SPRAVA", W(r.text));
  if (sorted) {
    c.setFieldText("DISKUSIA", W(r.folder));
    c.setFieldBool("OBLUBENE", r.favourite);
  }
  PostWithRecordNumber(c, "EVCIS");
}

// Today is Wednesday 2 December 2026 in every test.
const LocalDateTime kToday{2026, 12, 2, 10, 0, 0, 0};

// The tests lean on these exact rows. Against kToday they are 0, 1, 3 and 12 days old and one year
// and two months old; two are favourites, in different folders, and two share "Účtovníctvo". The
// first text mixes CR LF, CR and LF on purpose, because the reading pane test checks all three.
const Row kDiscussions[] = {
    {"Ján Novák", "jan@post.sk", "2.12.2026", "Tlač faktúr", "Účtovníctvo", false, "Ako?\r\nĎakujem\rJán\nkoniec"},
    {"Peter Malý", "peter@t-com.sk", "1.12.2026", "Skener pod Linuxom", "Linux", true, "sane"},
    {"Eva", "eva@firma.sk", "29.11.2026", "DPH zo zálohy", "Účtovníctvo", false, "DPH"},
    {"Milan", "milan@zoznam.sk", "20.11.2026", "Wi-Fi vypadáva", "Siete", true, "wifi"},
    {"Ján Novák", "jan@post.sk", "1.10.2025", "Zálohovanie", "O'Brienove veci", false, "rsync"},
};
// A question, its reply marked by "RE:", and a post whose REPLY_TO is "*", which marks it as
// attached. The views are expected to leave the last one out, so three rows give a count of 2 at
// most.
const Row kUnsorted[] = {
    {"Zuzana", "zuzana@centrum.sk", "2.12.2026", "Záruka na notebook", "", false, "otázka"},
    {"Ľubo", "lubo@zoznam.sk", "2.12.2026", "RE: Záruka na notebook", "", false, "odpoveď"},
    {"Ľubo", "*", "1.12.2026", "Kurz Excelu", "", false, ""},
};

class MainWindowTest : public QObject, public test::WindowFixture {
  Q_OBJECT


  void writeSettings(const std::string& extra = {}) {
    test::WriteFileBytes(*dir / "Tarabuk.ini",
                         W("[Aplikácia]\r\nPriečinok=" + dir->path().string() +
                           "\r\nVerzia=4\r\n[Ja]\r\nMoje meno=Ján Novák\r\nE-mail=eva@firma.sk\r\n"
                           "[Tarabuk]\r\ne-mail=poradna@zoznam.sk\r\n" + extra));
    test::WriteFileBytes(*dir / "TreeView.trv", W("Počítače\r\n\tLinux\r\n\tSiete\r\nÚčtovníctvo\r\nO'Brienove veci\r\n"));
  }

  // The cursors are local, so they are gone before start() builds the window with its own. With
  // withRows false the tables are still opened, just left empty.
  void fillTables(bool withRows) {
    TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
    OpenPostTables(sorted, unsorted, dir->path());
    if (withRows) {
      for (const Row& r : kDiscussions) addRow(sorted, r, true);
      for (const Row& r : kUnsorted) addRow(unsorted, r, false);
    }
  }

  void start(bool withRows = true) {
    writeSettings();
    fillTables(withRows);
    openWindow();
  }

  QStringList titles(CursorTableView* grid) {
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
      out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
  }


 private slots:
  void init() { setUpWindowTest(kToday); }
  void cleanup() { tearDownWindowTest(); }

  void layoutAtStart() {
    start();
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarabuk"));
    // The tree: "Diskusie" with its five fixed nodes, then the user's folders.
    QTreeWidgetItem* all = window->folderTreePane().tree()->topLevelItem(0);
    QCOMPARE(all->text(0), QStringLiteral("Diskusie"));
    QCOMPARE(all->childCount(), 5);
    QCOMPARE(all->child(0)->text(0), QStringLiteral("Dnešný deň"));
    QCOMPARE(all->child(4)->text(0), QStringLiteral("Moje"));
    QCOMPARE(window->folderTreePane().tree()->topLevelItem(1)->text(0), QStringLiteral("Počítače"));
    QVERIFY(window->folderTreePane().tree()->currentItem() == all);
    // Every discussion, and the unattached questions.
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(5)"));
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(1)"));
    QVERIFY(window->unsortedPane().questionsButton()->isChecked());
    QVERIFY(window->folderTreePane().favouritesBanner()->isHidden());
    QCOMPARE(titles(window->discussionPane().list()), QStringList({"diskusia", "odp.", "dátum", "od", "priečinok"}));
    QCOMPARE(titles(window->unsortedPane().list()), QStringList({"vec", "dátum", "Od"}));
    QCOMPARE(window->discussionPane().list()->columnWidth(4), 102);
    QCOMPARE(window->unsortedPane().list()->columnWidth(2), 89);
    // The subjects take the free width of a wide window, and never less than
    // their starting width.
    for (CursorTableView* list : {window->discussionPane().list(), window->unsortedPane().list()}) {
      int total = 0;
      for (int c = 0; c < list->model()->columnCount(); ++c) total += list->columnWidth(c);
      QCOMPARE(total, list->viewport()->width());
    }
    QVERIFY(window->discussionPane().list()->columnWidth(0) > 220);
    window->listSplitter()->setSizes({300, 900});
    QCOMPARE(window->discussionPane().list()->columnWidth(0), 220);
    QCOMPARE(window->unsortedPane().list()->columnWidth(0), window->unsortedPane().list()->viewport()->width() -
                                                         window->unsortedPane().list()->columnWidth(1) - 89);
    // The Outlook items only while the option is on.
    QVERIFY(!window->action("importFromOutlook")->isVisible());
    window->showOutlookCommands(true);
    QVERIFY(window->action("importFromOutlook")->isVisible());
  }

  void viewsPerTreeNode_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("subjects");
    QTest::newRow("folder") << "Účtovníctvo" << QStringList{"Tlač faktúr", "DPH zo zálohy"};
    QTest::newRow("folder with an apostrophe") << "O'Brienove veci" << QStringList{"Zálohovanie"};
    QTest::newRow("today") << "Dnešný deň" << QStringList{"Tlač faktúr"};
    QTest::newRow("a day old") << "Najviac deň staré" << QStringList{"Tlač faktúr", "Skener pod Linuxom"};
    QTest::newRow("three days, back into November")
        << "Najviac 3 dni staré" << QStringList{"Tlač faktúr", "Skener pod Linuxom", "DPH zo zálohy"};
    // By name (the name is Ján Novák) or by address (eva@firma.sk).
    QTest::newRow("mine") << "Moje" << QStringList{"Tlač faktúr", "DPH zo zálohy", "Zálohovanie"};
    QTest::newRow("empty folder") << "Počítače" << QStringList{};
  }
  void viewsPerTreeNode() {
    QFETCH(QString, node);
    QFETCH(QStringList, subjects);
    start();
    window->discussionTitleClicked(QStringLiteral("dátum"));
    chooseNode(node);
    QStringList shown = listed(window->discussionPane().list());
    QStringList expected = subjects;
    shown.sort();
    expected.sort();
    QCOMPARE(shown, expected);
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(%1)").arg(subjects.size()));
    // The context menu belongs to the list only while it shows something.
    QCOMPARE(window->discussionPane().attachedMenu() != nullptr, !subjects.isEmpty());
    QCOMPARE(window->readingPane().postHeader()->isVisible(), !subjects.isEmpty());
    QVERIFY(messages->shown.empty());
  }

  // A count that grows does not push the view buttons beside it away from
  // where the mouse found them.
  void theViewButtonsStayWhenTheCountGrows() {
    start();
    QWidget* header = window->unsortedPane().header();
    header->layout()->activate();
    const int before = window->unsortedPane().allButton()->x();
    window->unsortedPane().count()->setText(QStringLiteral("(123456)"));
    header->layout()->activate();
    QCOMPARE(window->unsortedPane().allButton()->x(), before);
  }

  void favouritesMode() {
    start();
    QApplication::setActiveWindow(window.get());
    window->discussionPane().list()->setFocus();
    QTest::keyClick(window.get(), Qt::Key_F2);
    QVERIFY(window->folderTreePane().favouritesBanner()->isVisible());
    QCOMPARE(listed(window->discussionPane().list()).size(), 2);  // "Diskusie": every favourite
    chooseNode(QStringLiteral("Linux"));
    QCOMPARE(listed(window->discussionPane().list()), QStringList{"Skener pod Linuxom"});
    chooseNode(QStringLiteral("Účtovníctvo"));
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(0)"));
    window->toggleFavouritesMode();
    QVERIFY(window->folderTreePane().favouritesBanner()->isHidden());
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(2)"));
  }

  void unsortedViews() {
    start();
    QCOMPARE(listed(window->unsortedPane().list()), QStringList{"Záruka na notebook"});
    window->showUnsortedReplies();
    QCOMPARE(listed(window->unsortedPane().list()), QStringList{"RE: Záruka na notebook"});
    QVERIFY(window->unsortedPane().repliesButton()->isChecked());
    window->showAllUnsorted();
    // Never the attached post.
    QCOMPARE(listed(window->unsortedPane().list()).size(), 2);
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(2)"));
    QVERIFY(window->unsortedPane().attachedMenu() != nullptr);
    QCOMPARE(window->paneBinding(), MainWindow::PaneBinding::Unsorted);
    QCOMPARE(window->readingPane().ageCaption()->text(), QStringLiteral("Príspevok je starý:"));
  }

  void readingPaneAndPostHeader() {
    start();
    window->discussionTitleClicked(QStringLiteral("dátum"));
    window->sortedTable().moveTo(window->sortedTable().recordCount() - 1);
    QCOMPARE(window->readingPane().subjectLine()->text(), QStringLiteral("Tlač faktúr"));
    // Each of CR, LF and CR LF breaks the line.
    QCOMPARE(window->readingPane().messageText()->toPlainText(), QStringLiteral("Ako?\nĎakujem\nJán\nkoniec"));
    QCOMPARE(window->readingPane().senderLine()->text(), QStringLiteral("Ján Novák"));
    QCOMPARE(window->readingPane().addressLine()->text(), QStringLiteral("jan@post.sk"));
    QCOMPARE(window->readingPane().dateLine()->text(), QStringLiteral("2.12.2026"));
    QCOMPARE(window->readingPane().ageCaption()->text(), QStringLiteral("Diskusia je stará:"));
    QCOMPARE(window->readingPane().ageText()->text(), QStringLiteral("0 dní"));
    QVERIFY(window->readingPane().favouriteMark()->isHidden());
    window->sortedTable().moveTo(0);  // the oldest, 1.10.2025
    QCOMPARE(window->readingPane().ageText()->text(), QStringLiteral("1r. 2m. "));
    window->sortedTable().moveTo(1);  // 20.11.2026, a favourite
    QCOMPARE(window->readingPane().ageText()->text(), QStringLiteral("12 dní"));
    QVERIFY(window->readingPane().favouriteMark()->isVisible());
  }

  void orderingByAColumnKeepsTheCurrentRecord() {
    start();
    TableCursor& sorted = window->sortedTable();
    window->discussionTitleClicked(QStringLiteral("diskusia"));
    QCOMPARE(listed(window->discussionPane().list()).first(), QStringLiteral("DPH zo zálohy"));
    sorted.moveTo(2);
    const int recno = sorted.recNo();
    window->discussionTitleClicked(QStringLiteral("od"));
    QCOMPARE(sorted.recNo(), recno);
    QCOMPARE(sorted.indexName(), std::string("OD"));
    QCOMPARE(window->readingPane().subjectLine()->text(), QString::fromStdString(cp1250ToUtf8(sorted.fieldText("VEC"))));
    window->discussionTitleClicked(QStringLiteral("priečinok"));
    QCOMPARE(sorted.indexName(), std::string("DISKUSIA"));
    // The order stays when another folder is chosen.
    window->discussionTitleClicked(QStringLiteral("dátum"));
    chooseNode(QStringLiteral("Účtovníctvo"));
    QCOMPARE(listed(window->discussionPane().list()), QStringList({"DPH zo zálohy", "Tlač faktúr"}));
    window->unsortedTitleClicked(QStringLiteral("Od"));
    QCOMPARE(window->unsortedTable().indexName(), std::string("OD"));
  }

  void replyKeysReachTheContextMenuOnly() {
    start();
    window->discussionPane().list()->setFocus();
    QApplication::setActiveWindow(window.get());
    chooseNode(QStringLiteral("Účtovníctvo"));
    window->discussionPane().list()->setFocus();
    QTest::keyClick(window->discussionPane().list(), Qt::Key_F10);
    QCOMPARE(links.size(), std::size_t(1));
    QVERIFY(links[0].rfind("mailto:poradna@zoznam.sk?subject=RE:%20", 0) == 0);
    QTest::keyClick(window->discussionPane().list(), Qt::Key_F11);
    QCOMPARE(links.size(), std::size_t(2));
    QVERIFY(links[1].rfind("mailto:", 0) == 0);
    // An empty view: no menu, and F10 does nothing.
    chooseNode(QStringLiteral("Počítače"));
    window->discussionPane().list()->setFocus();
    QTest::keyClick(window->discussionPane().list(), Qt::Key_F10);
    QCOMPARE(links.size(), std::size_t(2));
    QVERIFY(window->discussionPane().attachedMenu() == nullptr);
  }

  void emptyTablesShowEmptyLists() {
    start(false);
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(0)"));
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(0)"));
    QVERIFY(window->discussionPane().attachedMenu() == nullptr);
    QVERIFY(window->unsortedPane().attachedMenu() == nullptr);
    QVERIFY(window->readingPane().postHeader()->isHidden());
    // Replying to the conference with nothing shown beeps and opens nothing.
    window->replyToConference();
    QVERIFY(links.empty());
  }

  void splitterKeepsTheUnsortedHeaderAsWideAsItsList() {
    start();
    window->listSplitter()->setSizes({600, 400});
    window->unsortedPane().layout()->activate();
    QCOMPARE(window->unsortedPane().header()->width(), window->unsortedPane().list()->width());
  }

  void contextMenuCaptions() {
    start();
    window->sortedTable().first();
    // The caption is set just before the menu opens, so this has to run again after each toggle
    // before the text is read. Two toggles return the record, and with it the caption, to where
    // they began.
    window->discussionMenuAboutToShow();
    const QString caption = window->action("toggleFavourite")->text();
    window->toggleFavourite();
    window->discussionMenuAboutToShow();
    QVERIFY(window->action("toggleFavourite")->text() != caption);
    window->toggleFavourite();
    window->discussionMenuAboutToShow();
    QCOMPARE(window->action("toggleFavourite")->text(), caption);
  }

  void outlookButtonKeepsItsHintWhenShownOrHidden() {
    start();
    auto* button = window->findChild<QToolButton*>(QStringLiteral("importFromOutlookButton"));
    QVERIFY(button);
    // Starts from the hidden state and goes shown, hidden, shown, so that a hint lost on either
    // change is caught.
    for (const bool shown : {true, false, true}) {
      window->showOutlookCommands(shown);
      QCOMPARE(button->toolTip(), QStringLiteral("Načítať príspevky z Outlooku"));
      QCOMPARE(button->statusTip(), QStringLiteral("Načítať príspevky z Outlooku"));
    }
  }

  void discussionListCountsRepliesAndShowsItsOrder() {
    start();
    // Two reply blocks, and a question that draws a rule of its own.
    const std::string rule(70, '_');
    TableCursor& sorted = window->sortedTable();
    window->discussionTitleClicked(QStringLiteral("dátum"));
    sorted.moveTo(sorted.recordCount() - 1);  // "Tlač faktúr"
    QCOMPARE(listed(window->discussionPane().list(), 1), QStringList({"0", "0", "0", "0", "0"}));
    sorted.edit();
    sorted.setFieldText("SPRAVA", W("Ako?\r" + rule + "\r\r" + ReplyBlock("Eva", "eva@firma.sk", "Takto.") +
                                     ReplyBlock("Milan", "", "Aj ja.")));
    sorted.post();
    QStringList counts = listed(window->discussionPane().list(), 1);
    QCOMPARE(counts, QStringList({"0", "0", "0", "0", "2"}));
    QCOMPARE(window->discussionPane().list()->model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignRight | Qt::AlignVCenter);

    // A click on a title shows its order, whichever way the header would
    // turn it; a title without an order leaves the indicator where it was.
    QHeaderView* header = window->discussionPane().list()->horizontalHeader();
    const auto clickTitle = [&](int section) {
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    for (int section : {3, 3, 0, 1}) {
      clickTitle(section);
      QVERIFY(header->isSortIndicatorShown());
      QCOMPARE(header->sortIndicatorSection(), section == 1 ? 0 : section);
      QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    }
    QCOMPARE(sorted.indexName(), std::string("VEC"));
  }

  void aCutCellShowsItsWholeTextAsToolTip() {
    start();
    CursorTableView* list = window->unsortedPane().list();
    window->showAllUnsorted();
    list->setColumnWidth(0, 30);
    const QRect cut = list->visualRect(list->model()->index(0, 0));
    QHelpEvent onCut(QEvent::ToolTip, cut.center(), list->viewport()->mapToGlobal(cut.center()));
    QApplication::sendEvent(list->viewport(), &onCut);
    QTRY_COMPARE(QToolTip::text(), list->model()->index(0, 0).data().toString());
    // A whole date leaves the list's own hint.
    const QRect whole = list->visualRect(list->model()->index(0, 1));
    QHelpEvent onWhole(QEvent::ToolTip, whole.center(), list->viewport()->mapToGlobal(whole.center()));
    QApplication::sendEvent(list->viewport(), &onWhole);
    QTRY_COMPARE(QToolTip::text(), list->toolTip());
  }

  void contextMenuHintsReachTheStatusBar() {
    start();
    QApplication::setActiveWindow(window.get());
    for (QMenu* menu : {window->discussionPane().attachedMenu(), window->unsortedPane().attachedMenu()}) {
      menu->popup(window->mapToGlobal(QPoint(300, 300)));
      QVERIFY(QTest::qWaitForWindowExposed(menu));
      for (QAction* item : menu->actions()) {
        if (item->isSeparator() || !item->isEnabled() || item->statusTip().isEmpty()) continue;
        menu->setActiveAction(item);
        QCOMPARE(window->statusBar()->currentMessage(), item->statusTip());
      }
      menu->hide();
      QVERIFY(window->statusBar()->currentMessage().isEmpty());
    }
  }

  void replyItemsOfTheMenusAnswerTheRecordThePaneShows() {
    start();
    chooseNode(QStringLiteral("Účtovníctvo"));
    window->discussionTitleClicked(QStringLiteral("diskusia"));
    window->sortedTable().moveTo(1);  // "Tlač faktúr" from jan@post.sk
    window->action("discussionsMenuReplyConference")->trigger();
    window->action("postsMenuReplySender")->trigger();
    window->unsortedListEntered();  // "Záruka na notebook" from zuzana@centrum.sk
    window->action("unsortedReplyToSender")->trigger();
    window->action("unsortedReplyToConference")->trigger();
    window->action("postsMenuReplyConference")->trigger();
    window->action("discussionsMenuReplySender")->trigger();
    const std::string warranty = "?subject=RE:%20Z%C3%A1ruka%20na%20notebook";
    QCOMPARE(links, (std::vector<std::string>{
                        "mailto:poradna@zoznam.sk?subject=RE:%20Tla%C4%8D%20fakt%C3%BAr&body=",
                        "mailto:jan@post.sk?subject=RE:%20Tla%C4%8D%20fakt%C3%BAr",
                        "mailto:zuzana@centrum.sk" + warranty,
                        "mailto:poradna@zoznam.sk" + warranty + "&body=",
                        "mailto:poradna@zoznam.sk" + warranty + "&body=",
                        "mailto:zuzana@centrum.sk" + warranty,
                    }));
    // A right click binds the pane to the list its menu answers for.
    window->discussionListEntered();
    QTest::mouseClick(window->unsortedPane().list()->viewport(), Qt::RightButton, {}, QPoint(20, 5));
    QCOMPARE(window->paneBinding(), MainWindow::PaneBinding::Unsorted);
    if (QMenu* open = window->unsortedPane().attachedMenu()) open->hide();
  }

  void ownNameWithAnApostropheFindsTheImportedDiscussions() {
    start();
    // The importers stored the apostrophe as a double quote.
    addRow(window->sortedTable(), {"Ján O\"Brien", "x@x.sk", "2.12.2026", "Moja otázka", "Linux", false, "?"}, true);
    test::WriteFileBytes(*dir / "Tarabuk.ini",
                         W("[Aplikácia]\r\nPriečinok=" + dir->path().string() +
                           "\r\nVerzia=4\r\n[Ja]\r\nMoje meno=Ján O'Brien\r\nE-mail=nikto@x.sk\r\n"));
    window->settings().reload();
    chooseNode(QStringLiteral("Moje"));
    QCOMPARE(listed(window->discussionPane().list()), QStringList{"Moja otázka"});
  }

  void tabWalksTheWorkingAreaAndTheTextTakesCtrlHomeAndEnd() {
    start();
    QApplication::setActiveWindow(window.get());
    window->folderTreePane().tree()->setFocus();
    QWidget* expected[] = {window->discussionPane().list(), window->unsortedPane().list(), window->readingPane().messageText()};
    for (QWidget* next : expected) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
    QStringList lines;
    for (int i = 0; i < 300; ++i) lines << QStringLiteral("riadok %1").arg(i);
    QPlainTextEdit* text = window->readingPane().messageText();
    text->setPlainText(lines.join('\n'));
    QScrollBar* bar = text->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(bar->value(), bar->maximum());
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), bar->minimum());
  }

  void everyMenuOpensFromTheKeyboard() {
    start();
    struct Case {
      Qt::Key key;
      const char* menu;
      const char* firstItem;
    } cases[] = {
        {Qt::Key_D, "Diskusie", "toggleFavouritesMode"},
        {Qt::Key_P, "Príspevky", "importTextFiles"},  // the Outlook item is hidden
        {Qt::Key_R, "Program", "openSettings"},
    };
    QStringList shown;
    for (QAction* a : window->menuBar()->actions()) shown << QString(a->text()).remove(QLatin1Char('&'));
    QCOMPARE(shown, (QStringList{"Diskusie", "Príspevky", "Program"}));  // the texts as they were
    for (const Case& c : cases) {
      QMenu* menu = nullptr;
      for (QAction* a : window->menuBar()->actions())
        if (QString(a->text()).remove(QLatin1Char('&')) == QString::fromUtf8(c.menu)) menu = a->menu();
      QVERIFY2(menu, c.menu);
      window->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(window.get()));
      QTest::keyClick(window.get(), c.key, Qt::AltModifier);
      QTRY_VERIFY2(menu->isVisible(), c.menu);
      // The arrows then walk the items; Enter would run the highlighted one.
      if (!menu->activeAction()) QTest::keyClick(menu, Qt::Key_Down);
      QVERIFY2(menu->activeAction() == window->action(QString::fromUtf8(c.firstItem)), c.menu);
      QTest::keyClick(menu, Qt::Key_Escape);
      QTest::keyClick(window->menuBar(), Qt::Key_Escape);
      QTRY_VERIFY(!menu->isVisible());
    }
  }
  void bothReplyButtonsShowAtTheSmallestWindowSize() {
    start();
    window->resize(1, 1);  // held at the window's minimum
    QTest::qWait(20);
    auto* bar = window->findChild<QToolBar*>(QStringLiteral("replyToolBar"));
    QVERIFY(bar);
    for (const char* name : {"headerReplyToConference", "headerReplyToSender"}) {
      QWidget* button = bar->widgetForAction(window->findChild<QAction*>(QString::fromLatin1(name)));
      QVERIFY2(button && button->isVisible(), name);
      const QRect inHeader(button->mapTo(window->readingPane().postHeader(), QPoint(0, 0)), button->size());
      QVERIFY2(window->readingPane().postHeader()->rect().contains(inHeader), name);
    }
  }
};

}  // namespace

QTEST_MAIN(MainWindowTest)
#include "main_window_qttest.moc"
