// The two lists of the main window as their rows change under the user's
// commands: a post made a discussion leaves whatever list shows it, counts
// and menus follow the rows, the reply keys answer the list with the focus,
// the order the lists open in, the pane at start and clicks in the tree.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <memory>

#include "app/main_window_qt.h"
#include "dialogs/choose_folder_dialog_qt.h"
#include "dialogs/search_dialog_qt.h"
#include "store/post_tables.h"
#include "store/record_number.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/window_fixture_qt.h"
#include "util/cp1250.h"
#include "util/date.h"
#include "views/cursor_table_model_qt.h"

using namespace tarabuk;

namespace {

struct Row {
  const char *od, *replyTo, *datum, *vec, *folder;
  bool favourite;
};

void addRow(TableCursor& c, const Row& r, bool sorted) {
  c.insert();
  c.setFieldText("OD", W(r.od));
  c.setFieldText("REPLY_TO", r.replyTo);
  c.setFieldDateText("DATUM", r.datum);
  c.setFieldText("VEC", W(r.vec));
  c.setFieldText("SPRAVA", W(std::string("text: ") + r.vec));
  if (sorted) {
    c.setFieldText("DISKUSIA", W(r.folder));
    c.setFieldBool("OBLUBENE", r.favourite);
  }
  PostWithRecordNumber(c, "EVCIS");
}

const LocalDateTime kToday{2026, 12, 2, 10, 0, 0, 0};

// Stored out of the order of their dates.
const Row kDiscussions[] = {
    {"Peter", "peter@x.sk", "1.12.2026", "Skener pod Linuxom", "Linux", true},
    {"Eva", "eva@firma.sk", "29.11.2026", "DPH zo zálohy", "Účtovníctvo", false},
    {"Ján", "jan@post.sk", "2.12.2026", "Tlač faktúr", "Účtovníctvo", false},
};
const Row kUnsorted[] = {
    {"Zuzana", "zuzana@centrum.sk", "2.12.2026", "Záruka na notebook", "", false},
    {"Ľubo", "lubo@zoznam.sk", "2.12.2026", "RE: Záruka na notebook", "", false},
    {"Jana", "jana@x.sk", "1.12.2026", "Kurz Excelu", "", false},
};

enum class UnsortedList { Questions, All, SearchResult, OnlyHitOfASearch };

class MainWindowListsTest : public QObject, public test::WindowFixture {
  Q_OBJECT


  void start(bool withDiscussions = true) {
    test::WriteFileBytes(*dir / "Tarabuk.ini",
                         W("[Aplikácia]\r\nPriečinok=" + dir->path().string() +
                           "\r\nVerzia=4\r\n[Tarabuk]\r\ne-mail=poradna@zoznam.sk\r\n"));
    test::WriteFileBytes(*dir / "TreeView.trv", W("Počítače\r\n\tLinux\r\nÚčtovníctvo\r\nHardvér\r\n"));
    {
      TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
      OpenPostTables(sorted, unsorted, dir->path());
      if (withDiscussions)
        for (const Row& r : kDiscussions) addRow(sorted, r, true);
      for (const Row& r : kUnsorted) addRow(unsorted, r, false);
    }
    openWindow();
    QApplication::setActiveWindow(window.get());
  }

  // Runs the command through its action and answers the dialog it opens;
  // false when no dialog came up.
  bool answered(const char* handler, QDialog& dialog, const std::function<void()>& answer) {
    bool shown = false;
    auto* poll = new QTimer(window.get());
    poll->setInterval(10);
    connect(poll, &QTimer::timeout, window.get(), [&, poll] {
      if (!dialog.isVisible()) return;
      poll->stop();
      shown = true;
      answer();
      if (dialog.isVisible()) dialog.reject();
    });
    poll->start();
    window->action(QString::fromLatin1(handler))->trigger();
    delete poll;
    return shown;
  }

  void searchPosts(const QString& subject) {
    SearchDialog& d = window->searchDialog();
    QVERIFY(answered("searchUnsorted", d, [&] {
      d.allKindButton()->click();
      d.subjectEdit()->insert(subject);
      QTest::mouseClick(d.okButton(), Qt::LeftButton);
    }));
  }

  void makeDiscussionIn(const QString& folder) {
    ChooseFolderDialog& d = window->folderDialog();
    QVERIFY(answered("createDiscussion", d, [&] {
      d.folderList()->setCurrentIndex(d.folderList()->findText(folder));
      QTest::mouseClick(d.okButton(), Qt::LeftButton);
    }));
  }

  void moveTo(TableCursor& table, CursorTableView* grid, const QString& subject) {
    const int row = listed(grid).indexOf(subject);
    QVERIFY2(row >= 0, qPrintable(subject));
    table.moveTo(row);
  }

  QTreeWidgetItem* node(const QString& text) {
    for (QTreeWidgetItemIterator it(window->folderTreePane().tree()); *it; ++it)
      if ((*it)->text(0) == text) return *it;
    return nullptr;
  }

 private slots:
  void init() { setUpWindowTest(kToday); }
  void cleanup() { tearDownWindowTest(); }

  void aPostMadeADiscussionLeavesTheListThatShowedIt_data() {
    QTest::addColumn<int>("listNumber");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("questions") << int(UnsortedList::Questions) << QStringList{"Kurz Excelu"};
    QTest::newRow("all posts") << int(UnsortedList::All) << QStringList{"Kurz Excelu", "RE: Záruka na notebook"};
    QTest::newRow("search result") << int(UnsortedList::SearchResult) << QStringList{"RE: Záruka na notebook"};
    QTest::newRow("the only hit of a search") << int(UnsortedList::OnlyHitOfASearch) << QStringList{};
  }
  void aPostMadeADiscussionLeavesTheListThatShowedIt() {
    QFETCH(int, listNumber);
    const auto list = UnsortedList(listNumber);
    QFETCH(QStringList, left);
    start();
    chooseNode(QStringLiteral("Linux"));
    QString made = QStringLiteral("Záruka na notebook");
    if (list == UnsortedList::All) window->showAllUnsorted();
    if (list == UnsortedList::SearchResult) searchPosts(QStringLiteral("notebook"));
    if (list == UnsortedList::OnlyHitOfASearch) {
      searchPosts(QStringLiteral("Excel"));
      made = QStringLiteral("Kurz Excelu");
    }
    moveTo(window->unsortedTable(), window->unsortedPane().list(), made);
    window->unsortedListEntered();
    makeDiscussionIn(QStringLiteral("Hardvér"));

    QStringList shown = listed(window->unsortedPane().list());
    shown.sort();
    QCOMPARE(shown, left);
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(%1)").arg(left.size()));
    QCOMPARE(window->unsortedPane().attachedMenu() != nullptr, !left.isEmpty());
    // The pane shows a row of the list, never the attached post.
    QCOMPARE(window->readingPane().postHeader()->isVisible(), !left.isEmpty());
    if (!left.isEmpty()) {
      QVERIFY(left.contains(window->readingPane().subjectLine()->text()));
      QVERIFY(!window->readingPane().messageText()->toPlainText().isEmpty());
    }
    QVERIFY(window->readingPane().addressLine()->text() != QStringLiteral("*"));
    window->action("unsortedReplyToSender")->trigger();
    QCOMPARE(links.size(), std::size_t(left.isEmpty() ? 0 : 1));
    for (const auto& link : links) QVERIFY(link.rfind("mailto:*", 0) != 0);

    // The new discussion is not in the folder shown: the discussion list's
    // commands still answer the row it shows.
    QCOMPARE(listed(window->discussionPane().list()), QStringList{"Skener pod Linuxom"});
    window->discussionListEntered();
    QCOMPARE(window->readingPane().subjectLine()->text(), QStringLiteral("Skener pod Linuxom"));
    window->action("replyToSender")->trigger();
    QVERIFY(links.back().rfind("mailto:peter@x.sk?", 0) == 0);
    chooseNode(QStringLiteral("Hardvér"));
    QCOMPARE(listed(window->discussionPane().list()), QStringList{made});
    QVERIFY(messages->shown.empty());
  }

  // In favourites mode the last favourite unmarked empties the list: the
  // count, the menu and its keys go with it, and its commands do nothing.
  void theLastFavouriteUnmarkedEmptiesTheList() {
    start();
    window->toggleFavouritesMode();
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(1)"));
    window->discussionPane().list()->setFocus();
    window->action("toggleFavourite")->trigger();
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(0)"));
    QVERIFY(window->discussionPane().attachedMenu() == nullptr);
    QVERIFY(window->readingPane().postHeader()->isHidden());
    QTest::keyClick(window->discussionPane().list(), Qt::Key_F10);
    QTest::keyClick(window->discussionPane().list(), Qt::Key_F11);
    window->action("toggleFavourite")->trigger();
    window->action("attachNewPosts")->trigger();
    QVERIFY(!answered("moveDiscussion", window->folderDialog(), [] {}));
    QVERIFY(links.empty());
    QVERIFY(messages->shown.empty());
    // Nothing was stored by the commands on no row.
    window->toggleFavouritesMode();
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(3)"));
  }

  // "Vytvoriť diskusiu" shows whenever the unsorted list has posts, whatever
  // the list held when the discussion menu last opened.
  void theCreateItemFollowsTheUnsortedRows() {
    start();
    QAction* create = window->action("createDiscussion");
    window->showUnsortedReplies();
    window->unsortedListEntered();
    makeDiscussionIn(QStringLiteral("Hardvér"));
    QCOMPARE(window->unsortedPane().count()->text(), QStringLiteral("(0)"));
    QVERIFY(window->unsortedPane().attachedMenu() == nullptr);
    QVERIFY(!create->isVisible());
    window->unsortedPane().list()->setFocus();
    QTest::keyClick(window->unsortedPane().list(), Qt::Key_F10);
    QVERIFY(links.empty());
    window->discussionMenuAboutToShow();
    window->showAllUnsorted();
    QCOMPARE(window->unsortedPane().attachedMenu(), window->unsortedPane().contextMenu());
    QVERIFY(create->isVisible());
  }

  void replyKeysAnswerTheListWithTheFocus_data() {
    QTest::addColumn<bool>("unsortedList");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("link");
    QTest::newRow("discussion list, F10")
        << false << int(Qt::Key_F10) << "mailto:poradna@zoznam.sk?subject=RE:%20DPH%20zo%20z%C3%A1lohy&body=";
    QTest::newRow("discussion list, F11")
        << false << int(Qt::Key_F11) << "mailto:eva@firma.sk?subject=RE:%20DPH%20zo%20z%C3%A1lohy";
    QTest::newRow("unsorted list, F10")
        << true << int(Qt::Key_F10) << "mailto:poradna@zoznam.sk?subject=RE:%20Kurz%20Excelu&body=";
    QTest::newRow("unsorted list, F11") << true << int(Qt::Key_F11) << "mailto:jana@x.sk?subject=RE:%20Kurz%20Excelu";
  }
  void replyKeysAnswerTheListWithTheFocus() {
    QFETCH(bool, unsortedList);
    QFETCH(int, key);
    QFETCH(QString, link);
    start();
    QWidget* list = unsortedList ? static_cast<QWidget*>(window->unsortedPane().list()) : window->discussionPane().list();
    list->setFocus();
    QTest::keyClick(list, Qt::Key(key));
    QCOMPARE(links, std::vector<std::string>{link.toStdString()});
  }

  // Both lists open ordered by date, as the sorting run left them.
  void theListsOpenOrderedByDate() {
    start();
    QCOMPARE(listed(window->discussionPane().list()), (QStringList{"DPH zo zálohy", "Skener pod Linuxom", "Tlač faktúr"}));
    QCOMPARE(listed(window->unsortedPane().list()), (QStringList{"Kurz Excelu", "Záruka na notebook"}));
  }

  void thePaneAtStartShowsTheSelectedRow_data() {
    QTest::addColumn<bool>("withDiscussions");
    QTest::addColumn<QString>("subject");
    QTest::newRow("discussions") << true << "DPH zo zálohy";
    QTest::newRow("no discussion") << false << "Kurz Excelu";
  }
  void thePaneAtStartShowsTheSelectedRow() {
    QFETCH(bool, withDiscussions);
    QFETCH(QString, subject);
    start(withDiscussions);
    QCOMPARE(window->paneBinding(),
             withDiscussions ? MainWindow::PaneBinding::Sorted : MainWindow::PaneBinding::Unsorted);
    QVERIFY(window->readingPane().postHeader()->isVisible());
    QCOMPARE(window->readingPane().subjectLine()->text(), subject);
    QCOMPARE(window->readingPane().messageText()->toPlainText(), "text: " + subject);
  }

  // Choosing a node unfolds it; a click on the chosen node folds and
  // unfolds it.
  void aClickOnTheChosenNodeFoldsIt() {
    start();
    QTreeWidget* tree = window->folderTreePane().tree();
    const auto click = [&](const QString& text) {
      QTreeWidgetItem* item = node(text);
      QVERIFY(item);
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    };
    QTreeWidgetItem* computers = node(QStringLiteral("Počítače"));
    QVERIFY(!computers->isExpanded());
    const std::pair<const char*, bool> steps[] = {
        {"Počítače", true}, {"Počítače", false}, {"Počítače", true}, {"Počítače", false},
        {"Účtovníctvo", false}, {"Počítače", true},
    };
    for (const auto& [text, expanded] : steps) {
      click(QString::fromUtf8(text));
      QCOMPARE(computers->isExpanded(), expanded);
    }
    QCOMPARE(window->discussionPane().count()->text(), QStringLiteral("(0)"));  // the view of the node clicked
    // A double click on a node not chosen yet chooses and unfolds it.
    click(QStringLiteral("Diskusie"));
    click(QStringLiteral("Diskusie"));
    QVERIFY(!node(QStringLiteral("Diskusie"))->isExpanded());
    click(QStringLiteral("Počítače"));
    click(QStringLiteral("Počítače"));
    QVERIFY(!computers->isExpanded());
    click(QStringLiteral("Hardvér"));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(computers).center());
    QVERIFY(computers->isExpanded());
    QVERIFY(computers->isSelected());
  }
};

}  // namespace

QTEST_MAIN(MainWindowListsTest)
#include "main_window_lists_qttest.moc"
