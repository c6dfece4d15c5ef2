#include "util/reply_blocks.h"

#include <gtest/gtest.h>

namespace tarabuk {
namespace {

TEST(CountReplyBlocks, CountsTheHeadersOfTheBlocks) {
  const std::string rule(70, '_');
  const std::string question = "Ako na to?\r\n";
  const std::string one = ReplyBlock("Eva", "eva@x.sk", "Takto.");
  const std::string drawn = "Podpis\r" + rule + "\rnie je hlavicka\r" + rule + "\r\r";
  const struct {
    const char* name;
    std::string text;
    int count;
  } cases[] = {
      {"question alone", question, 0},
      {"empty", "", 0},
      {"one reply", question + one, 1},
      {"three replies", question + one + ReplyBlock("Peter", "", "") + one, 3},
      {"rules a post drew itself", question + drawn, 0},
      {"a reply that draws rules", question + ReplyBlock("Eva", "e@x", drawn) + one, 2},
      {"a block at the very start", one, 1},
      {"a header cut off", question + "\r" + rule + "\rEva, e-mail:eva@x.sk\r" + rule, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CountReplyBlocks(c.text), c.count) << c.name;
}

}  // namespace
}  // namespace tarabuk
