#pragma once
// The progress panel of the long commands as a widget: it lies behind the
// working area in a stack and comes to the front while a command runs. Every
// repaint draws at once, because the command does not return to the event
// loop until it ends.
#include <QWidget>
#include <string>
#include <functional>

#include "platform/progress_panel.h"

class QLabel;
class QProgressBar;
class QStackedWidget;

namespace tarabuk {

class ProgressPanelQt : public QWidget, public ProgressPanel {
  Q_OBJECT
 public:
  // stack: the stack that holds this panel and the working area; the panel
  // adds itself to it when it is not there yet.
  // readingPane: shows or hides the reading pane's header and text.
  ProgressPanelQt(QStackedWidget* stack, QWidget* workingArea, QWidget* parent = nullptr);
  ~ProgressPanelQt() override;

  void setReadingPaneHook(std::function<void(bool)> hook) { readingPane_ = std::move(hook); }

  void bringToFront() override;
  void sendToBack() override;
  void repaint(ProgressPart part) override;
  void showReadingPane(bool shown) override;

  bool inFront() const;
  QLabel* captionLabel() const { return caption_; }
  QLabel* remainingTimeLabel() const { return label_; }  // remainingTime
  QProgressBar* overallBar() const { return overallBar_; }     // overallBar
  QProgressBar* itemBar() const { return itemBar_; }        // itemBar

  // Left edge of a bar of this width centred on a window of width total,
  // rounded to the nearest pixel, halves to the even one.
  static int CentredLeft(int total, int width);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyState();
  void place();

  QStackedWidget* stack_;
  QWidget* workingArea_;
  QLabel* caption_;
  QLabel* label_;
  QProgressBar* overallBar_;
  QProgressBar* itemBar_;
  std::function<void(bool)> readingPane_;
  bool cursorSet_ = false;
  // A bar or the label appeared or disappeared since the last repaint.
  bool toggled_ = false;
  // The state as the last full repaint showed it.
  bool applied_ = false;
  std::string appliedCaption_, appliedLabel_;
  int appliedInset_ = 0;
  Bar appliedOverall_, appliedItem_;
};

}  // namespace tarabuk
