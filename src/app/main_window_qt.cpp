#include "app/main_window_qt.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <tuple>
#include <utility>

#include "app/progress_panel_qt.h"
#include "app/startup_sequence.h"
#include "app/splash_form_qt.h"
#include "app/tool_pictures_qt.h"
#include "dialogs/settings_dialog_qt.h"
#include "discussions/move_journal.h"
#include "import/outlook_work.h"
#include "store/post_tables.h"
#include "util/qt_text_qt.h"
#include "util/reply_blocks.h"
#include "platform/user_messages.h"
#include "views/cursor_table_model_qt.h"
#include "views/discussion_contents_pane_qt.h"

namespace tarabuk {
namespace {

QFont msSansSerif(int pixels) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  return font;
}

QFont bookman(int pixels) {
  QFont font(QStringLiteral("Bookman Old Style"));
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(pixels);
  font.setBold(true);
  return font;
}

const QString kListHint = QStringLiteral("Klepnutím pravým tlačidlom myši vyvoláte menu.");

// A hint shows in the status bar while the mouse is on the element, and as a
// tool tip.
void setHint(QWidget* w, const QString& hint) {
  w->setStatusTip(hint);
  w->setToolTip(hint);
}

QAction* newAction(QObject* parent, const QString& handler, const QString& text) {
  auto* a = new QAction(text, parent);
  a->setObjectName(handler);
  return a;
}

// The window's side of the start-up sequence.
class WindowStartupHost : public StartupHost {
 public:
  explicit WindowStartupHost(MainWindow& window) : w_(window) {}
  void closeWindow() override {
    if (w_.endProgram) w_.endProgram();
  }
  void listSplitterMoved() override { w_.listSplitterMoved(); }
  void loadFolderTree() override { w_.loadFolderTree(); }
  void showUnsortedQuestions() override { w_.showUnsortedQuestions(); }
  void folderNodeChosen() override { w_.firstDiscussionView(); }
  void repaintSplash() override {
    if (w_.splash()) w_.splash()->bringToFront();
  }

 private:
  MainWindow& w_;
};

}  // namespace

MainWindow::MainWindow(MainWindowPlaces places, UserMessages& messages, const Clock& clock, SplashForm* splash, QWidget* parent)
    : QMainWindow(parent),
      places_(std::move(places)),
      messages_(messages),
      clock_(clock),
      splash_(splash),
      registry_(places_.registryFile),
      outlook_(std::make_unique<OutlookWork>(registry_, messages_)),
      settings_(places_.settingsFile, places_.tableFolder, outlook_.get()),
      sorted_(SortedTableDef()),
      unsorted_(UnsortedTableDef()) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QStringLiteral("Tarabuk"));
  setFont(msSansSerif(11));
  endProgram = [this] { close(); };
  quitEventLoop = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
  openLink = [](const std::string& link) { QDesktopServices::openUrl(QUrl(QString::fromLatin1(link))); };
  outlook_->showOutlookCommands = [this](bool shown) { showOutlookCommands(shown); };
  outlook_->chooseStoreFolder = [this] { return chooseStoreFolder(); };
  buildActions();
  buildWindow();
  buildMenus();
  buildContextMenus();
  connectMenusAndKeys();
  showOutlookCommands(false);
  watchTableNotices();
}

MainWindow::~MainWindow() {
  startup_.reset();
  if (sortedObserver_) sorted_.removeObserver(sortedObserver_);
  if (unsortedObserver_) unsorted_.removeObserver(unsortedObserver_);
}

void MainWindow::openTables() {
  OpenPostTables(sorted_, unsorted_, places_.tableFolder, [this] {
    if (splash_) splash_->bringToFront();
  });
  // A move between the tables that a crash cut short is finished before the
  // lists show it half done; where nothing can be written now, the next
  // sorting run finishes it.
  try {
    FinishInterruptedMove(sorted_, unsorted_);
  } catch (const std::exception&) {
  }
  // The lists open in the order of date the sorting run leaves them in.
  sorted_.setIndexName("DATUM");
  unsorted_.setIndexName("DATUM");
  // The grids read the cursors only once they are open.
  discussionModel_ = new CursorTableModel(sorted_,
                                 {{QStringLiteral("diskusia"), "VEC", 220},
                                  {QStringLiteral("odp."), "SPRAVA", -1, CountReplyBlocks},
                                  {QStringLiteral("dátum"), "DATUM", -1},
                                  {QStringLiteral("od"), "OD", -1},
                                  {QStringLiteral("priečinok"), "DISKUSIA", 102}},
                                 this);
  unsortedModel_ = new CursorTableModel(unsorted_,
                                 {{QStringLiteral("vec"), "VEC", 141},
                                  {QStringLiteral("dátum"), "DATUM", -1},
                                  {QStringLiteral("Od"), "OD", 89}},
                                 this);
  discussionList_->setCursorModel(discussionModel_);
  unsortedList_->setCursorModel(unsortedModel_);
  discussionList_->applyColumnWidths();
  unsortedList_->applyColumnWidths();
  // Subjects take the width the other columns leave.
  discussionList_->setStretchColumn(0);
  unsortedList_->setStretchColumn(0);
  sortedObserver_ =
      sorted_.addObserver([this](CursorChange change, int) { cursorChanged(PaneBinding::Sorted, change); });
  unsortedObserver_ =
      unsorted_.addObserver([this](CursorChange change, int) { cursorChanged(PaneBinding::Unsorted, change); });
}

// --- actions and menus ---

void MainWindow::buildActions() {
  struct Item {
    const char* handler;
    QString text;
    QKeySequence key;
    ToolPicture picture;
    bool hasPicture;
  };
  const Item items[] = {
      {"toggleFavouritesMode", QStringLiteral("Obľúbené"), Qt::Key_F2, ToolPicture::Favourites, true},
      {"searchDiscussions", QStringLiteral("Hľadať"), Qt::Key_F3, ToolPicture::SearchDiscussions, true},
      {"importFromOutlook", QStringLiteral("Načítať z Outlooku"), Qt::Key_F4, ToolPicture::FromOutlook, true},
      {"importTextFiles", QStringLiteral("Načítať z txt súboru"), QKeySequence(Qt::CTRL | Qt::Key_O),
       ToolPicture::FromTextFile, true},
      {"importMboxFiles", QStringLiteral("Načítať z mbox súboru"), QKeySequence(Qt::CTRL | Qt::Key_M),
       ToolPicture::FromTextFile, false},
      {"sortNewPosts", QStringLiteral("Zaradiť"), Qt::Key_F5, ToolPicture::Sort, true},
      {"searchUnsorted", QStringLiteral("Hľadať"), Qt::Key_F7, ToolPicture::SearchUnsorted, true},
      {"showSettings", QStringLiteral("Nastavenie"), {}, ToolPicture::Sort, false},
      {"showAbout", QStringLiteral("O programe"), {}, ToolPicture::Sort, false},
  };
  for (const auto& item : items) {
    QAction* a = newAction(this, QString::fromLatin1(item.handler), item.text);
    if (!item.key.isEmpty()) {
      a->setShortcut(item.key);
      a->setShortcutContext(Qt::WindowShortcut);
    }
    if (item.hasPicture) a->setIcon(ToolIcon(item.picture));
    addAction(a);
  }
  connect(action("toggleFavouritesMode"), &QAction::triggered, this, [this] { guarded([this] { toggleFavouritesMode(); }); });
  connect(action("showAbout"), &QAction::triggered, this, [this] { guarded([this] { showAbout(); }); });
  connect(action("importTextFiles"), &QAction::triggered, this, [this] { importTextFiles(); });
  connect(action("importFromOutlook"), &QAction::triggered, this, [this] { importFromOutlook(); });
  connect(action("importMboxFiles"), &QAction::triggered, this, [this] { importMboxFiles(); });
  connect(action("sortNewPosts"), &QAction::triggered, this, [this] { sortNewPosts(); });
  connect(action("searchDiscussions"), &QAction::triggered, this, [this] { guarded([this] { searchDiscussions(); }); });
  connect(action("searchUnsorted"), &QAction::triggered, this, [this] { guarded([this] { searchUnsorted(); }); });
  connect(action("showSettings"), &QAction::triggered, this, [this] { guarded([this] { showSettings(); }); });
}

QAction* MainWindow::action(const QString& handler) const { return findChild<QAction*>(handler); }

void MainWindow::buildMenus() {
  // The reply items of the main menus have no command. Their keys are only
  // shown, not taken: a taken F10/F11 would collide with the lists' context
  // menus', and Qt runs neither of two colliding shortcuts.
  const auto replyItems = [this](QMenu* menu, const QString& prefix) {
    QAction* a = menu->addAction(QStringLiteral("Odpovedať do konferencie\tF10"));
    a->setObjectName(prefix + QStringLiteral("Conference"));
    QAction* b = menu->addAction(QStringLiteral("Odpovedať odosielateľovi\tF11"));
    b->setObjectName(prefix + QStringLiteral("Sender"));
  };
  // Each menu opens with Alt and its underlined letter, so the commands
  // without a key of their own ("Nastavenie", "O programe") are reachable
  // without a mouse: F10, which opens a menu bar elsewhere, replies here.
  QMenu* discussionsMenu = menuBar()->addMenu(QStringLiteral("&Diskusie"));
  discussionsMenu->addAction(action("toggleFavouritesMode"));
  discussionsMenu->addAction(action("searchDiscussions"));
  discussionsMenu->addSeparator();
  replyItems(discussionsMenu, QStringLiteral("discussionsMenuReply"));
  QMenu* postsMenu = menuBar()->addMenu(QStringLiteral("&Príspevky"));
  postsMenu->addAction(action("importFromOutlook"));
  postsMenu->addAction(action("importTextFiles"));
  postsMenu->addAction(action("importMboxFiles"));
  postsMenu->addAction(action("sortNewPosts"));
  postsMenu->addAction(action("searchUnsorted"));
  postsMenu->addSeparator();
  replyItems(postsMenu, QStringLiteral("postsMenuReply"));
  QMenu* programMenu = menuBar()->addMenu(QStringLiteral("P&rogram"));
  programMenu->addAction(action("showSettings"));
  programMenu->addAction(action("showAbout"));
  // Hovering a menu item shows the item's hint in the status bar.
  for (QMenu* m : {discussionsMenu, postsMenu, programMenu}) m->setToolTipsVisible(true);
}

void MainWindow::buildContextMenus() {
  discussionContextMenu_ = new QMenu(this);
  discussionContextMenu_->setObjectName(QStringLiteral("discussionContextMenu"));
  discussionContextMenu_->setToolTipsVisible(true);
  struct Item {
    const char* handler;
    QString text;
    QKeySequence key;
    QString hint;
  };
  const Item items1[] = {
      {"replyToConference", QStringLiteral("Odpovedať do konferencie"), Qt::Key_F10,
       QStringLiteral("Elektronickú adresu konferencie môžete meniť cez Program/Nastavenia.")},
      {"replyToSender", QStringLiteral("Odpovedať odosielateľovi"), Qt::Key_F11,
       QStringLiteral("Pošle sa odpoveď na e-mail osoby, ktorá diskusiu začala.")},
      {nullptr, {}, {}, {}},
      {"attachNewPosts", QStringLiteral("Priradiť nové príspevky"), {},
       QStringLiteral("K diskusii sa vyhľadajú nové príspevky.")},
      {"moveDiscussion", QStringLiteral("Presunúť do iného priečinka"), {},
       QStringLiteral("Diskusiu premiestnite do iného priečinka s diskusiami.")},
      {"toggleFavourite", QStringLiteral("Zaradiť do obľúbených"), {},
       QStringLiteral("Do režimu obľúbených diskusií sa prepnete cez Diskusie/Obľúbené.")},
  };
  for (const auto& item : items1) {
    if (!item.handler) {
      discussionContextMenu_->addSeparator();
      continue;
    }
    QAction* a = newAction(discussionContextMenu_, QString::fromLatin1(item.handler), item.text);
    a->setStatusTip(item.hint);
    a->setToolTip(item.hint);
    if (!item.key.isEmpty()) {
      a->setShortcut(item.key);
      // The key reaches the command while the list has the focus.
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    discussionContextMenu_->addAction(a);
  }
  connect(action("replyToConference"), &QAction::triggered, this, [this] { guarded([this] { replyToConference(); }); });
  connect(action("replyToSender"), &QAction::triggered, this, [this] { guarded([this] { replyToSender(); }); });
  connect(action("attachNewPosts"), &QAction::triggered, this, [this] { attachNewPosts(); });
  connect(action("toggleFavourite"), &QAction::triggered, this,
          [this] { guarded([this] { toggleFavourite(); }); });
  connect(discussionContextMenu_, &QMenu::aboutToShow, this, [this] { guarded([this] { discussionMenuAboutToShow(); }); });
  connect(action("moveDiscussion"), &QAction::triggered, this, [this] { guarded([this] { moveDiscussion(); }); });

  unsortedContextMenu_ = new QMenu(this);
  unsortedContextMenu_->setObjectName(QStringLiteral("unsortedContextMenu"));
  for (const auto& [name, text, key] : {std::tuple{"unsortedReplyToConference", "Odpovedať do konferencie", Qt::Key_F10},
                                         std::tuple{"unsortedReplyToSender", "Odpovedať odosielateľovi", Qt::Key_F11}}) {
    QAction* a = newAction(unsortedContextMenu_, QString::fromLatin1(name), QString::fromUtf8(text));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    unsortedContextMenu_->addAction(a);
  }
  unsortedContextMenu_->addSeparator();
  QAction* create = newAction(unsortedContextMenu_, QStringLiteral("createDiscussion"), QStringLiteral("Vytvoriť diskusiu"));
  unsortedContextMenu_->addAction(create);
  connect(create, &QAction::triggered, this, [this] { guarded([this] { createDiscussion(); }); });

  for (CursorTableView* grid : {discussionList_, unsortedList_}) {
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& at) {
      showContextMenu(grid, grid == discussionList_ ? discussionMenu() : unsortedMenu(), at);
    });
  }
}

void MainWindow::showContextMenu(CursorTableView* grid, QMenu* menu, const QPoint& at) {
  // The menu opens on the press, and its items answer the list clicked in.
  guarded([this, grid] { grid == discussionList_ ? discussionListEntered() : unsortedListEntered(); });
  if (!menu) return;
  menu->popup(grid->viewport()->mapToGlobal(at));
}

QMenu* MainWindow::discussionMenu() const { return discussionMenuAttached_ ? discussionContextMenu_ : nullptr; }
QMenu* MainWindow::unsortedMenu() const { return unsortedMenuAttached_ ? unsortedContextMenu_ : nullptr; }

namespace {

// The keys of a menu belong to its list only while the menu does.
void attachMenuKeys(QMenu* menu, QWidget* list, bool attached) {
  for (QAction* a : menu->actions()) {
    if (attached)
      list->addAction(a);
    else
      list->removeAction(a);
  }
}

}  // namespace

void MainWindow::attachDiscussionMenu(bool attached) {
  if (attached == discussionMenuAttached_) return;
  discussionMenuAttached_ = attached;
  attachMenuKeys(discussionContextMenu_, discussionList_, attached);
}

void MainWindow::attachUnsortedMenu(bool attached) {
  // "Vytvoriť diskusiu" and the separator above it show exactly while the
  // list has a post to make a discussion of.
  const QList<QAction*> items = unsortedContextMenu_->actions();
  for (int i = 2; i < items.size(); ++i) items[i]->setVisible(attached);
  if (attached == unsortedMenuAttached_) return;
  unsortedMenuAttached_ = attached;
  attachMenuKeys(unsortedContextMenu_, unsortedList_, attached);
}

void MainWindow::showOutlookCommands(bool shown) {
  if (QAction* a = action("importFromOutlook")) a->setVisible(shown);
}

// --- layout ---

void MainWindow::buildWindow() {
  toolBar_ = addToolBar(QStringLiteral("Hlavný panel"));
  toolBar_->setObjectName(QStringLiteral("mainToolBar"));
  toolBar_->setMovable(false);
  toolBar_->setFixedHeight(43);
  toolBar_->setIconSize(QSize(28, 28));
  toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  const auto toolButton = [this](const char* handler, const QString& hint) {
    QAction* a = action(handler);
    toolBar_->addAction(a);
    if (auto* b = qobject_cast<QToolButton*>(toolBar_->widgetForAction(a))) {
      b->setFixedSize(74, 38);
      b->setAutoRaise(true);
      b->setObjectName(QString::fromLatin1(handler) + QStringLiteral("Button"));
      setHint(b, hint);
      // Every change of the action (shown, hidden, enabled) gives the button
      // the action's own tips again; the button keeps its hint.
      connect(a, &QAction::changed, b, [b, hint] { setHint(b, hint); });
    }
  };
  toolButton("importFromOutlook", QStringLiteral("Načítať príspevky z Outlooku"));
  toolButton("importTextFiles", QStringLiteral("Načítať príspevky z txt súboru"));
  toolButton("sortNewPosts", QStringLiteral("Zaradiť príspevky do diskusií"));
  toolBar_->addSeparator();
  toolButton("searchDiscussions", QStringLiteral("Hľadať v diskusiách."));
  toolButton("searchUnsorted", QStringLiteral("Hľadať v nezaradených príspevkoch."));
  toolBar_->addSeparator();
  toolButton("toggleFavouritesMode", QStringLiteral("Obľúbené diskusie"));

  stack_ = new QStackedWidget(this);
  workingArea_ = new QWidget(stack_);
  workingArea_->setObjectName(QStringLiteral("WorkingArea"));
  auto* working = new QHBoxLayout(workingArea_);
  working->setContentsMargins(0, 0, 0, 0);
  leftSplitter_ = new QSplitter(Qt::Horizontal, workingArea_);
  leftSplitter_->setObjectName(QStringLiteral("treeSplitter"));
  leftSplitter_->addWidget(buildLeftColumn());
  leftSplitter_->addWidget(buildRightPart());
  leftSplitter_->setStretchFactor(1, 1);
  leftSplitter_->setSizes({185, 1000});
  working->addWidget(leftSplitter_);
  stack_->addWidget(workingArea_);
  progress_ = new ProgressPanelQt(stack_, workingArea_, stack_);
  progress_->setObjectName(QStringLiteral("progressPanel"));
  progress_->setReadingPaneHook([this](bool shown) {
    textSplitter_->setVisible(shown);
    if (!shown) postHeader_->hide();
  });
  stack_->setCurrentWidget(workingArea_);
  setCentralWidget(stack_);
  statusBar()->setObjectName(QStringLiteral("statusBar"));
  statusBar()->setSizeGripEnabled(false);
}

QWidget* MainWindow::buildLeftColumn() {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  banner_ = new QFrame(column);
  banner_->setObjectName(QStringLiteral("favouritesBanner"));
  banner_->setFixedHeight(48);
  banner_->setFrameShape(QFrame::StyledPanel);
  auto* bannerLayout = new QHBoxLayout(banner_);
  auto* off = new QToolButton(banner_);
  off->setObjectName(QStringLiteral("favouritesOffButton"));
  off->setAutoRaise(true);
  off->setIcon(ToolIcon(ToolPicture::FavouritesOff));
  off->setIconSize(QSize(28, 28));
  setHint(off, QStringLiteral("Vypnúť režim obľúbených diskusií"));
  connect(off, &QToolButton::clicked, this, [this] { guarded([this] { toggleFavouritesMode(); }); });
  bannerLayout->addWidget(off, 0, Qt::AlignCenter);
  banner_->hide();
  layout->addWidget(banner_);

  tree_ = new QTreeWidget(column);
  tree_->setObjectName(QStringLiteral("folderTree"));
  tree_->setHeaderHidden(true);
  tree_->setFont(bookman(13));
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setMouseTracking(true);
  tree_->setMinimumWidth(60);
  // The selection stays as bright when the tree loses the focus, and the
  // node under the mouse is lit.
  QPalette pal = tree_->palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
  tree_->setPalette(pal);
  tree_->setStyleSheet(QStringLiteral("QTreeView::item:hover { text-decoration: underline; color: #0033aa; }"));
  setHint(tree_, QStringLiteral("Klepnutím ľavým tlačidlom myši rozbalíte alebo zbalíte vetvu."));
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*, int) { guarded([this] { folderNodeChosen(); }); });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem* item, QTreeWidgetItem*) {
    if (item) item->setExpanded(true);
  });
  tree_->installEventFilter(this);
  layout->addWidget(tree_, 1);
  return column;
}

QWidget* MainWindow::buildCaptionRow() {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("captionRow"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(4, 0, 0, 0);
  layout->setSpacing(4);
  auto* title = new QLabel(QStringLiteral("Zoznam diskusií:"), row);
  discussionCount_ = new QLabel(QStringLiteral("(0)"), row);
  discussionCount_->setObjectName(QStringLiteral("discussionCount"));
  layout->addWidget(title, 0, Qt::AlignVCenter);
  layout->addWidget(discussionCount_, 0, Qt::AlignVCenter);
  layout->addStretch(1);

  unsortedHeader_ = new QWidget(row);
  unsortedHeader_->setObjectName(QStringLiteral("unsortedHeader"));
  unsortedHeader_->setFixedWidth(344);
  auto* header = new QGridLayout(unsortedHeader_);
  header->setContentsMargins(0, 0, 0, 0);
  header->setHorizontalSpacing(4);
  header->setVerticalSpacing(0);
  auto* caption1 = new QLabel(QStringLiteral("Zatiaľ nezaradené"), unsortedHeader_);
  auto* caption2 = new QLabel(QStringLiteral("príspevky:"), unsortedHeader_);
  unsortedCount_ = new QLabel(QStringLiteral("(0)"), unsortedHeader_);
  unsortedCount_->setObjectName(QStringLiteral("unsortedCount"));
  // Room for a count of a million posts, so the view buttons beside it stay
  // where the mouse found them when the count grows.
  unsortedCount_->setMinimumWidth(unsortedCount_->fontMetrics().horizontalAdvance(QStringLiteral("(0000000)")));
  radioAll_ = new QRadioButton(QStringLiteral("Zobrazené sú všetky"), unsortedHeader_);
  radioQuestions_ = new QRadioButton(QStringLiteral("Otázky"), unsortedHeader_);
  radioReplies_ = new QRadioButton(QStringLiteral("Odpovede"), unsortedHeader_);
  radioQuestions_->setChecked(true);
  header->addWidget(caption1, 0, 0);
  header->addWidget(caption2, 1, 0);
  header->addWidget(unsortedCount_, 1, 1);
  header->addWidget(radioAll_, 0, 2, 1, 2);
  header->addWidget(radioQuestions_, 1, 2);
  header->addWidget(radioReplies_, 1, 3);
  header->setColumnStretch(4, 1);
  connect(radioAll_, &QRadioButton::clicked, this, [this] { guarded([this] { showAllUnsorted(); }); });
  connect(radioQuestions_, &QRadioButton::clicked, this, [this] { guarded([this] { showUnsortedQuestions(); }); });
  connect(radioReplies_, &QRadioButton::clicked, this, [this] { guarded([this] { showUnsortedReplies(); }); });
  layout->addWidget(unsortedHeader_);
  row->setFixedHeight(32);
  return row;
}

QWidget* MainWindow::buildReadingPane() {
  auto* pane = new QWidget;
  pane->setObjectName(QStringLiteral("readingPane"));
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  postHeader_ = new QFrame(pane);
  postHeader_->setObjectName(QStringLiteral("postHeader"));
  postHeader_->setFixedHeight(64);
  auto* grid = new QGridLayout(postHeader_);
  grid->setContentsMargins(6, 2, 6, 2);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(1);
  subject_ = new QLabel(postHeader_);
  subject_->setObjectName(QStringLiteral("subjectLine"));
  subject_->setFont(bookman(16));
  subject_->setAlignment(Qt::AlignCenter);
  subject_->setFixedWidth(393);
  subject_->setTextFormat(Qt::PlainText);
  const auto caption = [this](const QString& text) {
    auto* l = new QLabel(text, postHeader_);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
  };
  const auto value = [this](const char* name) {
    auto* l = new QLabel(postHeader_);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
  };
  sender_ = value("senderLine");
  address_ = value("addressLine");
  date_ = value("dateLine");
  ageCaption_ = caption(QStringLiteral("Diskusia je stará:"));
  ageCaption_->setObjectName(QStringLiteral("ageCaption"));
  age_ = value("ageText");
  favourite_ = new QLabel(postHeader_);
  favourite_->setObjectName(QStringLiteral("favouriteMark"));
  favourite_->setPixmap(ToolIcon(ToolPicture::Favourites, 24).pixmap(24, 24));
  favourite_->setToolTip(QStringLiteral("Obľúbená diskusia"));
  auto* replies = new QToolBar(postHeader_);
  replies->setObjectName(QStringLiteral("replyToolBar"));
  replies->setIconSize(QSize(22, 22));
  QAction* toConference = replies->addAction(ToolIcon(ToolPicture::ReplyConference),
                                             QStringLiteral("Odpovedať do konferencie"));
  QAction* toSender = replies->addAction(ToolIcon(ToolPicture::ReplySender), QStringLiteral("Odpovedať odosielateľovi"));
  toConference->setObjectName(QStringLiteral("headerReplyToConference"));
  toSender->setObjectName(QStringLiteral("headerReplyToSender"));
  toConference->setStatusTip(toConference->text());
  toSender->setStatusTip(toSender->text());
  connect(toConference, &QAction::triggered, this, [this] { guarded([this] { replyToConference(); }); });
  connect(toSender, &QAction::triggered, this, [this] { guarded([this] { replyToSender(); }); });
  // Never folded into the tool bar's overflow button, however narrow the
  // window gets.
  replies->setMinimumSize(replies->sizeHint());

  grid->addWidget(subject_, 0, 0, 2, 1, Qt::AlignVCenter);
  grid->addWidget(caption(QStringLiteral("Odosielateľ:")), 0, 1);
  grid->addWidget(sender_, 0, 2);
  grid->addWidget(caption(QStringLiteral("Vytvorené dňa:")), 0, 3);
  grid->addWidget(date_, 0, 4);
  grid->addWidget(caption(QStringLiteral("e-mail:")), 1, 1);
  grid->addWidget(address_, 1, 2);
  grid->addWidget(ageCaption_, 1, 3);
  grid->addWidget(age_, 1, 4);
  grid->addWidget(favourite_, 0, 5, 2, 1, Qt::AlignCenter);
  grid->addWidget(replies, 0, 6, 2, 1, Qt::AlignVCenter | Qt::AlignRight);
  grid->setColumnStretch(2, 1);
  grid->setColumnStretch(4, 1);
  postHeader_->hide();
  layout->addWidget(postHeader_);

  memo_ = new QPlainTextEdit(pane);
  memo_->setObjectName(QStringLiteral("messageText"));
  memo_->setReadOnly(true);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setFont(msSansSerif(11));
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // The posts of a long discussion beside its text; the splitter lets the
  // user narrow the list or close it.
  textSplitter_ = new QSplitter(Qt::Horizontal, pane);
  textSplitter_->setObjectName(QStringLiteral("textSplitter"));
  textSplitter_->addWidget(memo_);
  contents_ = new DiscussionContentsPane(memo_, textSplitter_);
  textSplitter_->addWidget(contents_);
  textSplitter_->setStretchFactor(0, 1);
  textSplitter_->setStretchFactor(1, 0);
  textSplitter_->setCollapsible(0, false);
  textSplitter_->setSizes({800, 260});
  layout->addWidget(textSplitter_, 1);
  return pane;
}

QWidget* MainWindow::buildRightPart() {
  auto* right = new QWidget;
  auto* layout = new QVBoxLayout(right);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* lists = new QWidget;
  auto* listsLayout = new QVBoxLayout(lists);
  listsLayout->setContentsMargins(0, 0, 0, 0);
  listsLayout->setSpacing(0);
  listsLayout->addWidget(buildCaptionRow());
  listSplitter_ = new QSplitter(Qt::Horizontal, lists);
  listSplitter_->setObjectName(QStringLiteral("listSplitter"));
  discussionList_ = new CursorTableView(listSplitter_);
  discussionList_->setObjectName(QStringLiteral("discussionList"));
  unsortedList_ = new CursorTableView(listSplitter_);
  unsortedList_->setObjectName(QStringLiteral("unsortedList"));
  for (CursorTableView* g : {discussionList_, unsortedList_}) setHint(g, kListHint);
  listSplitter_->addWidget(discussionList_);
  listSplitter_->addWidget(unsortedList_);
  listSplitter_->setStretchFactor(0, 1);
  listSplitter_->setStretchFactor(1, 0);
  // The unsorted list starts as wide as its header needs, so that the header,
  // which follows the list's width, shows its captions and buttons whole.
  listSplitter_->setSizes({700, 344});
  unsortedList_->setMinimumWidth(unsortedHeader_->minimumSizeHint().width());
  connect(listSplitter_, &QSplitter::splitterMoved, this, [this](int, int) { listSplitterMoved(); });
  connect(discussionList_, &CursorTableView::entered, this, [this] { guarded([this] { discussionListEntered(); }); });
  connect(unsortedList_, &CursorTableView::entered, this, [this] { guarded([this] { unsortedListEntered(); }); });
  connect(discussionList_, &CursorTableView::titleClicked, this,
          [this](const QString& t) { guarded([this, t] { discussionTitleClicked(t); }); });
  connect(unsortedList_, &CursorTableView::titleClicked, this,
          [this](const QString& t) { guarded([this, t] { unsortedTitleClicked(t); }); });
  listsLayout->addWidget(listSplitter_, 1);

  paneSplitter_ = new QSplitter(Qt::Vertical, right);
  paneSplitter_->setObjectName(QStringLiteral("paneSplitter"));
  paneSplitter_->addWidget(lists);
  paneSplitter_->addWidget(buildReadingPane());
  paneSplitter_->setStretchFactor(0, 1);
  paneSplitter_->setStretchFactor(1, 0);
  paneSplitter_->setSizes({400, 277});
  layout->addWidget(paneSplitter_);
  return right;
}

// --- events ---

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_ && event->type() == QEvent::KeyPress) treeKeyDown_ = true;
  // A key that opened a dialog is released there.
  if (watched == tree_ && event->type() == QEvent::FocusOut) treeKeyDown_ = false;
  if (watched == tree_ && event->type() == QEvent::KeyRelease && std::exchange(treeKeyDown_, false))
    guarded([this] { folderNodeChosen(); });
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) activateFirstTime();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Where no window manager hands the window the focus (a bare X server),
  // it would never be activated; showing it counts as its first activation.
  if (!started_) QTimer::singleShot(0, this, [this] { activateFirstTime(); });
}

void MainWindow::activateFirstTime() {
  if (started_) return;
  started_ = true;
  guarded([this] {
    StartupPlaces places{places_.tableFolder, places_.workingDirectory, places_.shellFolders};
    places.shellFolders.registryFile = places_.registryFile;
    startupHost_ = std::make_unique<WindowStartupHost>(*this);
    startup_ = std::make_unique<StartupSequence>(settings_, *outlook_, sorted_, unsorted_, messages_, *progress_,
                                                 *startupHost_, places);
    startup_->runOnFirstActivation();
  });
}

void MainWindow::guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    messages_.error(e.what());
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The command still works on the tables; the window closes when it ends.
  if (commandRunning()) {
    closeAfterCommand_ = true;
    event->ignore();
    return;
  }
  // A second request (Alt+F4, then the title bar's button) finds the tables
  // closed and the loop already told to end.
  if (!closed_) {
    closed_ = true;
    closeTablesOnExit();
    // Ending the loop does not hang on which windows the platform still
    // counts as open.
    if (quitEventLoop) quitEventLoop();
  }
  QMainWindow::closeEvent(event);
}

void MainWindow::closeTablesOnExit() {
  showMinimized();
  // A write that fails at the close (the index files on a full disk) is told,
  // and the other table still closes.
  for (TableCursor* table : {&sorted_, &unsorted_}) {
    try {
      if (table->isOpen()) table->close();
    } catch (const std::exception& e) {
      messages_.error(e.what());
    }
  }
}

}  // namespace tarabuk
