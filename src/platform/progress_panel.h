#pragma once
// The progress panel of the long commands: a caption, the overall bar, the
// item bar and the remaining-time label. The core sets the state and asks for
// a repaint of one part; the forms draw that part at once (the command does
// not return to the message loop while it runs); tests read the state and
// count the repaints.
#include <string>

namespace tarabuk {

enum class ProgressPart { Panel, OverallBar, ItemBar, Label };

class ProgressPanel {
public:
  struct Bar {
    bool visible = false;
    int maximum = 100;
    int position = 0;
  };

  virtual ~ProgressPanel() = default;

  std::string caption;
  Bar overall;  // overallBar
  Bar item;     // itemBar, drawn above the overall bar
  // The remaining-time label: shown exactly while the overall bar is.
  std::string label;
  // How much narrower than the window the label is (the text import: 10).
  int labelInset = 0;

  // In front of the working area with the hourglass, or behind it with the
  // normal cursor.
  virtual void bringToFront() {}
  virtual void sendToBack() {}
  // Draw the part now, from the state above.
  virtual void repaint(ProgressPart) {}
  // Hide or show the reading pane's post header and message text while the
  // command runs.
  virtual void showReadingPane(bool) {}
};

}  // namespace tarabuk
