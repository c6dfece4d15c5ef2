#include "cli/cli_messages.h"

#include <cstdio>

#include "util/cp1250.h"

namespace tarabuk {

void CliMessages::print(const char* title, const std::string& text) {
  std::string out = cp1250ToUtf8(text);
  for (auto& c : out)
    if (c == '\r') c = '\n';
  std::fprintf(stderr, "%s: %s\n", title, out.c_str());
}

bool CliMessages::question(const std::string& text) {
  print("Otázka", text);
  return true;
}
void CliMessages::information(const std::string& text) { print("Správa", text); }
void CliMessages::error(const std::string& text) {
  stopped_ = true;
  print("Chyba", text);
}
void CliMessages::warning(const std::string& text) {
  stopped_ = true;
  print("Pozor!", text);
}
void CliMessages::notice(const std::string& text) { print("Pozor!", text); }
void CliMessages::message(const std::string& text) { print("Tarabuk", text); }

}  // namespace tarabuk
