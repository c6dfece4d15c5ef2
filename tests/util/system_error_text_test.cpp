#include "util/system_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "util/cp1250.h"

namespace tarabuk {
namespace {

TEST(SystemErrorText, ReasonsAtFilesAreSlovak) {
  struct Case {
    int err;
    const char* text;
  } cases[] = {
      {EACCES, "prístup bol odmietnutý"},
      {EPERM, "prístup bol odmietnutý"},
      {ENOENT, "súbor alebo priečinok neexistuje"},
      {ENOSPC, "na disku nie je dosť miesta"},
      {EROFS, "disk je len na čítanie"},
      {EAGAIN, "súbor je dočasne zamknutý iným programom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(cp1250ToUtf8(SystemErrorText(c.err)), c.text);
    EXPECT_EQ(cp1250ToUtf8(SystemErrorText(std::error_code(c.err, std::generic_category()))), c.text);
    EXPECT_EQ(cp1250ToUtf8(SystemErrorText(std::error_code(c.err, std::system_category()))), c.text);
  }
}

TEST(SystemErrorText, RareReasonKeepsItsNumberAndTheSystemWording) {
  const std::string text = cp1250ToUtf8(SystemErrorText(EPROTONOSUPPORT));
  EXPECT_EQ(text.rfind("systémová chyba " + std::to_string(EPROTONOSUPPORT) + " (", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("systémová chyba 93 ()").size());
}

}  // namespace
}  // namespace tarabuk
