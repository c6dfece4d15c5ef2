// Every text the window shows on its commands, read back from the window
// itself: the menu bar, the two context menus, the tool bars and the hints of
// the tree and the lists. The tables below are what a user sees; a renamed
// handler, action or string must leave them as they are.
#include <QAction>
#include <QEnterEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "app/main_window_qt.h"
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

const char* const kSeparator = "---";
const char* const kDiscussionMenu = "menu of the discussion list";
const char* const kUnsortedMenu = "menu of the unsorted list";

// One item as a user sees it: where it is (a menu bar title with its
// underlined letter, or a context menu), its text, the key shown beside it
// and the hint the status bar shows while the mouse is on it.
struct Item {
  const char* where;
  const char* text;
  const char* key;
  const char* hint;
};

const Item kItems[] = {
    {"&Diskusie", "Obľúbené", "F2", ""},
    {"&Diskusie", "Hľadať", "F3", ""},
    {"&Diskusie", kSeparator, "", ""},
    {"&Diskusie", "Odpovedať do konferencie", "F10", ""},
    {"&Diskusie", "Odpovedať odosielateľovi", "F11", ""},
    {"&Príspevky", "Načítať z Outlooku", "F4", ""},
    {"&Príspevky", "Načítať z txt súboru", "Ctrl+O", ""},
    {"&Príspevky", "Načítať z mbox súboru", "Ctrl+M", ""},
    {"&Príspevky", "Zaradiť", "F5", ""},
    {"&Príspevky", "Hľadať", "F7", ""},
    {"&Príspevky", kSeparator, "", ""},
    {"&Príspevky", "Odpovedať do konferencie", "F10", ""},
    {"&Príspevky", "Odpovedať odosielateľovi", "F11", ""},
    {"P&rogram", "Nastavenie", "", ""},
    {"P&rogram", "O programe", "", ""},
    {kDiscussionMenu, "Odpovedať do konferencie", "F10",
     "Elektronickú adresu konferencie môžete meniť cez Program/Nastavenia."},
    {kDiscussionMenu, "Odpovedať odosielateľovi", "F11", "Pošle sa odpoveď na e-mail osoby, ktorá diskusiu začala."},
    {kDiscussionMenu, kSeparator, "", ""},
    {kDiscussionMenu, "Priradiť nové príspevky", "", "K diskusii sa vyhľadajú nové príspevky."},
    {kDiscussionMenu, "Presunúť do iného priečinka", "", "Diskusiu premiestnite do iného priečinka s diskusiami."},
    {kDiscussionMenu, "Zaradiť do obľúbených", "", "Do režimu obľúbených diskusií sa prepnete cez Diskusie/Obľúbené."},
    {kUnsortedMenu, "Odpovedať do konferencie", "F10", ""},
    {kUnsortedMenu, "Odpovedať odosielateľovi", "F11", ""},
    {kUnsortedMenu, kSeparator, "", ""},
    {kUnsortedMenu, "Vytvoriť diskusiu", "", ""},
};

// The buttons of the main tool bar in order, each with its hint and the menu
// item ("menu title/item") whose command it runs.
struct Button {
  const char* hint;
  const char* runs;
};

const Button kButtons[] = {
    {"Načítať príspevky z Outlooku", "&Príspevky/Načítať z Outlooku"},
    {"Načítať príspevky z txt súboru", "&Príspevky/Načítať z txt súboru"},
    {"Zaradiť príspevky do diskusií", "&Príspevky/Zaradiť"},
    {kSeparator, ""},
    {"Hľadať v diskusiách.", "&Diskusie/Hľadať"},
    {"Hľadať v nezaradených príspevkoch.", "&Príspevky/Hľadať"},
    {kSeparator, ""},
    {"Obľúbené diskusie", "&Diskusie/Obľúbené"},
};

QString U(const char* s) { return QString::fromUtf8(s); }

// "where | text | key | hint", the form both sides are compared in, so that
// a difference names the item.
QString Line(const QString& where, const QString& text, const QString& key, const QString& hint) {
  return QStringList{where, text, key, hint}.join(QStringLiteral(" | "));
}

QString ShownText(const QAction* a) { return a->isSeparator() ? U(kSeparator) : a->text().section('\t', 0, 0); }

// A key is either taken by the item or only written after a tab beside it.
QString ShownKey(const QAction* a) {
  if (!a->shortcut().isEmpty()) return a->shortcut().toString(QKeySequence::PortableText);
  return a->text().section('\t', 1);
}

class ShownTextsTest : public QObject, public test::WindowFixture {
  Q_OBJECT


  // A window over one favourite discussion and one unsorted question, so
  // that both context menus are attached.
  void start() {
    test::WriteFileBytes(*dir / "Tarabuk.ini",
                         W("[Aplikácia]\r\nPriečinok=" + dir->path().string() +
                           "\r\nVerzia=4\r\n[Tarabuk]\r\ne-mail=poradna@zoznam.sk\r\n"));
    test::WriteFileBytes(*dir / "TreeView.trv", W("Linux\r\n"));
    {
      TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
      OpenPostTables(sorted, unsorted, dir->path());
      for (TableCursor* c : {&sorted, &unsorted}) {
        c->insert();
        c->setFieldText("OD", W("Ján Novák"));
        c->setFieldText("REPLY_TO", W("jan@post.sk"));
        c->setFieldDateText("DATUM", "2.12.2026");
        c->setFieldText("VEC", W("Tlač faktúr"));
        c->setFieldText("SPRAVA", W("Ako?"));
        if (c == &sorted) {
          c->setFieldText("DISKUSIA", W("Linux"));
          c->setFieldBool("OBLUBENE", true);
        }
        PostWithRecordNumber(*c, "EVCIS");
      }
    }
    openWindow();
  }

  // Every menu of the window, under the name the tables give it.
  std::vector<std::pair<QString, QMenu*>> menus() const {
    std::vector<std::pair<QString, QMenu*>> out;
    for (QAction* title : window->menuBar()->actions()) out.emplace_back(title->text(), title->menu());
    out.emplace_back(U(kDiscussionMenu), window->discussionPane().contextMenu());
    out.emplace_back(U(kUnsortedMenu), window->unsortedPane().contextMenu());
    return out;
  }

  QAction* menuItem(const QString& path) const {
    for (const auto& [where, menu] : menus())
      for (QAction* a : menu->actions())
        if (where + '/' + ShownText(a) == path) return a;
    return nullptr;
  }

  // What the status bar says while the mouse is on the widget.
  QString statusOnHover(QWidget* w) {
    window->statusBar()->clearMessage();
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(w, &enter);
    const QString shown = window->statusBar()->currentMessage();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
    return shown;
  }

 private slots:
  void init() { setUpWindowTest(LocalDateTime{2026, 12, 2, 10, 0, 0, 0}); }
  void cleanup() { tearDownWindowTest(); }

  void menusShowTheirItemsKeysAndHints() {
    start();
    QVERIFY(window->discussionPane().attachedMenu() && window->unsortedPane().attachedMenu());
    QStringList expected;
    for (const Item& i : kItems) expected << Line(U(i.where), U(i.text), U(i.key), U(i.hint));
    QStringList shown;
    for (const auto& [where, menu] : menus())
      for (QAction* a : menu->actions()) {
        shown << Line(where, ShownText(a), ShownKey(a), a->statusTip());
        // A hint shows as the item's tool tip too.
        if (!a->statusTip().isEmpty()) QCOMPARE(a->toolTip(), a->statusTip());
      }
    QCOMPARE(shown, expected);

    // The favourite item names what it will do for the discussion the menu
    // opens on.
    window->sortedTable().first();
    window->discussionMenuAboutToShow();
    QCOMPARE(window->action("toggleFavourite")->text(), QStringLiteral("Odstrániť z obľúbených"));
    window->toggleFavourite();
    window->discussionMenuAboutToShow();
    QCOMPARE(window->action("toggleFavourite")->text(), QStringLiteral("Zaradiť do obľúbených"));
  }

  void toolButtonsShowTheirHintsAndRunTheirMenuItems() {
    start();
    window->showOutlookCommands(true);
    QStringList expected, shown;
    for (const Button& b : kButtons) expected << U(b.hint);
    int next = 0;
    for (QAction* a : window->mainToolBar()->actions()) {
      if (a->isSeparator()) {
        shown << U(kSeparator);
        ++next;
        continue;
      }
      auto* button = qobject_cast<QToolButton*>(window->mainToolBar()->widgetForAction(a));
      QVERIFY(button);
      shown << button->toolTip();
      QCOMPARE(statusOnHover(button), button->toolTip());
      if (next < int(std::size(kButtons)))
        QVERIFY2(button->defaultAction() == menuItem(U(kButtons[next].runs)), kButtons[next].runs);
      ++next;
    }
    QCOMPARE(shown, expected);

    // The reply buttons of the post header run the discussion list's reply
    // items: the same links for the discussion shown.
    window->sortedTable().first();
    window->discussionListEntered();
    for (const char* name : {"headerReplyToConference", "headerReplyToSender"}) {
      auto* header = window->findChild<QAction*>(QString::fromLatin1(name));
      QVERIFY2(header, name);
      QAction* item = menuItem(U(kDiscussionMenu) + '/' + header->text());
      QVERIFY2(item, name);
      QCOMPARE(header->statusTip(), header->text());
      links.clear();
      header->trigger();
      item->trigger();
      QCOMPARE(links.size(), size_t(2));
      QCOMPARE(links[0], links[1]);
    }
  }

  void theTreeTheListsAndTheBannerShowTheirHints() {
    start();
    const std::pair<QWidget*, const char*> hints[] = {
        {window->folderTreePane().tree(), "Klepnutím ľavým tlačidlom myši rozbalíte alebo zbalíte vetvu."},
        {window->discussionPane().list(), "Klepnutím pravým tlačidlom myši vyvoláte menu."},
        {window->unsortedPane().list(), "Klepnutím pravým tlačidlom myši vyvoláte menu."},
        {window->findChild<QToolButton*>(QStringLiteral("favouritesOffButton")), "Vypnúť režim obľúbených diskusií"},
    };
    for (const auto& [widget, hint] : hints) {
      QVERIFY2(widget, hint);
      QCOMPARE(widget->toolTip(), U(hint));
      QCOMPARE(statusOnHover(widget), U(hint));
    }
  }
};

}  // namespace

QTEST_MAIN(ShownTextsTest)
#include "shown_texts_qttest.moc"
