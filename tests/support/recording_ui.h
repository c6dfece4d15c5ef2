#pragma once
// Message boxes that answer from a script and remember what they showed, a
// progress panel that remembers its state at every repaint, and a window
// that remembers what the commands asked of it.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/command_host.h"
#include "platform/progress_panel.h"
#include "platform/user_messages.h"

namespace tarabuk {
class TableCursor;
}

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

// The calls by their names ("showQuestions", ...), the splash's repaints as
// "splash"; afterCall runs after each is written down. Given the unsorted
// table, showQuestions sets its questions view, as the window does.
class RecordingHost : public CommandHost {
public:
  std::vector<std::string> calls;
  std::function<void(const std::string& call)> afterCall;
  TableCursor* unsorted = nullptr;
  int count(const std::string& call) const;

  void endProgram() override { record("endProgram"); }
  void repaintSplash() override { record("splash"); }
  void showFolderTree() override { record("showFolderTree"); }
  void showQuestions() override;
  void showChosenFolder() override { record("showChosenFolder"); }
  void showFirstViews() override { record("showFirstViews"); }
  void showCurrentDiscussion() override { record("showCurrentDiscussion"); }
  void openSettings() override { record("openSettings"); }
  void checkOutlookRunning() override { record("checkOutlookRunning"); }

private:
  void record(const char* call);
};

}  // namespace tarabuk::test
