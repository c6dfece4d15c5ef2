#pragma once
// The user side of a command run without a window: every question answered
// Yes, the other message boxes counted (the last one kept), and a progress
// panel that draws nothing.
#include <string>

#include "platform/progress_panel.h"
#include "platform/user_messages.h"

namespace tarabuk::bench {

class YesMessages : public UserMessages {
public:
  bool question(const std::string& text) override;
  void information(const std::string& text) override { keep("Správa", text); }
  void error(const std::string& text) override { keep("Chyba", text); }
  void warning(const std::string& text) override { keep("Pozor!", text); }
  void message(const std::string& text) override { keep("Tarabuk", text); }

  int questions = 0;
  int others = 0;         // every box but a question
  std::string last;       // the last of those, "Title: text" in UTF-8

private:
  void keep(const char* title, const std::string& text);
};

// Draws nothing; the commands only set its state.
class QuietProgress : public ProgressPanel {};

}  // namespace tarabuk::bench
