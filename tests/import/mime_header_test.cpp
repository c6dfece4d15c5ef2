#include "import/mime_header.h"

#include <gtest/gtest.h>

#include <string>

namespace tarabuk {
namespace {

TEST(MimeHeader, WhatTheHeaderLinesDeclare) {
  struct Case {
    std::string header;
    std::string charset;
    TransferEncoding encoding;
    bool multipart;
    std::string boundary;
  } cases[] = {
      {"Content-Type: text/plain; charset=iso-8859-2", "iso-8859-2", TransferEncoding::None, false, ""},
      {"content-type:text/plain;\r\n\tcharset=\"UTF-8\" (comment)\r\nX: y", "UTF-8", TransferEncoding::None,
       false, ""},
      {"Content-Type : text/plain; CHARSET = windows-1250 ; format=flowed", "windows-1250",
       TransferEncoding::None, false, ""},
      {"Content-Transfer-Encoding: Quoted-Printable", "", TransferEncoding::QuotedPrintable, false, ""},
      {"Content-Transfer-Encoding:\r\n base64", "", TransferEncoding::Base64, false, ""},
      {"Content-Transfer-Encoding: 8bit", "", TransferEncoding::Identity, false, ""},
      {"Content-Transfer-Encoding: 7BIT", "", TransferEncoding::Identity, false, ""},
      {"Content-Transfer-Encoding: x-uuencode", "", TransferEncoding::None, false, ""},
      {"Content-Type: Multipart/Mixed;\r boundary=\"----=_Next;Part\"", "", TransferEncoding::None, true,
       "----=_Next;Part"},
      {"Content-Type: text/plain; boundary=x", "", TransferEncoding::None, false, ""},
      // A continuation line belongs to the header above it only.
      {"Content-Type: text/plain\r\nSubject: a\r\n charset=utf-8", "", TransferEncoding::None, false, ""},
      // The later header of a name wins.
      {"Content-Type: text/plain; charset=a\nContent-Type: text/plain; charset=b", "b",
       TransferEncoding::None, false, ""},
      {"X-Content-Type: text/plain; charset=a", "", TransferEncoding::None, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    const BodyDeclaration d = ScanHeaderLines(c.header);
    EXPECT_EQ(d.charset, c.charset);
    EXPECT_EQ(d.encoding, c.encoding);
    EXPECT_EQ(d.multipart, c.multipart);
    EXPECT_EQ(d.boundary, c.boundary);
  }
}

TEST(MimeHeader, TheBlockEndsAtTheFirstEmptyLine) {
  const std::string text =
      "Content-Type: text/plain;\r\n charset=utf-8\r\n\r\nContent-Transfer-Encoding: base64\r\n";
  const HeaderBlock block = ReadHeaderBlock(text);
  EXPECT_EQ(block.declaration.charset, "utf-8");
  EXPECT_EQ(block.declaration.encoding, TransferEncoding::None);
  EXPECT_EQ(text.substr(block.bodyStart), "Content-Transfer-Encoding: base64\r\n");
  EXPECT_EQ(ReadHeaderBlock("a: b\rc: d").bodyStart, 9u);
  EXPECT_EQ(ReadHeaderBlock("a: b\n\nx").bodyStart, 6u);
}

}  // namespace
}  // namespace tarabuk
