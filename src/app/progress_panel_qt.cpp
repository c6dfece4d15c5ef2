#include "app/progress_panel_qt.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStackedWidget>
#include <algorithm>

#include "util/cp1250.h"
#include "util/qt_text_qt.h"

namespace tarabuk {
namespace {

constexpr int kBarWidth = 385;
constexpr int kBarHeight = 16;
// Tops counted up from the panel's bottom edge.
constexpr int kLabelRise = 20;
constexpr int kOverallBarRise = 41;
constexpr int kItemBarRise = 73;

QProgressBar* newBar(QWidget* parent, const char* name) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setFixedSize(kBarWidth, kBarHeight);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->hide();
  return bar;
}

// Shows a bar of the core's state. A bar whose maximum is not above zero
// draws empty: Qt would turn a 0..0 range into a busy indicator. A position
// outside the range is clamped, where Qt would silently keep the old one.
// Returns whether the bar appeared or disappeared.
bool applyBar(QProgressBar* bar, const ProgressPanel::Bar& state) {
  const int maximum = std::max(state.maximum, 1);
  const int position = state.maximum > 0 ? std::clamp(state.position, 0, maximum) : 0;
  if (bar->maximum() != maximum || bar->minimum() != 0) bar->setRange(0, maximum);
  if (bar->value() != position) bar->setValue(position);
  const bool toggled = bar->isVisibleTo(bar->parentWidget()) != state.visible;
  if (toggled) bar->setVisible(state.visible);
  return toggled;
}

}  // namespace

ProgressPanelQt::ProgressPanelQt(QStackedWidget* stack, QWidget* workingArea, QWidget* parent)
    : QWidget(parent), stack_(stack), workingArea_(workingArea) {
  // The panel hides what lies behind it only if it fills its background.
  setAutoFillBackground(true);

  // The caption covers the whole panel and is drawn centred on it, below
  // the bars and the label.
  caption_ = new QLabel(this);
  caption_->setObjectName(QStringLiteral("progressCaption"));
  QFont captionFont(QStringLiteral("Bookman Old Style"));
  captionFont.setPixelSize(16);
  captionFont.setBold(true);
  caption_->setFont(captionFont);
  caption_->setAlignment(Qt::AlignCenter);
  caption_->setWordWrap(false);

  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("remainingTime"));
  label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label_->hide();

  itemBar_ = newBar(this, "itemBar");
  overallBar_ = newBar(this, "overallBar");

  caption = W("Načítava sa pošta z Outlooku, čakajte prosím...");
  applyState();
  if (stack_ && stack_->indexOf(this) < 0) stack_->addWidget(this);
}

ProgressPanelQt::~ProgressPanelQt() {
  // Never leave the hourglass behind.
  if (cursorSet_) QApplication::restoreOverrideCursor();
}

int ProgressPanelQt::CentredLeft(int total, int width) {
  // total/2 - width/2 = d/2 with d = total - width: a whole number when d is
  // even, else exactly halfway between two, and then the even one.
  const int d = total - width;
  const int down = d >= 0 ? d / 2 : -((-d + 1) / 2);  // floor(d / 2)
  if (d % 2 == 0) return down;
  return down % 2 == 0 ? down : down + 1;
}

bool ProgressPanelQt::inFront() const { return stack_ && stack_->currentWidget() == this; }

void ProgressPanelQt::bringToFront() {
  if (stack_) {
    stack_->setCurrentWidget(this);
    // The stack sizes the page it shows from the event loop, which the
    // command does not return to before it ends.
    const QRect area = stack_->contentsRect();
    if (parentWidget() == stack_ && geometry() != area) setGeometry(area);
  }
  if (!cursorSet_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSet_ = true;
  }
}

void ProgressPanelQt::sendToBack() {
  if (stack_ && workingArea_) stack_->setCurrentWidget(workingArea_);
  if (cursorSet_) {
    QApplication::restoreOverrideCursor();
    cursorSet_ = false;
  }
}

void ProgressPanelQt::repaint(ProgressPart part) {
  // The importers move a bar after every line they read. When nothing but
  // that bar's position changed, the bar is told alone; it draws itself at
  // once only when the change shows.
  if ((part == ProgressPart::ItemBar || part == ProgressPart::OverallBar) && applied_ &&
      caption == appliedCaption_ && label == appliedLabel_ && labelInset == appliedInset_) {
    const bool itemPart = part == ProgressPart::ItemBar;
    const Bar& moved = itemPart ? item : overall;
    const Bar& other = itemPart ? overall : item;
    const Bar& movedBefore = itemPart ? appliedItem_ : appliedOverall_;
    const Bar& otherBefore = itemPart ? appliedOverall_ : appliedItem_;
    if (moved.visible == movedBefore.visible && moved.maximum == movedBefore.maximum &&
        other.visible == otherBefore.visible && other.maximum == otherBefore.maximum &&
        other.position == otherBefore.position) {
      QProgressBar* bar = itemPart ? itemBar_ : overallBar_;
      const auto fill = [](const Bar& b) {
        return b.maximum > 0 ? static_cast<long long>(std::clamp(b.position, 0, b.maximum)) * kBarWidth / b.maximum : 0;
      };
      const bool shows = fill(moved) != fill(movedBefore);
      if (moved.maximum > 0) bar->setValue(std::clamp(moved.position, 0, moved.maximum));
      (itemPart ? appliedItem_ : appliedOverall_).position = moved.position;
      if (shows) bar->repaint();
      return;
    }
  }
  applyState();
  applied_ = true;
  appliedCaption_ = caption;
  appliedLabel_ = label;
  appliedInset_ = labelInset;
  appliedOverall_ = overall;
  appliedItem_ = item;
  // A child that appeared or disappeared leaves the panel behind it to be
  // drawn, and nothing draws it before the command ends unless it is done
  // here.
  if (part == ProgressPart::Panel || toggled_) {
    QWidget::repaint();
  } else {
    switch (part) {
      case ProgressPart::OverallBar: overallBar_->repaint(); break;
      case ProgressPart::ItemBar: itemBar_->repaint(); break;
      case ProgressPart::Label: label_->repaint(); break;
      case ProgressPart::Panel: break;
    }
  }
  toggled_ = false;
}

void ProgressPanelQt::showReadingPane(bool shown) {
  if (readingPane_) readingPane_(shown);
}

void ProgressPanelQt::applyState() {
  const QString captionText = toQString(caption);
  if (caption_->text() != captionText) caption_->setText(captionText);
  toggled_ = applyBar(overallBar_, overall) || toggled_;
  toggled_ = applyBar(itemBar_, item) || toggled_;
  const QString labelText = toQString(label);
  if (label_->text() != labelText) label_->setText(labelText);
  if (label_->isVisibleTo(this) != overall.visible) {
    label_->setVisible(overall.visible);
    toggled_ = true;
  }
  place();
}

void ProgressPanelQt::place() {
  const int w = width();
  const int h = height();
  caption_->setGeometry(0, 0, w, h);
  label_->setGeometry(0, h - kLabelRise, std::max(0, w - labelInset), label_->fontMetrics().height());
  overallBar_->move(CentredLeft(w, kBarWidth), h - kOverallBarRise);
  itemBar_->move(CentredLeft(w, kBarWidth), h - kItemBarRise);
}

void ProgressPanelQt::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

}  // namespace tarabuk
