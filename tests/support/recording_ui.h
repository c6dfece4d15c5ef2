#pragma once
// Message boxes that answer from a script and remember what they showed, and
// a progress panel that remembers its state at every repaint.
#include <deque>
#include <string>
#include <vector>

#include "platform/progress_panel.h"
#include "platform/user_messages.h"

namespace tarabuk::test {

class RecordingMessages : public UserMessages {
public:
  // Answers for the coming questions, in order; Yes when the script runs out.
  std::deque<bool> answers;
  // "Otázka: …", "Správa: …", "Chyba: …", "Pozor!: …", "Tarabuk: …", texts
  // in UTF-8 with "\r" kept.
  std::vector<std::string> shown;

  bool question(const std::string& text) override;
  void information(const std::string& text) override;
  void error(const std::string& text) override;
  void warning(const std::string& text) override;
  void message(const std::string& text) override;

private:
  void record(const char* title, const std::string& text);
};

class RecordingProgress : public ProgressPanel {
public:
  struct Snapshot {
    ProgressPart part;
    std::string caption;
    Bar overall, item;
    std::string label;
  };
  std::vector<Snapshot> repaints;
  bool inFront = false;
  int fronts = 0;
  bool readingPaneShown = true;

  void bringToFront() override;
  void sendToBack() override;
  void repaint(ProgressPart part) override;
  void showReadingPane(bool shown) override { readingPaneShown = shown; }
};

}  // namespace tarabuk::test
