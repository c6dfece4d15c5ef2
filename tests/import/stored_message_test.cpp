// The body of a message as the Outlook Express store holds it.
#include "import/stored_message.h"

#include <gtest/gtest.h>

#include <string>

#include "util/cp1250.h"

namespace tarabuk {
namespace {

TEST(ExtractStoredMessageBody, DecodedAsTheMessageHeaderSays) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"base64 UTF-8 without the marked header lines: the header goes",
       "Received: x\r\nFrom: a\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\nxI1hdQ0Kc3ZldA0K\r\n",
       W("Čau\r\nsvet\r\n")},
      {"quoted-printable ISO-8859-2 after X-PMFLAGS",
       "Received: x\r\nContent-Type: text/plain;\r\n\tcharset=\"iso-8859-2\"\r\n"
       "Content-Transfer-Encoding: quoted-printable\r\nX-PMFLAGS: 1\r\n\r\n\r\n=AEilina=\r\n, =BEena\r\n",
       W("Žilina, žena\r\n")},
      {"parts without a preamble: the first one",
       "From: a\r\nContent-Type: multipart/alternative; boundary=\"000abc\"\r\n\r\n--000abc\r\n"
       "Content-Type: text/plain; charset=\"UTF-8\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
       "Tla=C4=8D\r\n\r\n--000abc\r\nContent-Type: text/html\r\n\r\n<b>x</b>\r\n--000abc--\r\n",
       W("Tlač\r\n")},
      {"a plain body in its declared set, cut as before",
       "Received: x\r\nContent-Type: text/plain; charset=iso-8859-2\r\nX-PMFLAGS: 1\r\n\r\n\xB5ubo\xB9\r\n",
       W("Ľuboš\r\n")},
      {"no MIME header: cut and upper-cased as before",
       "Received: x\r\nX-PMFLAGS: 1\r\n\r\nahoj =E1\r\n", "Ahoj =E1\r\n"},
      // A marked header line below the first empty line: the text there is
      // not this header's body, and the header's declaration is not used.
      {"a marked line in the body keeps the old cut",
       "Received: x\r\nContent-Transfer-Encoding: base64\r\n\r\nX-PMFLAGS: 1\r\n\r\nxI1h\r\n", "XI1h\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtractStoredMessageBody(c.in), c.out);
  }
}

}  // namespace
}  // namespace tarabuk
