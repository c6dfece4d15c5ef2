#include "app/tool_pictures_qt.h"

#include <QPainter>
#include <cmath>
#include <QPainterPath>
#include <QPixmap>

#include "app/pictures_qt.h"

namespace tarabuk {
namespace {

void drawStar(QPainter& p, const QRectF& r, const QColor& fill) {
  QPainterPath star;
  const QPointF c = r.center();
  const qreal outer = r.width() / 2, inner = outer * 0.45;
  for (int i = 0; i < 10; ++i) {
    const qreal radius = i % 2 == 0 ? outer : inner;
    const qreal angle = -M_PI / 2 + i * M_PI / 5;
    const QPointF pt(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
    if (i == 0) star.moveTo(pt); else star.lineTo(pt);
  }
  star.closeSubpath();
  p.setPen(QPen(QColor(150, 100, 0), 1.2));
  p.setBrush(fill);
  p.drawPath(star);
}

void drawPage(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(70, 70, 70), 1.2));
  p.setBrush(Qt::white);
  QPainterPath page;
  const qreal fold = r.width() * 0.3;
  page.moveTo(r.topLeft());
  page.lineTo(r.right() - fold, r.top());
  page.lineTo(r.right(), r.top() + fold);
  page.lineTo(r.bottomRight());
  page.lineTo(r.bottomLeft());
  page.closeSubpath();
  p.drawPath(page);
  p.setPen(QPen(QColor(90, 110, 160), 1.2));
  for (qreal y = r.top() + fold + 3; y < r.bottom() - 3; y += 4)
    p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

void drawFolder(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(120, 90, 20), 1.2));
  p.setBrush(QColor(240, 200, 90));
  QPainterPath folder;
  folder.moveTo(r.left(), r.top() + r.height() * 0.2);
  folder.lineTo(r.left() + r.width() * 0.35, r.top() + r.height() * 0.2);
  folder.lineTo(r.left() + r.width() * 0.45, r.top() + r.height() * 0.32);
  folder.lineTo(r.right(), r.top() + r.height() * 0.32);
  folder.lineTo(r.bottomRight());
  folder.lineTo(r.bottomLeft());
  folder.closeSubpath();
  p.drawPath(folder);
}

void drawArrow(QPainter& p, QPointF from, QPointF to, const QColor& colour) {
  p.setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
  const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
  const QPointF n(-d.y(), d.x());
  QPolygonF head;
  head << to + d * 2 << to - d * 5 + n * 4 << to - d * 5 - n * 4;
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  p.drawPolygon(head);
}

void drawMagnifier(QPainter& p, const QRectF& r) {
  const QRectF glass(r.left(), r.top(), r.width() * 0.62, r.height() * 0.62);
  p.setPen(QPen(QColor(60, 60, 60), 2.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(glass.center() + QPointF(glass.width() * 0.36, glass.height() * 0.36), r.bottomRight());
  p.setPen(QPen(QColor(60, 60, 60), 2));
  p.setBrush(QColor(200, 230, 255, 200));
  p.drawEllipse(glass);
}

void draw(QPainter& p, ToolPicture picture, qreal s) {
  const QColor blue(30, 90, 180), green(30, 140, 60);
  switch (picture) {
    case ToolPicture::FromOutlook:
      DrawEnvelope(p, QRect(2, int(s * 0.35), int(s * 0.8), int(s * 0.55)));
      drawArrow(p, QPointF(s * 0.8, s * 0.05), QPointF(s * 0.8, s * 0.55), blue);
      break;
    case ToolPicture::FromTextFile:
      drawPage(p, QRectF(s * 0.18, s * 0.06, s * 0.6, s * 0.88));
      drawArrow(p, QPointF(s * 0.95, s * 0.3), QPointF(s * 0.55, s * 0.7), blue);
      break;
    case ToolPicture::Sort:
      drawFolder(p, QRectF(s * 0.05, s * 0.35, s * 0.9, s * 0.6));
      DrawEnvelope(p, QRect(int(s * 0.3), int(s * 0.05), int(s * 0.5), int(s * 0.34)));
      drawArrow(p, QPointF(s * 0.2, s * 0.1), QPointF(s * 0.2, s * 0.5), green);
      break;
    case ToolPicture::SearchDiscussions:
      drawFolder(p, QRectF(s * 0.02, s * 0.1, s * 0.7, s * 0.5));
      drawMagnifier(p, QRectF(s * 0.3, s * 0.3, s * 0.68, s * 0.68));
      break;
    case ToolPicture::SearchUnsorted:
      DrawEnvelope(p, QRect(1, int(s * 0.12), int(s * 0.7), int(s * 0.45)));
      drawMagnifier(p, QRectF(s * 0.3, s * 0.3, s * 0.68, s * 0.68));
      break;
    case ToolPicture::Favourites:
      drawStar(p, QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84), QColor(255, 205, 40));
      break;
    case ToolPicture::FavouritesOff:
      drawStar(p, QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84), QColor(255, 205, 40));
      p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(s * 0.15, s * 0.85), QPointF(s * 0.85, s * 0.15));
      break;
    case ToolPicture::ReplyConference:
      DrawEnvelope(p, QRect(1, int(s * 0.3), int(s * 0.75), int(s * 0.55)));
      drawArrow(p, QPointF(s * 0.5, s * 0.2), QPointF(s * 0.95, s * 0.2), green);
      drawArrow(p, QPointF(s * 0.5, s * 0.2), QPointF(s * 0.95, s * 0.55), green);
      break;
    case ToolPicture::ReplySender:
      DrawEnvelope(p, QRect(int(s * 0.22), int(s * 0.3), int(s * 0.75), int(s * 0.55)));
      drawArrow(p, QPointF(s * 0.6, s * 0.15), QPointF(s * 0.05, s * 0.15), green);
      break;
  }
}

}  // namespace

QIcon ToolIcon(ToolPicture picture, int size) {
  QIcon icon;
  for (const int scale : {1, 2}) {
    QPixmap pixmap(size * scale, size * scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    draw(p, picture, size);
    p.end();
    pixmap.setDevicePixelRatio(scale);
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace tarabuk
