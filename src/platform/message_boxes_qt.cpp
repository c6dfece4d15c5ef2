#include "platform/message_boxes_qt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "util/qt_text_qt.h"

namespace tarabuk {
namespace {

struct ButtonEntry {
  MessageButton button;
  int modalResult;
};

// The order of the row, whatever order the caller names them in.
constexpr ButtonEntry kButtonRow[] = {
    {MessageButton::Yes, mrYes},         {MessageButton::No, mrNo},
    {MessageButton::Ok, mrOk},           {MessageButton::Cancel, mrCancel},
    {MessageButton::Abort, mrAbort},     {MessageButton::Retry, mrRetry},
    {MessageButton::Ignore, mrIgnore},   {MessageButton::All, mrAll},
    {MessageButton::NoToAll, mrNoToAll}, {MessageButton::YesToAll, mrYesToAll},
    {MessageButton::Help, mrNone},
};

SlovakMessageDialog::BeforeExec& hookSlot() {
  static SlovakMessageDialog::BeforeExec hook;
  return hook;
}

// What the platform writes on a standard button that we leave as it is.
QString platformCaption(QDialogButtonBox::StandardButton which) {
  QDialogButtonBox box(which);
  return box.button(which)->text();
}

QStyle::StandardPixmap iconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning: return QStyle::SP_MessageBoxWarning;
    case MessageKind::Error: return QStyle::SP_MessageBoxCritical;
    case MessageKind::Information: return QStyle::SP_MessageBoxInformation;
    case MessageKind::Confirmation: return QStyle::SP_MessageBoxQuestion;
    case MessageKind::Custom: break;
  }
  return QStyle::SP_CustomBase;
}

QString withLineBreaks(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// The average width of a letter, the horizontal dialog base unit.
int dialogBaseUnitX(const QFontMetrics& fm) {
  static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return (fm.horizontalAdvance(letters) / 26 + 1) / 2;
}

}  // namespace

QString SlovakButtonCaption(int modalResult) {
  switch (modalResult) {
    case mrCancel: return QStringLiteral("&Storno");
    case mrAbort: return QStringLiteral("&Prerušiť");
    case mrRetry: return QStringLiteral("&Znovu");
    case mrIgnore: return QStringLiteral("&Ignorovať");
    case mrYes: return QStringLiteral("Án&o");
    case mrNo: return QStringLiteral("&Nie");
    case mrAll: return QStringLiteral("&Všetko");
    case mrNoToAll: return QStringLiteral("Ni&e všem");
    case mrYesToAll: return QStringLiteral("Áno &všetkým");
    default: return {};
  }
}

SlovakMessageDialog::SlovakMessageDialog(const QString& message, const QString& title,
                                         MessageKind kind, MessageButtons buttons, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      kind_(kind) {
  setWindowTitle(title);
  setModal(true);

  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  const int halfScreen = screen ? screen->availableGeometry().width() / 2 : 640;

  auto* top = new QHBoxLayout;
  top->setSpacing(16);
  icon_ = new QLabel(this);
  if (kind != MessageKind::Custom) {
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon_->setPixmap(style()->standardIcon(iconOf(kind), nullptr, this).pixmap(size, size));
    icon_->setFixedSize(size, size);
  } else {
    icon_->hide();
  }
  top->addWidget(icon_, 0, Qt::AlignTop);

  // The text keeps its own width up to half the screen and wraps beyond it.
  const QString text = withLineBreaks(message);
  text_ = new QLabel(this);
  text_->setTextFormat(Qt::PlainText);
  text_->setText(text);
  text_->setWordWrap(true);
  const QFontMetrics fm(text_->font());
  const QRect bounds = fm.boundingRect(QRect(0, 0, halfScreen, 100000), Qt::TextWordWrap, text);
  const int textWidth = std::max(bounds.width() + 2, 1);
  text_->setFixedWidth(textWidth);
  text_->setMinimumHeight(text_->heightForWidth(textWidth));
  top->addWidget(text_, 1, Qt::AlignVCenter);

  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  row->addStretch(1);
  std::vector<QPushButton*> made;
  for (const ButtonEntry& entry : kButtonRow) {
    if (!buttons.testFlag(entry.button)) continue;
    QString caption = SlovakButtonCaption(entry.modalResult);
    if (caption.isEmpty())
      caption = platformCaption(entry.button == MessageButton::Help ? QDialogButtonBox::Help
                                                                   : QDialogButtonBox::Ok);
    auto* b = new QPushButton(caption, this);
    b->setProperty("modalResult", entry.modalResult);
    b->setAutoDefault(true);
    // Help asks for help and leaves the dialog open; every other button closes it.
    if (entry.modalResult != mrNone)
      connect(b, &QPushButton::clicked, this, [this, r = entry.modalResult] { done(r); });
    row->addWidget(b);
    made.push_back(b);
  }
  row->addStretch(1);

  int width = 50 * dialogBaseUnitX(fm) / 4;
  for (QPushButton* b : made) width = std::max(width, b->sizeHint().width());
  for (QPushButton* b : made) b->setFixedWidth(width);

  for (int r : {int(mrOk), int(mrYes), int(mrRetry)})
    if (!default_) default_ = button(r);
  for (int r : {int(mrCancel), int(mrNo), int(mrOk)})
    if (!cancel_) cancel_ = button(r);
  if (default_) {
    default_->setDefault(true);
    default_->setFocus();
  }

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->setSpacing(16);
  layout->addLayout(top);
  layout->addLayout(row);
}

QPushButton* SlovakMessageDialog::button(int modalResult) const {
  for (QPushButton* b : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
    if (b->property("modalResult").toInt() == modalResult) return b;
  return nullptr;
}

void SlovakMessageDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (cancel_) cancel_->click();
    return;
  }
  // The underlined letter of a button presses it alone too, as Alt with it
  // does: "n" answers "Nie".
  const QString typed = event->text();
  if ((event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier && typed.size() == 1 && typed[0].isLetter())
    for (QPushButton* b : findChildren<QPushButton*>()) {
      const QString caption = b->text();
      const qsizetype amp = caption.indexOf(QLatin1Char('&'));
      if (amp >= 0 && amp + 1 < caption.size() && caption[amp + 1].toLower() == typed[0].toLower() && b->isEnabled()) {
        b->click();
        return;
      }
    }
  QDialog::keyPressEvent(event);
}

void SlovakMessageDialog::showEvent(QShowEvent* event) {
  // Centred on the screen, not on the window behind it.
  if (const QScreen* s = screen())
    move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  QDialog::showEvent(event);
}

void SlovakMessageDialog::reject() { done(mrCancel); }

SlovakMessageDialog::BeforeExec SlovakMessageDialog::setBeforeExec(BeforeExec hook) {
  return std::exchange(hookSlot(), std::move(hook));
}

const SlovakMessageDialog::BeforeExec& SlovakMessageDialog::beforeExec() { return hookSlot(); }

int SlovakMessageDlg(const QString& message, const QString& title, MessageKind kind,
                     MessageButtons buttons) {
  SlovakMessageDialog dialog(message, title, kind, buttons, QApplication::activeWindow());
  if (const auto& hook = SlovakMessageDialog::beforeExec()) hook(dialog);
  return dialog.exec();
}

bool QtUserMessages::question(const std::string& text) {
  return SlovakMessageDlg(toQString(text), QStringLiteral("Otázka"), MessageKind::Confirmation,
                          MessageButton::Yes | MessageButton::No) == mrYes;
}

void QtUserMessages::information(const std::string& text) {
  SlovakMessageDlg(toQString(text), QStringLiteral("Správa"), MessageKind::Information,
                   MessageButton::Ok);
}

void QtUserMessages::error(const std::string& text) {
  SlovakMessageDlg(toQString(text), QStringLiteral("Chyba"), MessageKind::Error, MessageButton::Ok);
}

void QtUserMessages::warning(const std::string& text) {
  SlovakMessageDlg(toQString(text), QStringLiteral("Pozor!"), MessageKind::Warning,
                   MessageButton::Ok);
}

void QtUserMessages::message(const std::string& text) {
  SlovakMessageDlg(toQString(text), QStringLiteral("Tarabuk"), MessageKind::Custom,
                   MessageButton::Ok);
}

}  // namespace tarabuk
