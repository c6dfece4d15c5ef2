#include "app/splash_form_qt.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "app/pictures_qt.h"

namespace tarabuk {
namespace {

const QColor kSilver(192, 192, 192);
const QRect kNameArea(0, 8, SplashForm::kWidth, 78);
const QRect kLeftPicture(16, 90, 44, 34);
const QRect kRightPicture(SplashForm::kWidth - 16 - 44, 90, 44, 34);
const QRect kLabelArea(64, 96, SplashForm::kWidth - 128, 22);

QFont nameFont() {
  QFont font(QStringLiteral("Bookman Old Style"));
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(50);
  font.setBold(true);
  return font;
}

}  // namespace

SplashForm::SplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      label_(new QLabel(QStringLiteral("Načítavajú sa databázy..."), this)),
      timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("splashForm"));
  setWindowTitle(QStringLiteral("Tarabuk"));
  setFixedSize(kWidth, kHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kSilver);
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);

  QFont labelFont(QStringLiteral("MS Sans Serif"));
  labelFont.setStyleHint(QFont::SansSerif);
  labelFont.setPixelSize(12);
  label_->setFont(labelFont);
  label_->setAlignment(Qt::AlignCenter);
  label_->setGeometry(kLabelArea);

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));

  timer_->setSingleShot(true);
  timer_->setInterval(kHideAfterMs);
  connect(timer_, &QTimer::timeout, this, &QWidget::hide);
  timer_->start();
}

void SplashForm::showNotice(const QString& text) {
  label_->setText(text);
  timer_->start();
  show();
  bringToFront();
}

void SplashForm::bringToFront() {
  raise();
  repaint();
}

void SplashForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A raised edge, as a panel of its own on the desktop.
  const QRect r = rect().adjusted(0, 0, -1, -1);
  p.setPen(Qt::white);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(QColor(64, 64, 64));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  p.setPen(QColor(128, 128, 128));
  p.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() + QPoint(-1, -1));
  p.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() + QPoint(-1, -1));

  // The name three times: a grey shadow below right, a white light above
  // left, and the black letters on top.
  p.setFont(nameFont());
  const QString name = QStringLiteral("Tarabuk");
  p.setPen(QColor(128, 128, 128));
  p.drawText(kNameArea.translated(3, 3), Qt::AlignCenter, name);
  p.setPen(Qt::white);
  p.drawText(kNameArea.translated(-3, -3), Qt::AlignCenter, name);
  p.setPen(Qt::black);
  p.drawText(kNameArea, Qt::AlignCenter, name);

  DrawEnvelope(p, kLeftPicture);
  DrawSpeechBubble(p, kRightPicture);
}

void SplashForm::showEvent(QShowEvent* event) {
  // Shown again after its timer ran out: it hides itself once more.
  if (!timer_->isActive()) timer_->start();
  if (!waitCursor_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_ = true;
  }
  QWidget::showEvent(event);
}

void SplashForm::hideEvent(QHideEvent* event) {
  if (waitCursor_) {
    QApplication::restoreOverrideCursor();
    waitCursor_ = false;
  }
  QWidget::hideEvent(event);
}

}  // namespace tarabuk
