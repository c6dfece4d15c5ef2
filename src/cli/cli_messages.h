#pragma once
// The message boxes and the progress panel of the command line: every box is
// printed to stderr as "Title: text", questions are answered Yes, progress is
// not shown.
#include "platform/progress_panel.h"
#include "platform/user_messages.h"

namespace tarabuk {

class CliMessages : public UserMessages {
public:
  bool question(const std::string& text) override;
  void information(const std::string& text) override;
  void error(const std::string& text) override;
  void warning(const std::string& text) override;
  void message(const std::string& text) override;
  // A notice of the table engine (damage found, a table only for reading):
  // printed as a warning, but the command goes on.
  void notice(const std::string& text);
  // An error box or a warning was shown: the command stopped early.
  bool stoppedEarly() const { return stopped_; }

private:
  void print(const char* title, const std::string& text);
  bool stopped_ = false;
};

class CliProgress : public ProgressPanel {};

}  // namespace tarabuk
