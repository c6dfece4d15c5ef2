#include "dialogs/settings_dialog_qt.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <exception>

#include "dialogs/conference_page_qt.h"
#include "dialogs/dialog_frame_qt.h"
#include "dialogs/discussions_page_qt.h"
#include "dialogs/import_page_qt.h"
#include "dialogs/outlook_page_qt.h"
#include "dialogs/reply_pages_qt.h"
#include "dialogs/update_page_qt.h"
#include "discussions/folder_discussions.h"
#include "platform/user_messages.h"

namespace tarabuk {

namespace {

// The client area and the page control of the dialog. The pages are laid
// out to fit the fonts of a Linux desktop.
constexpr int kWidth = 456;
constexpr int kHeight = 296;
constexpr int kPagesHeight = 257;
constexpr int kCloseWidth = 81;
constexpr int kCloseHeight = 25;

}  // namespace

SettingsDialog::SettingsDialog(SettingsModel& model, OutlookWork& outlook, RegistryFile& registry,
                               UserMessages& messages, QWidget* parent)
    : QDialog(parent),
      editor_(model, messages),
      context_{editor_, messages, outlook, registry} {
  setObjectName(QStringLiteral("settingsDialog"));
  setWindowTitle(QStringLiteral("Nastavenia"));
  setFont(DialogFont());
  setWindowFlags(FixedDialogFlags());

  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("settingsPages"));
  import_ = new ImportPage(context_);
  replyEditing_ = new ReplyEditingPage(context_);
  replyPrefixes_ = new ReplyPrefixesPage(context_);
  discussions_ = new DiscussionsPage(context_);
  update_ = new UpdatePage(context_);
  conference_ = new ConferencePage(context_);
  outlook_ = new OutlookPage(context_);
  pages_->insertTab(kPageImport, import_, QStringLiteral("Import"));
  pages_->insertTab(kPageReplyEditing, replyEditing_, QStringLiteral("Úprava odpovedí"));
  pages_->insertTab(kPageReplyPrefixes, replyPrefixes_, QStringLiteral("Detekcia odpovedí"));
  pages_->insertTab(kPageDiscussions, discussions_, QStringLiteral("Diskusie"));
  pages_->insertTab(kPageUpdate, update_, QStringLiteral("Aktualizácia diskusií"));
  pages_->insertTab(kPageTarabuk, conference_, QStringLiteral("Tarabuk"));
  pages_->insertTab(kPageOutlook, outlook_, QStringLiteral("Outlook"));
  pages_->setTabVisible(kPageReplyEditing, false);
  // Every tab caption shows whole: where the fonts of the desktop make the
  // tabs wider than the dialog, the dialog grows just enough.
  auto* tabs = pages_->findChild<QTabBar*>();
  tabs->ensurePolished();
  const int width = std::max(kWidth, tabs->sizeHint().width() + 4);
  setFixedSize(width, kHeight);
  pages_->setGeometry(0, 0, width, kPagesHeight);
  all_ = {import_, replyEditing_, replyPrefixes_, discussions_, update_, conference_, outlook_};

  close_ = new QPushButton(QStringLiteral("Zavrieť"), this);
  close_->setObjectName(QStringLiteral("closeSettings"));
  close_->setDefault(true);
  close_->setGeometry((width - kCloseWidth) / 2, kPagesHeight + (kHeight - kPagesHeight - kCloseHeight) / 2,
                      kCloseWidth, kCloseHeight);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);

  for (SettingsTab* page : all_) {
    connect(page, &SettingsTab::changed, this, &SettingsDialog::refreshButtons);
    connect(page, &SettingsTab::modelReloaded, this, &SettingsDialog::showModel);
  }
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::setDiscussionTable(TableCursor& sorted) {
  folders_ = std::make_unique<SortedTableFolders>(sorted);
  editor_.setFolderDiscussions(folders_.get());
}

void SettingsDialog::showModel() {
  const SettingsModel& model = editor_.model();
  for (SettingsTab* page : all_) page->showModel();
  pages_->setTabVisible(kPageImport, model.importPageShown);
  pages_->setCurrentIndex(model.currentPage);
  refreshButtons();
}

void SettingsDialog::reload() {
  try {
    editor_.reload();
  } catch (const std::exception& e) {
    context_.messages.error(e.what());
  }
  showModel();
}

void SettingsDialog::refreshButtons() {
  SettingsSelection selection;
  for (SettingsTab* page : all_) page->collect(selection);
  const SettingsButtons buttons = SettingsButtonStates(selection);
  for (SettingsTab* page : all_) page->showButtons(buttons);
}

void SettingsDialog::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
    reload();
  }
  QDialog::showEvent(event);
  // Typing starts in the open page's first field, not on the tab captions,
  // where letters go nowhere.
  if (!event->spontaneous()) focusFirstControl();
}

void SettingsDialog::focusFirstControl() {
  QWidget* page = pages_->currentWidget();
  if (!page) return;
  for (QWidget* w = page->nextInFocusChain(); w && w != page && page->isAncestorOf(w); w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

bool SettingsDialog::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) refreshButtons();
  return QDialog::event(event);
}

void SettingsDialog::done(int result) {
  for (SettingsTab* page : all_) page->finishEditing();
  try {
    editor_.save();
  } catch (const std::exception& e) {
    // The dialog closes all the same: nothing else would let the user out.
    context_.messages.error(e.what());
  }
  QDialog::done(result);
}

}  // namespace tarabuk
