#pragma once
// How the core speaks to the user: the Slovak message boxes. The forms show
// real dialogs, the command line prints "Title: text", tests answer from a
// script and record what was shown. Texts are Windows-1250; "\r" breaks a
// line.
#include <string>

namespace tarabuk {

class UserMessages {
public:
  virtual ~UserMessages() = default;
  // "Otázka", Yes and No; true for Yes.
  virtual bool question(const std::string& text) = 0;
  // "Správa", OK.
  virtual void information(const std::string& text) = 0;
  // "Chyba", OK.
  virtual void error(const std::string& text) = 0;
  // "Pozor!", OK.
  virtual void warning(const std::string& text) = 0;
  // The platform's plain message box: the application's title, OK.
  virtual void message(const std::string& text) = 0;
};

}  // namespace tarabuk
