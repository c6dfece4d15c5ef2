#include "app/pictures_qt.h"

#include <QPainter>
#include <QPainterPath>

namespace tarabuk {

void DrawEnvelope(QPainter& p, const QRect& area) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(area).adjusted(1.5, 1.5, -1.5, -1.5);
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  p.setBrush(QColor(255, 252, 235));
  p.drawRect(r);
  // The flap folded down to the middle.
  QPainterPath flap;
  flap.moveTo(r.topLeft());
  flap.lineTo(r.center().x(), r.top() + r.height() * 0.58);
  flap.lineTo(r.topRight());
  p.setBrush(QColor(240, 232, 200));
  p.drawPath(flap);
  // The folds of the lower half.
  p.setPen(QPen(QColor(150, 150, 150), 1));
  p.drawLine(QPointF(r.left(), r.bottom()), QPointF(r.left() + r.width() * 0.4, r.top() + r.height() * 0.5));
  p.drawLine(QPointF(r.right(), r.bottom()), QPointF(r.right() - r.width() * 0.4, r.top() + r.height() * 0.5));
  // A red stamp in the corner.
  const qreal s = r.height() * 0.28;
  p.setPen(QPen(QColor(140, 20, 20), 1));
  p.setBrush(QColor(205, 40, 40));
  p.drawRect(QRectF(r.right() - s - 3, r.top() + 3, s, s));
  p.restore();
}

void DrawSpeechBubble(QPainter& p, const QRect& area) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(area).adjusted(1.5, 1.5, -1.5, -1.5);
  const QRectF body(r.left(), r.top(), r.width(), r.height() * 0.74);
  QPainterPath bubble;
  bubble.addRoundedRect(body, r.height() * 0.22, r.height() * 0.22);
  // The tail points down to whoever speaks.
  QPainterPath tail;
  tail.moveTo(body.left() + body.width() * 0.58, body.bottom() - 2);
  tail.lineTo(body.left() + body.width() * 0.78, r.bottom());
  tail.lineTo(body.left() + body.width() * 0.78, body.bottom() - 2);
  tail.closeSubpath();
  p.setPen(QPen(QColor(30, 60, 120), 1.5));
  p.setBrush(QColor(225, 238, 255));
  p.drawPath(bubble.united(tail));
  // Lines of text.
  p.setPen(QPen(QColor(70, 100, 160), 2, Qt::SolidLine, Qt::RoundCap));
  const qreal x0 = body.left() + body.width() * 0.16, x1 = body.right() - body.width() * 0.16;
  for (int i = 1; i <= 3; ++i) {
    const qreal y = body.top() + body.height() * i / 4.0;
    p.drawLine(QPointF(x0, y), QPointF(i == 3 ? x0 + (x1 - x0) * 0.55 : x1, y));
  }
  p.restore();
}

}  // namespace tarabuk
