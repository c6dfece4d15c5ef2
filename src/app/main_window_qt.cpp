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

#include "app/discussion_list_pane_qt.h"
#include "app/folder_tree_pane_qt.h"
#include "app/pane_style_qt.h"
#include "app/progress_panel_qt.h"
#include "app/reading_pane_qt.h"
#include "app/startup_sequence.h"
#include "app/splash_form_qt.h"
#include "app/tool_pictures_qt.h"
#include "app/unsorted_list_pane_qt.h"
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

QAction* newAction(QObject* parent, const QString& handler, const QString& text) {
  auto* a = new QAction(text, parent);
  a->setObjectName(handler);
  return a;
}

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
  setFont(MsSansSerif(11));
  endProgramHandler = [this] { close(); };
  quitEventLoop = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
  openLink = [](const std::string& link) { QDesktopServices::openUrl(QUrl(QString::fromLatin1(link))); };
  outlook_->showOutlookCommands = [this](bool shown) { showOutlookCommands(shown); };
  outlook_->chooseStoreFolder = [this] { return chooseStoreFolder(); };
  buildActions();
  buildWindow();
  connectPanes();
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
  OpenPostTables(sorted_, unsorted_, places_.tableFolder, [this] { repaintSplash(); });
  // A move between the tables that a crash cut short is finished before the
  // lists show it half done; where nothing can be written now, the next
  // sorting run finishes it.
  try {
    FinishInterruptedMove(sorted_, unsorted_);
  } catch (const std::exception&) {
  }
  // The lists open in the order of date the sorting run leaves them in.
  sorted_.setIndexName(post_index::kByDay);
  unsorted_.setIndexName(post_index::kByDay);
  // The grids read the cursors only once they are open.
  discussionModel_ = new CursorTableModel(sorted_,
                                 {{QStringLiteral("diskusia"), post_field::kSubject, 220},
                                  {QStringLiteral("odp."), post_field::kText, -1, CountReplyBlocks},
                                  {QStringLiteral("dátum"), post_field::kDay, -1},
                                  {QStringLiteral("od"), post_field::kSender, -1},
                                  {QStringLiteral("priečinok"), post_field::kFolder, 102}},
                                 this);
  unsortedModel_ = new CursorTableModel(unsorted_,
                                 {{QStringLiteral("vec"), post_field::kSubject, 141},
                                  {QStringLiteral("dátum"), post_field::kDay, -1},
                                  {QStringLiteral("Od"), post_field::kSender, 89}},
                                 this);
  discussionPane_->setModel(discussionModel_);
  unsortedPane_->setModel(unsortedModel_);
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
      {"openSettings", QStringLiteral("Nastavenie"), {}, ToolPicture::Sort, false},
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
  connect(action("openSettings"), &QAction::triggered, this, [this] { guarded([this] { openSettings(); }); });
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
  programMenu->addAction(action("openSettings"));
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

  discussionPane_->setContextMenu(discussionContextMenu_);
  unsortedPane_->setContextMenu(unsortedContextMenu_);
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
      SetHint(b, hint);
      // Every change of the action (shown, hidden, enabled) gives the button
      // the action's own tips again; the button keeps its hint.
      connect(a, &QAction::changed, b, [b, hint] { SetHint(b, hint); });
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
  folderTree_ = new FolderTreePane;
  leftSplitter_->addWidget(folderTree_);
  leftSplitter_->addWidget(buildRightPart());
  leftSplitter_->setStretchFactor(1, 1);
  leftSplitter_->setSizes({185, 1000});
  working->addWidget(leftSplitter_);
  stack_->addWidget(workingArea_);
  progress_ = new ProgressPanelQt(stack_, workingArea_, stack_);
  progress_->setObjectName(QStringLiteral("progressPanel"));
  progress_->setReadingPaneHook([this](bool shown) { readingPane_->showText(shown); });
  stack_->setCurrentWidget(workingArea_);
  setCentralWidget(stack_);
  statusBar()->setObjectName(QStringLiteral("statusBar"));
  statusBar()->setSizeGripEnabled(false);
}

QWidget* MainWindow::buildRightPart() {
  auto* right = new QWidget;
  auto* layout = new QVBoxLayout(right);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  listSplitter_ = new ListSplitter;
  listSplitter_->setObjectName(QStringLiteral("listSplitter"));
  discussionPane_ = new DiscussionListPane(listSplitter_);
  unsortedPane_ = new UnsortedListPane(listSplitter_);
  listSplitter_->addWidget(discussionPane_);
  listSplitter_->addWidget(unsortedPane_);
  listSplitter_->setStretchFactor(0, 1);
  listSplitter_->setStretchFactor(1, 0);
  // The unsorted list starts as wide as its header needs, so that the
  // header shows its captions and buttons whole.
  listSplitter_->setSizes({700, 344});

  paneSplitter_ = new QSplitter(Qt::Vertical, right);
  paneSplitter_->setObjectName(QStringLiteral("paneSplitter"));
  paneSplitter_->addWidget(listSplitter_);
  readingPane_ = new ReadingPane;
  paneSplitter_->addWidget(readingPane_);
  paneSplitter_->setStretchFactor(0, 1);
  paneSplitter_->setStretchFactor(1, 0);
  paneSplitter_->setSizes({400, 277});
  layout->addWidget(paneSplitter_);
  return right;
}

// The panes tell what the user did; the window's handlers answer it.
void MainWindow::connectPanes() {
  connect(folderTree_, &FolderTreePane::nodeChosen, this, [this] { guarded([this] { showChosenFolder(); }); });
  connect(folderTree_, &FolderTreePane::favouritesOffClicked, this,
          [this] { guarded([this] { toggleFavouritesMode(); }); });
  connect(discussionPane_, &ListPane::entered, this, [this] { guarded([this] { discussionListEntered(); }); });
  connect(unsortedPane_, &ListPane::entered, this, [this] { guarded([this] { unsortedListEntered(); }); });
  connect(discussionPane_, &ListPane::titleClicked, this,
          [this](const QString& t) { guarded([this, t] { discussionTitleClicked(t); }); });
  connect(unsortedPane_, &ListPane::titleClicked, this,
          [this](const QString& t) { guarded([this, t] { unsortedTitleClicked(t); }); });
  connect(unsortedPane_, &UnsortedListPane::allClicked, this, [this] { guarded([this] { showAllUnsorted(); }); });
  connect(unsortedPane_, &UnsortedListPane::questionsClicked, this,
          [this] { guarded([this] { showQuestions(); }); });
  connect(unsortedPane_, &UnsortedListPane::repliesClicked, this,
          [this] { guarded([this] { showUnsortedReplies(); }); });
  connect(readingPane_, &ReadingPane::replyToConference, this, [this] { guarded([this] { replyToConference(); }); });
  connect(readingPane_, &ReadingPane::replyToSender, this, [this] { guarded([this] { replyToSender(); }); });
}

// --- events ---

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
    startup_ = std::make_unique<StartupSequence>(settings_, *outlook_, sorted_, unsorted_, messages_, *progress_,
                                                 *this, places);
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
