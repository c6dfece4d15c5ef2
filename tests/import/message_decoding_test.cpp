#include "import/message_decoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "util/cp1250.h"

namespace tarabuk {
namespace {

const std::string kPreamble = "This is a multi-part message in MIME format.";

// A CR-separated body whose first part holds the given lines (each ending in
// CR), followed by an empty line, the next boundary and an HTML part.
std::string MultipartBody(const std::string& partLines,
                          const std::string& mark = "------=_NextPart_000_01") {
  return kPreamble + "\r\r" + mark + "\rContent-Type: text/plain; charset=iso-8859-2\r" +
         "Content-Transfer-Encoding: quoted-printable\r\r" + partLines + "\r" + mark +
         "\rContent-Type: text/html\r\r<p>x</p>\r\r" + mark + "--\r";
}

TEST(ExtractBody, PlainBodyGetsOnlyItsFirstLetterUpperCased) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {W("dobrý deň\r=E1 ?= zostáva\r"), W("Dobrý deň\r=E1 ?= zostáva\r")},
      {W("čau"), W("Čau")},
      {"1. bod", "1. bod"},
      {"", ""},
      // The sentences count only at the very start and as written.
      {"this is a multi-part message in MIME format.\r\r=E1",
       "This is a multi-part message in MIME format.\r\r=E1"},
      {" " + kPreamble + "\r\r=E1", " " + kPreamble + "\r\r=E1"},
      // The no-break space of the sentence is part of it: a plain blank is not.
      {W("Toto je zpráva ve formátu MIME obsahující několik částí.\r\r=E1"),
       W("Toto je zpráva ve formátu MIME obsahující několik částí.\r\r=E1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ExtractBody(c.in), c.out);
  }
}

TEST(ExtractBody, EveryPreambleSentenceMarksAMimeMessage) {
  // Windows-1250 bytes as mail programs write them.
  const std::string sentences[] = {
      "This is a multi-part message in MIME format.",
      "Toto je zpr\xE1" "va ve form\xE1" "tu MIME obsahuj\xED" "c\xED" " v\xED" "ce \xE8\xE1"
      "st\xED" ".",
      "Toto je zprava ve formatu MIME obsahujmcm vmce hastm.",
      "Toto je v\xED" "ced\xED" "ln\xE1" " zpr\xE1" "va form\xE1" "tu MIME.",
      "Toto je zpr\xE1" "va ve form\xE1" "tu MIME obsahuj\xED" "c\xED\xA0n\xEC" "kolik \xE8\xE1"
      "st\xED" ".",
      "Toto je zprava ve formatu MIME obsahujmcm nlkolik hastm.",
      "Toto je zpr\xE1" "va z v\xED" "ce \xE8\xE1" "st\xED" " ve form\xE1" "tu MIME.",
      "This message is in MIME format.",
  };
  for (const std::string& sentence : sentences) {
    SCOPED_TRACE(sentence);
    const std::string body = sentence +
                             "\r\r------=_NextPart_000_01\rContent-Type: text/plain\r\r"
                             "Ahoj=20svet\r\r------=_NextPart_000_01--\r";
    EXPECT_EQ(ExtractBody(body), "Ahoj svet\r");
  }
}

TEST(ExtractBody, QuotedPrintableHeaderLineMarksAMimeMessage) {
  // A single-part message with its headers, as the Outlook Express store
  // holds it: the headers go, the rest has no boundary and is kept whole.
  const std::string message =
      "From: x\r\nSubject: y\r\nContent-Type: text/plain; charset=\"iso-8859-2\"\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n\r\nDobr=FD de=F2\r\n";
  EXPECT_EQ(ExtractBody(message), W("\r\nDobrý deň\r\n"));
  // Letter case as written.
  const std::string lower = "a\rb\r\rcontent-transfer-encoding: quoted-printable\r=E1";
  EXPECT_EQ(ExtractBody(lower), "A\rb\r\rcontent-transfer-encoding: quoted-printable\r=E1");
}

TEST(ExtractBody, FirstPartOfACrSeparatedMultipartBody) {
  const std::string body = MultipartBody("Dobr=FD de=F2\rAhoj =\rsvet\r");
  EXPECT_EQ(ExtractBody(body), W("Dobrý deň\rAhoj\rsvet\r"));
}

TEST(ExtractBody, FirstPartOfACrLfBody) {
  // The Outlook Express form: every line ends in CR LF, the part's header has
  // a folded line, the text a soft line break. The stop before the part's
  // empty line leaves that line's CR LF in front of the text.
  const std::string body =
      kPreamble +
      "\r\n\r\n------=_NextPart_000_0007_01C2A1B2.12345670\r\n"
      "Content-Type: text/plain;\r\n\tcharset=\"windows-1250\"\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
      "Dobr=FD de=F2, =9Akoda=\r\n a=20\r\nkoniec\r\n\r\n"
      "------=_NextPart_000_0007_01C2A1B2.12345670\r\n"
      "Content-Type: text/html;\r\n\r\n<p>x</p>\r\n\r\n"
      "------=_NextPart_000_0007_01C2A1B2.12345670--\r\n";
  EXPECT_EQ(ExtractBody(body), W("\r\nDobrý deň, škoda a \r\nkoniec\r\n"));
}

TEST(ExtractBody, PartLines) {
  struct Case {
    const char* name;
    std::string lines;
    std::string out;
  } cases[] = {
      {"blank and soft break keep the line end", "Ahoj =\rsvet =20\rkoniec\r",
       "Ahoj\rsvet\rkoniec\r"},
      {"soft break alone joins the lines", "Ahoj=\rsvet\r", "Ahojsvet\r"},
      {"ISO-8859-2 letters", "=B9koda =A9tefan =BBava =B5ad =BEena =AEilina\r",
       "\x9Akoda \x8Atefan \x9D" "ava \xBE" "ad \xBE" "ena \xAE" "ilina\r"},
      {"Windows-1250 letters", "=9Akoda =8Atefan =9Dava =BEad =9Eena =8Eilina\r",
       W("škoda Štefan ťava ľad žena Žilina\r")},
      {"end marks of encoded words go", "Ak=FD?= de=F2?\r", W("Aký deň?\r")},
      {"first letter untouched", W("čau\r"), W("čau\r")},
      {"no empty line before the boundary", "a\rb", "a\rb"},
      {"empty lines of the part stay", "a\r\r\r", "a\r\r\r"},
      {"empty part", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtractBody(MultipartBody(c.lines)), c.out);
  }
}

TEST(ExtractBody, BoundaryMarks) {
  for (const std::string mark :
       {"------=_NextPart_000_01", "------ =_NextPart_000", "--=_abc", "------_=_NextPart_001"}) {
    SCOPED_TRACE(mark);
    EXPECT_EQ(ExtractBody(MultipartBody("text\r", mark)), "text\r");
  }
  // The marks are tried in their order, not by where they stand; a mark that
  // does not end the part is decoded with it ("=_" is no escape).
  EXPECT_EQ(ExtractBody(MultipartBody("one\r--=_inner\rtwo\r")), "one\r-- nner\rtwo\r");
  EXPECT_EQ(ExtractBody(MultipartBody("one\r------_=_NextPart_x\rtwo\r", "--=_a")),
            "one\r------_ extPart_x\rtwo\r");
}

TEST(ExtractBody, TextsWithoutAnEnd) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"no boundary after the part: the rest is the part",
       kPreamble + "\r\r------=_NextPart_1\rContent-Type: text/plain\r\rDobr=FD\rde=F2\r",
       W("Dobrý\rdeň\r")},
      {"no line end among the part's headers: the last line is kept",
       "This message is in MIME format.\r\rContent-Type: text/plain\rDobr=FD de=F2",
       W("Dobrý deň")},
      {"the sentence alone", kPreamble, kPreamble},
      {"one line after the sentence", kPreamble + "\rDobr=FD", W("Dobrý")},
      {"nothing after the sentence", kPreamble + "\r\r", ""},
      {"only the closing boundary left", kPreamble + "\r\rx\r------=_NextPart_1--", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtractBody(c.in), c.out);
  }
}

TEST(DecodeQuotedText, EndMarksQuotedPrintableAndLetterFixes) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"=B9=A9=BB=B5", W("šŠťľ")},
      {"\xB9\xA9\xBB\xB5", W("šŠťľ")},  // raw bytes as well as escapes
      {"=BE=AE", "\xBE\xAE"},            // ž and Ž of ISO-8859-2 are left alone
      {"a?=b?" "?==c", "abc"},
      {"Dobr=FD=\r\n de=F2", W("Dobrý deň")},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(DecodeQuotedText(c.in), c.out);
  }
}

TEST(DecodeHeaderText, EncodedWords) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"=?ISO-8859-2?Q?=B9koda?=", W("škoda")},
      {"=?windows-1250?Q?=9Akoda?=", W("škoda")},
      {"Re: =?ISO-8859-2?B?uWtvZGE=?=", W("Re: škoda")},
      {"=?ISO-8859-2?Q?P=E1n_Nov=E1k?= <pan@novak.sk>", W("Pán Novák <pan@novak.sk>")},
      {"=?windows-1250?B?z2FrdWplbQ==?=", W("Ďakujem")},
      // A word keeps the bytes of its own set: UTF-8 stays UTF-8.
      {"=?UTF-8?Q?=C5=A1?=", "\xC5\xA1"},
      {"=?utf-8?b?xb1sdMO9IGvDtMWI?=", "\xC5\xBDlt\xC3\xBD k\xC3\xB4\xC5\x88"},
      {"=?UTF-7?Q?+AWE-?=", "+AWE-"},
      // Words of two sets are both decoded into the first set of the list.
      {"=?windows-1250?Q?=9A?= =?ISO-8859-2?Q?=B9?=", W("š š")},
      // Only š and Š are repaired in headers; ť stays 0xBB, ž 0xBE.
      {"=?ISO-8859-2?Q?=BBava_=BEena?=", "\xBB" "ava \xBE" "ena"},
      // Once there is a word the fix-ups cover the text before it too.
      {"\xB9 =?ISO-8859-2?Q?a?=", "\x9A a"},
      // A decoded word that is itself a word of a later set is decoded again.
      {"=?ISO-8859-2?Q?=3D=3FUTF-8=3FQ=3F=3DC5=3DA1=3F=3D?=", "\xC5\xA1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(DecodeHeaderText(c.in), c.out);
  }
}

TEST(DecodeHeaderText, WhatStaysAsWritten) {
  const std::string cases[] = {
      "Otázka \xB9 bez kódovania",             // no "=?": not even the fix-ups
      "",
      "=?KOI8-R?Q?x?=",                        // no known set named: nothing decoded
      "=?ISO-8859-2?Q?=B9koda",                // no end
      "=?ISO-8859-2?",
      "Cena =? 5 EUR",
      "=?ISO-8859-2?Z?x?=",                    // unknown encoding letter
  };
  for (const std::string& in : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(DecodeHeaderText(in), in);
  }
  EXPECT_EQ(DecodeHeaderText("=?X-MAC?Q?x?= =?ISO-8859-2?Q?=B9?="), W("=?X-MAC?Q?x?= š"));
}

TEST(MessageDecoding, RandomInputNeverFails) {
  std::mt19937 rng(3);
  const std::string pieces[] = {"\r", "\n", "\r\n", "=", "?", "=?", "?=", "=B9", " =",
                                "------=_NextPart_", "--=_", "ISO-8859-2", "UTF-8", "Q",
                                "B", "Content-Transfer-Encoding: quoted-printable",
                                kPreamble, "x"};
  for (int round = 0; round < 3000; ++round) {
    std::string in;
    const int n = static_cast<int>(rng() % 30);
    for (int k = 0; k < n; ++k) {
      if (rng() % 4 == 0) {
        in += static_cast<char>(rng() % 256);
      } else {
        in += pieces[rng() % std::size(pieces)];
      }
    }
    SCOPED_TRACE(in);
    ExtractBody(in);
    DecodeQuotedText(in);
    const std::string header = DecodeHeaderText(in);
    if (in.find("=?") == std::string::npos) {
      EXPECT_EQ(header, in);
    }
  }
}

}  // namespace
}  // namespace tarabuk
