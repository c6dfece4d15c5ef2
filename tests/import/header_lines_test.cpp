// The header lines alone give what the full reading gives, or nothing: the
// mbox import takes only a "stored" verdict from them.
#include "import/header_lines.h"

#include <gtest/gtest.h>

#include "import/mail_message.h"
#include "import/mbox_import.h"
#include "support/time_zone.h"
#include "util/cp1250.h"
#include "util/date.h"

namespace tarabuk::test {
namespace {

TEST(PostOfHeaderLines, GivesWhatTheFullReadingGivesOrNothing) {
  TimeZone zone{kBratislava};
  SetShortDateFormat(DateFormat("d.M.yyyy"));
  const std::vector<std::string> prefixes = {"Odp:"};
  const std::string date = "Date: Mon, 4 Mar 2024 10:00:00 +0100\n";
  const struct {
    const char* why;
    std::string header;
    bool told;
  } cases[] = {
      {"plain name", "From: Jan Novak <jan@x.sk>\nSubject: [linux-sk] Re: Tlac\n" + date, true},
      {"quoted name, folded subject", "From: \"Novak, Jan\" <jan@x.sk>\nSubject: Odp: dlhy\n predmet\n" + date, true},
      {"encoded name and subject",
       "From: =?utf-8?q?J=C3=A1n_Nov=C3=A1k?= <jan@x.sk>\nSubject: =?iso-8859-2?q?Tla=E8?=\n" + date, true},
      {"raw UTF-8", "From: Ján Novák <jan@x.sk>\nSubject: Tlač faktúr\n" + date +
                        "Content-Type: text/plain; charset=utf-8\n",
       true},
      {"address alone", "From: jan@x.sk\nSubject: x\nMessage-ID: <1@x.sk>\n" + date, true},
      {"lower-case names of headers", "from: Jan <jan@x.sk>\nsubject: x\ndate: Mon, 4 Mar 2024 10:00:00 +0100\n", true},
      {"raw 8-bit in another declared set",
       "From: J\xE1n <jan@x.sk>\nSubject: x\n" + date + "Content-Type: text/plain; charset=iso-8859-2\n", false},
      {"raw UTF-8 beside another declared set",
       "From: Ján <jan@x.sk>\nSubject: x\n" + date + "Content-Type: text/plain; charset=iso-8859-2\n", false},
      {"hidden address", "From: jan at x.sk (Jan)\nSubject: x\n" + date, false},
      {"no date", "From: Jan <jan@x.sk>\nSubject: x\n", false},
      {"a date that does not read", "From: Jan <jan@x.sk>\nSubject: x\nDate: yesterday\n", false},
      {"no sender", "Subject: x\n" + date, false},
      {"a mail program's status", "From: Jan <jan@x.sk>\nSubject: x\n" + date + "X-Mozilla-Status: 0009\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string message = c.header + "\nbody\n";
    const auto quick = PostOfHeaderLines(message, prefixes);
    ASSERT_EQ(quick.has_value(), c.told);
    if (!quick) continue;
    const ImportedPost full = PostOfMessage(ParseMailMessage(message), prefixes);
    EXPECT_EQ(cp1250ToUtf8(quick->name), cp1250ToUtf8(full.name));
    EXPECT_EQ(cp1250ToUtf8(quick->subject), cp1250ToUtf8(full.subject));
    EXPECT_EQ(quick->earlierSubject, full.earlierSubject);
    EXPECT_EQ(quick->date, full.date);
    EXPECT_EQ(quick->messageId, full.messageId);
  }
}

}  // namespace
}  // namespace tarabuk::test
