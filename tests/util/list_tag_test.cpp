// The list's tag in front of a subject.
#include "util/list_tag.h"

#include <gtest/gtest.h>

#include "util/cp1250.h"

namespace tarabuk::test {
namespace {

TEST(WithoutListTag, DropsTheTagAtTheFrontAndAfterReplyMarkers) {
  const std::vector<std::string> prefixes = {"Odp:", "AW:"};
  const struct {
    const char* subject;
    const char* expected;
  } cases[] = {
      {"[linux-sk] Tlač", "Tlač"},
      {"Re: [linux-sk] Tlač", "Re: Tlač"},
      {"RE:[linux-sk]Tlač", "RE:Tlač"},
      {"Odp: Re: [linux-sk] Re: Tlač", "Odp: Re: Re: Tlač"},
      {"  [linux-sk]   Tlač", "  Tlač"},
      {"Tlač [linux-sk]", "Tlač [linux-sk]"},
      {"Fwd: [linux-sk] Tlač", "Fwd: [linux-sk] Tlač"},
      {"[PATCH v2] fix", "[PATCH v2] fix"},
      {"[] x", "[] x"},
      {"[unclosed x", "[unclosed x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cp1250ToUtf8(WithoutListTag(W(c.subject), prefixes)), c.expected) << c.subject;
}

}  // namespace
}  // namespace tarabuk::test
