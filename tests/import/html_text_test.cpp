// The readable text of HTML mail bodies.
#include "import/html_text.h"

#include <gtest/gtest.h>

namespace tarabuk::test {
namespace {

TEST(HtmlToText, KeepsParagraphsAndBreaksAndDropsTheRest) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"<p>one\n  two</p><p>three</p>", "one two\n\nthree"},
      {"a<br>b<br/><br />c", "a\nb\n\nc"},
      {"<div>a</div><div>b</div><ul><li>x</li><li>y</li></ul>end", "a\nb\n\nx\ny\n\nend"},
      {"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>", "1 2\n3"},
      {"<head><title>T</title><style>p {color: red}</style></head><script>if (a<b) x();</script>text",
       "text"},
      {"<!-- <p>hidden</p> -->shown", "shown"},
      {"&amp;&lt;&gt;&quot;&#39;&#x10D;&scaron;&Zcaron;&nbsp;&euro;", "&<>\"'čšŽ €"},
      {"&unknown; &amp 5 &#; a < b", "&unknown; & 5 &#; a < b"},
      {"<a href=\"x>y\" title='>'>link</a>", "link"},
      {"<pre>  two\n    lines</pre>after", "  two\n    lines\nafter"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlToText(c.html), c.text) << c.html;
}

}  // namespace
}  // namespace tarabuk::test
