#pragma once
// The program's small pictures, drawn rather than loaded: a letter and a
// speech bubble, for the splash form and the about box.
#include <QRect>

class QPainter;

namespace tarabuk {

void DrawEnvelope(QPainter& painter, const QRect& area);
void DrawSpeechBubble(QPainter& painter, const QRect& area);

}  // namespace tarabuk
