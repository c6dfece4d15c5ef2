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

#include "app/progress_panel_qt.h"
#include "app/startup_sequence.h"
#include "app/splash_form_qt.h"
#include "app/tool_pictures_qt.h"
#include "import/outlook_work.h"
#include "store/post_tables.h"
#include "util/qt_text_qt.h"
#include "util/user_messages.h"
#include "views/cursor_table_model_qt.h"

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

const QString kListHint = QStringLiteral("Klepnutím pravým tlačítkom myši vyvoláte menu.");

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
  explicit WindowStartupHost(TMain& window) : w_(window) {}
  void closeWindow() override {
    if (w_.endProgram) w_.endProgram();
  }
  void splitter3Moved() override { w_.Splitter3Moved(); }
  void nacitajTreeView() override { w_.NacitajTreeView(); }
  void radioButton2Click() override { w_.RadioButton2Click(); }
  void treeView1Click() override { w_.TreeView1Click(); }
  void repaintSplash() override {
    if (w_.splash()) w_.splash()->bringToFront();
  }

 private:
  TMain& w_;
};

}  // namespace

TMain::TMain(MainWindowPlaces places, UserMessages& messages, const Clock& clock, TUvod* splash, QWidget* parent)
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
  setObjectName(QStringLiteral("Main"));
  setWindowTitle(QStringLiteral("Tarabuk"));
  setFont(msSansSerif(11));
  endProgram = [this] {
    close();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  };
  openLink = [](const std::string& link) { QDesktopServices::openUrl(QUrl(QString::fromLatin1(link))); };
  outlook_->showOutlookCommands = [this](bool shown) { showOutlookCommands(shown); };
  buildActions();
  buildWindow();
  buildMenus();
  buildContextMenus();
  showOutlookCommands(false);
}

TMain::~TMain() {
  startup_.reset();
  if (sortedObserver_) sorted_.removeObserver(sortedObserver_);
  if (unsortedObserver_) unsorted_.removeObserver(unsortedObserver_);
}

void TMain::DataModuleCreate() {
  OpenPostTables(sorted_, unsorted_, places_.tableFolder, [this] {
    if (splash_) splash_->bringToFront();
  });
  // The grids read the cursors only once they are open.
  model1_ = new CursorTableModel(sorted_,
                                 {{QStringLiteral("diskusia"), "VEC", 220},
                                  {QStringLiteral("dátum"), "DATUM", -1},
                                  {QStringLiteral("od"), "OD", -1},
                                  {QStringLiteral("priečinok"), "DISKUSIA", 102}},
                                 this);
  model2_ = new CursorTableModel(unsorted_,
                                 {{QStringLiteral("vec"), "VEC", 141},
                                  {QStringLiteral("dátum"), "DATUM", -1},
                                  {QStringLiteral("Od"), "OD", 89}},
                                 this);
  grid1_->setCursorModel(model1_);
  grid2_->setCursorModel(model2_);
  grid1_->applyColumnWidths();
  grid2_->applyColumnWidths();
  sortedObserver_ = sorted_.addObserver([this](CursorChange, int) {
    if (binding_ == PaneBinding::Sorted) boundTableChanged();
  });
  unsortedObserver_ = unsorted_.addObserver([this](CursorChange, int) {
    if (binding_ == PaneBinding::Unsorted) boundTableChanged();
  });
}

// --- actions and menus ---

void TMain::buildActions() {
  struct Item {
    const char* handler;
    QString text;
    QKeySequence key;
    ToolPicture picture;
    bool hasPicture;
  };
  const Item items[] = {
      {"Obben1Click", QStringLiteral("Obľúbené"), Qt::Key_F2, ToolPicture::Favourites, true},
      {"ToolButton4Click", QStringLiteral("Hľadať"), Qt::Key_F3, ToolPicture::SearchDiscussions, true},
      {"NacitajZOutlooku", QStringLiteral("Načítať z Outlooku"), Qt::Key_F4, ToolPicture::FromOutlook, true},
      {"Nataztxtsboru1Click", QStringLiteral("Načítať z txt súboru"), QKeySequence(Qt::CTRL | Qt::Key_O),
       ToolPicture::FromTextFile, true},
      {"Zaradi1Click", QStringLiteral("Zaradiť"), Qt::Key_F5, ToolPicture::Sort, true},
      {"ToolButton13Click", QStringLiteral("Hľadať"), Qt::Key_F7, ToolPicture::SearchUnsorted, true},
      {"Nastavenie1Click", QStringLiteral("Nastavenie"), {}, ToolPicture::Sort, false},
      {"Oprograme1Click", QStringLiteral("O programe"), {}, ToolPicture::Sort, false},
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
  connect(action("Obben1Click"), &QAction::triggered, this, [this] { guarded([this] { Obben1Click(); }); });
  connect(action("Oprograme1Click"), &QAction::triggered, this, [this] { guarded([this] { Oprograme1Click(); }); });
  connect(action("Nataztxtsboru1Click"), &QAction::triggered, this, [this] { Nataztxtsboru1Click(); });
  connect(action("NacitajZOutlooku"), &QAction::triggered, this, [this] { NacitajZOutlooku(); });
  connect(action("Zaradi1Click"), &QAction::triggered, this, [this] { Zaradi1Click(); });
  // Their dialogs arrive later; the items are there so the menus read whole.
  for (const char* later : {"ToolButton4Click", "ToolButton13Click", "Nastavenie1Click"})
    action(later)->setEnabled(false);
}

QAction* TMain::action(const QString& handler) const { return findChild<QAction*>(handler); }

void TMain::buildMenus() {
  // The reply items of the main menus have no command. Their keys are only
  // shown, not taken: a taken F10/F11 would collide with the discussion
  // context menu's, and Qt runs neither of two colliding shortcuts.
  const auto replyItems = [this](QMenu* menu, const QString& prefix) {
    QAction* a = menu->addAction(QStringLiteral("Odpovedať do konferencie\tF10"));
    a->setObjectName(prefix + QStringLiteral("Conference"));
    QAction* b = menu->addAction(QStringLiteral("Odpovedať odosielateľovi\tF11"));
    b->setObjectName(prefix + QStringLiteral("Sender"));
  };
  QMenu* diskusie = menuBar()->addMenu(QStringLiteral("Diskusie"));
  diskusie->addAction(action("Obben1Click"));
  diskusie->addAction(action("ToolButton4Click"));
  diskusie->addSeparator();
  replyItems(diskusie, QStringLiteral("DiskusieReply"));
  QMenu* prispevky = menuBar()->addMenu(QStringLiteral("Príspevky"));
  prispevky->addAction(action("NacitajZOutlooku"));
  prispevky->addAction(action("Nataztxtsboru1Click"));
  prispevky->addAction(action("Zaradi1Click"));
  prispevky->addAction(action("ToolButton13Click"));
  prispevky->addSeparator();
  replyItems(prispevky, QStringLiteral("PrispevkyReply"));
  QMenu* program = menuBar()->addMenu(QStringLiteral("Program"));
  program->addAction(action("Nastavenie1Click"));
  program->addAction(action("Oprograme1Click"));
  // Hovering a menu item shows the item's hint in the status bar.
  for (QMenu* m : {diskusie, prispevky, program}) m->setToolTipsVisible(true);
}

void TMain::buildContextMenus() {
  popup1_ = new QMenu(this);
  popup1_->setObjectName(QStringLiteral("PopupMenu1"));
  popup1_->setToolTipsVisible(true);
  struct Item {
    const char* handler;
    QString text;
    QKeySequence key;
    QString hint;
  };
  const Item items1[] = {
      {"Button1Click", QStringLiteral("Odpovedať do konferencie"), Qt::Key_F10,
       QStringLiteral("Elektronickú adresu konferencie môžete meniť cez Program/Nastavenia.")},
      {"Button2Click", QStringLiteral("Odpovedať odosielateľovi"), Qt::Key_F11,
       QStringLiteral("Pošle sa odpoveď na e-mail osoby, ktorá diskusiu začala.")},
      {nullptr, {}, {}, {}},
      {"Priradinovprspevky1Click", QStringLiteral("Priradiť nové príspevky"), {},
       QStringLiteral("K diskusii sa vyhľadajú nové príspevky.")},
      {"Presundoinhoprieinku1Click", QStringLiteral("Presunúť do iného priečinka"), {},
       QStringLiteral("Diskusiu premiestnite do iného priečinka s diskusiami.")},
      {"Zaradidoobbench1Click", QStringLiteral("Zaradiť do obľúbených"), {},
       QStringLiteral("Do režimu obľúbených diskusií sa prepnete cez Diskusie/Obľúbené.")},
  };
  for (const auto& item : items1) {
    if (!item.handler) {
      popup1_->addSeparator();
      continue;
    }
    QAction* a = newAction(popup1_, QString::fromLatin1(item.handler), item.text);
    a->setStatusTip(item.hint);
    a->setToolTip(item.hint);
    if (!item.key.isEmpty()) {
      a->setShortcut(item.key);
      // The key reaches the command while the list has the focus.
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    popup1_->addAction(a);
  }
  connect(action("Button1Click"), &QAction::triggered, this, [this] { guarded([this] { Button1Click(); }); });
  connect(action("Button2Click"), &QAction::triggered, this, [this] { guarded([this] { Button2Click(); }); });
  connect(action("Priradinovprspevky1Click"), &QAction::triggered, this, [this] { Priradinovprspevky1Click(); });
  connect(action("Zaradidoobbench1Click"), &QAction::triggered, this,
          [this] { guarded([this] { Zaradidoobbench1Click(); }); });
  connect(popup1_, &QMenu::aboutToShow, this, [this] { guarded([this] { PopupMenu1Popup(); }); });
  // Its dialog arrives later.
  action("Presundoinhoprieinku1Click")->setEnabled(false);

  popup2_ = new QMenu(this);
  popup2_->setObjectName(QStringLiteral("PopupMenu2"));
  QAction* c = popup2_->addAction(QStringLiteral("Odpovedať do konferencie\tF10"));
  c->setObjectName(QStringLiteral("UnsortedReplyConference"));
  QAction* s = popup2_->addAction(QStringLiteral("Odpovedať odosielateľovi\tF11"));
  s->setObjectName(QStringLiteral("UnsortedReplySender"));
  popup2_->addSeparator();
  QAction* create = newAction(popup2_, QStringLiteral("Vytvoridiskusiu1Click"), QStringLiteral("Vytvoriť diskusiu"));
  create->setEnabled(false);  // its dialog arrives later
  popup2_->addAction(create);

  for (CursorTableView* grid : {grid1_, grid2_}) {
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& at) {
      showContextMenu(grid, grid == grid1_ ? discussionMenu() : unsortedMenu(), at);
    });
  }
}

void TMain::showContextMenu(CursorTableView* grid, QMenu* menu, const QPoint& at) {
  if (!menu) return;
  menu->popup(grid->viewport()->mapToGlobal(at));
}

QMenu* TMain::discussionMenu() const { return discussionMenuAttached_ ? popup1_ : nullptr; }
QMenu* TMain::unsortedMenu() const { return unsortedMenuAttached_ ? popup2_ : nullptr; }

void TMain::attachDiscussionMenu(bool attached) {
  if (attached == discussionMenuAttached_) return;
  discussionMenuAttached_ = attached;
  // The keys of the menu belong to the list only while the menu does.
  for (QAction* a : popup1_->actions()) {
    if (attached)
      grid1_->addAction(a);
    else
      grid1_->removeAction(a);
  }
}

void TMain::attachUnsortedMenu(bool attached) { unsortedMenuAttached_ = attached; }

void TMain::showOutlookCommands(bool shown) {
  if (QAction* a = action("NacitajZOutlooku")) a->setVisible(shown);
}

// --- layout ---

void TMain::buildWindow() {
  toolBar_ = addToolBar(QStringLiteral("Hlavný panel"));
  toolBar_->setObjectName(QStringLiteral("ToolBar1"));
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
      b->setObjectName(QStringLiteral("Tool") + QString::fromLatin1(handler));
      setHint(b, hint);
    }
  };
  toolButton("NacitajZOutlooku", QStringLiteral("Načítať príspevky z Outlooku"));
  toolButton("Nataztxtsboru1Click", QStringLiteral("Načítať príspevky z txt súboru"));
  toolButton("Zaradi1Click", QStringLiteral("Zaradiť príspevky do diskusií"));
  toolBar_->addSeparator();
  toolButton("ToolButton4Click", QStringLiteral("Hľadať v diskusiach."));
  toolButton("ToolButton13Click", QStringLiteral("Hľadať v nezaradených príspevkoch."));
  toolBar_->addSeparator();
  toolButton("Obben1Click", QStringLiteral("Obľúbené diskusie"));

  stack_ = new QStackedWidget(this);
  workingArea_ = new QWidget(stack_);
  workingArea_->setObjectName(QStringLiteral("WorkingArea"));
  auto* working = new QHBoxLayout(workingArea_);
  working->setContentsMargins(0, 0, 0, 0);
  leftSplitter_ = new QSplitter(Qt::Horizontal, workingArea_);
  leftSplitter_->setObjectName(QStringLiteral("Splitter1"));
  leftSplitter_->addWidget(buildLeftColumn());
  leftSplitter_->addWidget(buildRightPart());
  leftSplitter_->setStretchFactor(1, 1);
  leftSplitter_->setSizes({185, 1000});
  working->addWidget(leftSplitter_);
  stack_->addWidget(workingArea_);
  progress_ = new ProgressPanelQt(stack_, workingArea_, stack_);
  progress_->setObjectName(QStringLiteral("Panel1"));
  progress_->setReadingPaneHook([this](bool shown) {
    memo_->setVisible(shown);
    if (!shown) postHeader_->hide();
  });
  stack_->setCurrentWidget(workingArea_);
  setCentralWidget(stack_);
  statusBar()->setObjectName(QStringLiteral("StatusBar1"));
  statusBar()->setSizeGripEnabled(false);
}

QWidget* TMain::buildLeftColumn() {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  banner_ = new QFrame(column);
  banner_->setObjectName(QStringLiteral("PanelObl"));
  banner_->setFixedHeight(48);
  banner_->setFrameShape(QFrame::StyledPanel);
  auto* bannerLayout = new QHBoxLayout(banner_);
  auto* off = new QToolButton(banner_);
  off->setObjectName(QStringLiteral("SpeedButtonObl"));
  off->setAutoRaise(true);
  off->setIcon(ToolIcon(ToolPicture::FavouritesOff));
  off->setIconSize(QSize(28, 28));
  setHint(off, QStringLiteral("Vypnúť režim obľúbených diskusií"));
  connect(off, &QToolButton::clicked, this, [this] { guarded([this] { Obben1Click(); }); });
  bannerLayout->addWidget(off, 0, Qt::AlignCenter);
  banner_->hide();
  layout->addWidget(banner_);

  tree_ = new QTreeWidget(column);
  tree_->setObjectName(QStringLiteral("TreeView1"));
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
  setHint(tree_, QStringLiteral("Klepnutím ľavým tlačítkom myši rozbalíte alebo zbalíte vetvu."));
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*, int) { guarded([this] { TreeView1Click(); }); });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem* item, QTreeWidgetItem*) {
    if (item) item->setExpanded(true);
  });
  tree_->installEventFilter(this);
  layout->addWidget(tree_, 1);
  return column;
}

QWidget* TMain::buildCaptionRow() {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("Panel3"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(4, 0, 0, 0);
  layout->setSpacing(4);
  auto* title = new QLabel(QStringLiteral("Zoznam diskusií:"), row);
  count1_ = new QLabel(QStringLiteral("(0)"), row);
  count1_->setObjectName(QStringLiteral("Label2"));
  layout->addWidget(title, 0, Qt::AlignVCenter);
  layout->addWidget(count1_, 0, Qt::AlignVCenter);
  layout->addStretch(1);

  unsortedHeader_ = new QWidget(row);
  unsortedHeader_->setObjectName(QStringLiteral("Panel4"));
  unsortedHeader_->setFixedWidth(344);
  auto* header = new QGridLayout(unsortedHeader_);
  header->setContentsMargins(0, 0, 0, 0);
  header->setHorizontalSpacing(4);
  header->setVerticalSpacing(0);
  auto* caption1 = new QLabel(QStringLiteral("Zatiaľ nezaradené"), unsortedHeader_);
  auto* caption2 = new QLabel(QStringLiteral("príspevky:"), unsortedHeader_);
  count2_ = new QLabel(QStringLiteral("(0)"), unsortedHeader_);
  count2_->setObjectName(QStringLiteral("Label4"));
  radioAll_ = new QRadioButton(QStringLiteral("Zobrazené sú všetky"), unsortedHeader_);
  radioQuestions_ = new QRadioButton(QStringLiteral("Otázky"), unsortedHeader_);
  radioReplies_ = new QRadioButton(QStringLiteral("Odpovede"), unsortedHeader_);
  radioQuestions_->setChecked(true);
  header->addWidget(caption1, 0, 0);
  header->addWidget(caption2, 1, 0);
  header->addWidget(count2_, 1, 1);
  header->addWidget(radioAll_, 0, 2, 1, 2);
  header->addWidget(radioQuestions_, 1, 2);
  header->addWidget(radioReplies_, 1, 3);
  header->setColumnStretch(4, 1);
  connect(radioAll_, &QRadioButton::clicked, this, [this] { guarded([this] { RadioButton1Click(); }); });
  connect(radioQuestions_, &QRadioButton::clicked, this, [this] { guarded([this] { RadioButton2Click(); }); });
  connect(radioReplies_, &QRadioButton::clicked, this, [this] { guarded([this] { RadioButton3Click(); }); });
  layout->addWidget(unsortedHeader_);
  row->setFixedHeight(32);
  return row;
}

QWidget* TMain::buildReadingPane() {
  auto* pane = new QWidget;
  pane->setObjectName(QStringLiteral("Panel2"));
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  postHeader_ = new QFrame(pane);
  postHeader_->setObjectName(QStringLiteral("PanelHlavicka"));
  postHeader_->setFixedHeight(64);
  auto* grid = new QGridLayout(postHeader_);
  grid->setContentsMargins(6, 2, 6, 2);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(1);
  subject_ = new QLabel(postHeader_);
  subject_->setObjectName(QStringLiteral("Label11"));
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
  sender_ = value("DBText1");
  address_ = value("DBText2");
  date_ = value("LabelDatum");
  ageCaption_ = caption(QStringLiteral("Diskusia je stará:"));
  ageCaption_->setObjectName(QStringLiteral("LabelVek"));
  age_ = value("Existencia");
  favourite_ = new QLabel(postHeader_);
  favourite_->setObjectName(QStringLiteral("ImageOblubene"));
  favourite_->setPixmap(ToolIcon(ToolPicture::Favourites, 24).pixmap(24, 24));
  favourite_->setToolTip(QStringLiteral("Obľúbená diskusia"));
  auto* replies = new QToolBar(postHeader_);
  replies->setObjectName(QStringLiteral("ToolBar2"));
  replies->setIconSize(QSize(22, 22));
  QAction* toConference = replies->addAction(ToolIcon(ToolPicture::ReplyConference),
                                             QStringLiteral("Odpovedať do konferencie"));
  QAction* toSender = replies->addAction(ToolIcon(ToolPicture::ReplySender), QStringLiteral("Odpovedať odosielateľovi"));
  toConference->setObjectName(QStringLiteral("HeaderButton1"));
  toSender->setObjectName(QStringLiteral("HeaderButton2"));
  toConference->setStatusTip(toConference->text());
  toSender->setStatusTip(toSender->text());
  connect(toConference, &QAction::triggered, this, [this] { guarded([this] { Button1Click(); }); });
  connect(toSender, &QAction::triggered, this, [this] { guarded([this] { Button2Click(); }); });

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
  memo_->setObjectName(QStringLiteral("DBMemo1"));
  memo_->setReadOnly(true);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setFont(msSansSerif(11));
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  layout->addWidget(memo_, 1);
  return pane;
}

QWidget* TMain::buildRightPart() {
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
  listSplitter_->setObjectName(QStringLiteral("Splitter3"));
  grid1_ = new CursorTableView(listSplitter_);
  grid1_->setObjectName(QStringLiteral("DBGrid1"));
  grid2_ = new CursorTableView(listSplitter_);
  grid2_->setObjectName(QStringLiteral("DBGrid2"));
  for (CursorTableView* g : {grid1_, grid2_}) setHint(g, kListHint);
  listSplitter_->addWidget(grid1_);
  listSplitter_->addWidget(grid2_);
  listSplitter_->setStretchFactor(0, 1);
  listSplitter_->setStretchFactor(1, 0);
  // The unsorted list starts as wide as its header needs, so that the header,
  // which follows the list's width, shows its captions and buttons whole.
  listSplitter_->setSizes({700, 344});
  grid2_->setMinimumWidth(unsortedHeader_->minimumSizeHint().width());
  connect(listSplitter_, &QSplitter::splitterMoved, this, [this](int, int) { Splitter3Moved(); });
  connect(grid1_, &CursorTableView::entered, this, [this] { guarded([this] { DBGrid1Enter(); }); });
  connect(grid2_, &CursorTableView::entered, this, [this] { guarded([this] { DBGrid2Enter(); }); });
  connect(grid1_, &CursorTableView::titleClicked, this,
          [this](const QString& t) { guarded([this, t] { DBGrid1TitleClick(t); }); });
  connect(grid2_, &CursorTableView::titleClicked, this,
          [this](const QString& t) { guarded([this, t] { DBGrid2TitleClick(t); }); });
  listsLayout->addWidget(listSplitter_, 1);

  paneSplitter_ = new QSplitter(Qt::Vertical, right);
  paneSplitter_->setObjectName(QStringLiteral("Splitter2"));
  paneSplitter_->addWidget(lists);
  paneSplitter_->addWidget(buildReadingPane());
  paneSplitter_->setStretchFactor(0, 1);
  paneSplitter_->setStretchFactor(1, 0);
  paneSplitter_->setSizes({400, 277});
  layout->addWidget(paneSplitter_);
  return right;
}

// --- events ---

bool TMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_ && event->type() == QEvent::KeyRelease) guarded([this] { TreeView1Click(); });
  return QMainWindow::eventFilter(watched, event);
}

void TMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Where no window manager hands the window the focus (a bare X server),
  // it would never be activated; showing it counts as its first activation.
  if (!started_) QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TMain::FormActivate() {
  if (started_) return;
  started_ = true;
  guarded([this] {
    StartupPlaces places{places_.tableFolder, places_.workingDirectory, places_.shellFolders};
    places.shellFolders.registryFile = places_.registryFile;
    startupHost_ = std::make_unique<WindowStartupHost>(*this);
    startup_ = std::make_unique<StartupSequence>(settings_, *outlook_, sorted_, unsorted_, messages_, *progress_,
                                                 *startupHost_, places);
    startup_->formActivate();
  });
}

void TMain::guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    messages_.error(e.what());
  }
}

void TMain::closeEvent(QCloseEvent* event) {
  FormClose();
  QMainWindow::closeEvent(event);
}

void TMain::FormClose() {
  showMinimized();
  if (sorted_.isOpen()) sorted_.close();
  if (unsorted_.isOpen()) unsorted_.close();
}

}  // namespace tarabuk
