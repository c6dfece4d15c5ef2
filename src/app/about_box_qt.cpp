#include "app/about_box_qt.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/pictures_qt.h"

namespace tarabuk {
namespace {

// The program's letter, the same picture as on the splash form.
class Picture : public QWidget {
 public:
  explicit Picture(QWidget* parent) : QWidget(parent) { setFixedSize(56, 42); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    DrawEnvelope(p, rect());
  }
};

}  // namespace

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QStringLiteral("O programe"));
  setFixedSize(kWidth, kHeight);

  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Sunken);

  productName_ = new QLabel(QStringLiteral("Tarabuk"), panel);
  QFont nameFont(QStringLiteral("Bookman Old Style"));
  nameFont.setStyleHint(QFont::Serif);
  nameFont.setPixelSize(26);
  nameFont.setBold(true);
  productName_->setFont(nameFont);

  version_ = new QLabel(QStringLiteral("Verzia 4,2"), panel);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(productName_);
  texts->addWidget(version_);
  texts->addStretch(1);

  auto* inside = new QHBoxLayout(panel);
  inside->setContentsMargins(14, 14, 14, 14);
  inside->setSpacing(16);
  inside->addWidget(new Picture(panel), 0, Qt::AlignTop);
  inside->addLayout(texts, 1);

  close_ = new QPushButton(QStringLiteral("Zavrieť"), this);
  close_->setDefault(true);
  close_->setFixedWidth(81);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(10);
  layout->addWidget(panel, 1);
  layout->addWidget(close_, 0, Qt::AlignHCenter);
}

void AboutBox::showEvent(QShowEvent* event) {
  // Centred on the desktop, not on the main window.
  if (const QScreen* s = screen())
    move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  QDialog::showEvent(event);
}

}  // namespace tarabuk
