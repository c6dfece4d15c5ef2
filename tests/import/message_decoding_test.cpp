/*
 * Checks how raw mail text becomes readable Windows-1250 text. ExtractBody gets a body and, if
 * known, what the message's header declares; it looks for signs of MIME, picks the first text
 * part, undoes its transfer encoding and converts its character set. DecodeQuotedText does the
 * simpler repair without any declaration, and DecodeHeaderText handles encoded words and
 * unlabelled UTF-8 in header lines. Expected texts are mostly written in UTF-8 and passed through
 * W to be compared as Windows-1250, with byte escapes where the exact byte matters. The last test
 * feeds random mixtures of the same ingredients to all three functions.
 */
#include "import/message_decoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "util/cp1250.h"

namespace tarabuk {
namespace {

// Holds no line end, so each test adds the CR or CR LF form it needs.
const std::string kPreamble = "This is a multi-part message in MIME format.";

// A CR-separated body whose first part holds the given lines (each ending in
// CR), followed by an empty line, the next boundary and an HTML part. The
// first part declares no character set unless asked to.
std::string MultipartBody(const std::string& partLines,
                          const std::string& mark = "------=_NextPart_000_01",
                          const std::string& contentType = "text/plain",
                          const std::string& encoding = "quoted-printable") {
  // The mark is passed with its leading dashes, and the closing boundary is the same mark with
  // "--" behind it. The CR after partLines makes an empty line only if partLines itself ends in
  // CR; with "a\rb" it merely ends the last line.
  return kPreamble + "\r\r" + mark + "\rContent-Type: " + contentType + "\r" +
         "Content-Transfer-Encoding: " + encoding + "\r\r" + partLines + "\r" + mark +
         "\rContent-Type: text/html\r\r<p>x</p>\r\r" + mark + "--\r";
}

// Without a sign of MIME nothing is decoded, so "=E1" and "?=" stay as they are. A small first
// letter or a blank before the sentence is enough to make it ordinary text. The upper-casing knows
// Windows-1250 letters, as "čau" shows, and leaves a digit alone.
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

// The literals are broken up because a hex escape in C++ takes in every hex digit that follows:
// "\xED" directly before "c" would be read as one number too big for a char. Keep the breaks when
// adding a sentence.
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
    // The part declares no transfer encoding, yet "=20" is expected as a blank: after such a
    // sentence the part is read as quoted-printable unless it says otherwise.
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
  // The text after the header line is kept with the CR LF of the empty line in front of it. The
  // bytes FD and F2 are "ý" and "ň" in both ISO-8859-2 and Windows-1250.
  EXPECT_EQ(ExtractBody(message), W("\r\nDobrý deň\r\n"));
  // Letter case as written.
  const std::string lower = "a\rb\r\rcontent-transfer-encoding: quoted-printable\r=E1";
  // In small letters the header line does not count, so this goes the way of plain text: "a" is
  // upper-cased and "=E1" stays.
  EXPECT_EQ(ExtractBody(lower), "A\rb\r\rcontent-transfer-encoding: quoted-printable\r=E1");
}

TEST(ExtractBody, FirstPartOfACrSeparatedMultipartBody) {
  const std::string body = MultipartBody("Dobr=FD de=F2\rAhoj =\rsvet\r", "------=_NextPart_000_01",
                                         "text/plain; charset=iso-8859-2");
  // The blank before the soft line break changes its effect: "Ahoj =" keeps the line end and loses
  // the blank, where "Ahoj=" would have been joined with "svet".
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
  // Here the soft break follows a letter directly, so "=9Akoda=" and " a" become one line, and the
  // encoded blank "=20" survives at the end of it.
  EXPECT_EQ(ExtractBody(body), W("\r\nDobrý deň, škoda a \r\nkoniec\r\n"));
}

// These parts name no character set, so the bytes are taken as Windows-1250 except for four of
// ISO-8859-2: B9, A9, BB and B5 become 9A, 8A, 9D and BE. BE and AE are not changed, since BE is a
// proper letter in Windows-1250, as in "=BEad". Unlike a plain body, a part keeps its small first
// letter.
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
    // One CR before the boundary belongs to the separator: three CRs after "a" go in, the builder
    // adds a fourth, and three come out.
    EXPECT_EQ(ExtractBody(MultipartBody(c.lines)), c.out);
  }
}

// Where a mark inside the part does not end it, the decoder still meets its "=_". Those two
// characters and the one after them become a single blank, so "--=_inner" turns into "-- nner".
TEST(ExtractBody, BoundaryMarks) {
  for (const std::string mark :
       {"------=_NextPart_000_01", "------ =_NextPart_000", "--=_abc", "------_=_NextPart_001"}) {
    SCOPED_TRACE(mark);
    EXPECT_EQ(ExtractBody(MultipartBody("text\r", mark)), "text\r");
  }
  // The marks are tried in their order, not by where they stand; a mark that
  // does not end the part is decoded with it ("=_" is no escape).
  EXPECT_EQ(ExtractBody(MultipartBody("one\r--=_inner\rtwo\r")), "one\r-- nner\rtwo\r");
  // The inner mark stands first in the text, but "--=_a" is the one that ends the part; searching
  // for the earliest mark instead would cut the text after "one".
  EXPECT_EQ(ExtractBody(MultipartBody("one\r------_=_NextPart_x\rtwo\r", "--=_a")),
            "one\r------_ extPart_x\rtwo\r");
}

// Input cut short must still give whatever text there is. The sentence by itself is returned
// unchanged, but as soon as a line follows, the sentence goes and only the decoded rest remains,
// which may be empty.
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

// A boundary is what makes the declaration multi-part; with an empty one the body counts as a
// single part. The default encoding None means that nothing was declared, which differs from
// Identity, a declared encoding that leaves the bytes as they are.
BodyDeclaration Declared(std::string charset, TransferEncoding encoding = TransferEncoding::None,
                         std::string boundary = {}) {
  BodyDeclaration d;
  d.charset = std::move(charset);
  d.encoding = encoding;
  // Must come before the move below, which may leave the parameter empty.
  d.multipart = !boundary.empty();
  d.boundary = std::move(boundary);
  return d;
}

// What the part says comes first, then what the message says, and without either the four letter
// fix-ups apply to quoted-printable text. So "=AEilina" is "Žilina" once the message declares
// iso-8859-2, although the part names nothing. Undeclared 8-bit text gets no fix-ups: only its
// first letter changes, from E8 to C8, and B9 stays.
TEST(ExtractBody, CharacterSetsAndEncodingsTheMessageDeclares) {
  constexpr auto QP = TransferEncoding::QuotedPrintable;
  // The same base64 text is used with different surroundings: its line ends come out as CR in a
  // body of CR lines and as CR LF in a body of CR LF lines. Line ends between the base64 lines are
  // no part of the text, so "koniec" has none after it.
  constexpr auto B64 = TransferEncoding::Base64;
  struct Case {
    const char* name;
    std::string in;
    // An empty declaration leaves ExtractBody to find everything in the text itself. With Identity
    // declared, a quoted-printable header line quoted in the text must not start any decoding, as
    // it would in an undeclared body.
    BodyDeclaration message;
    std::string out;
  } cases[] = {
      // Single-part bodies, as the text export keeps them apart from their header.
      {"quoted-printable ISO-8859-2", "sk=FAste v ovl=E1da=E8i =AEilina =BBah=\rdruh=FD\r",
       Declared("iso-8859-2", QP), W("Skúste v ovládači Žilina ťahdruhý\r")},
      {"base64 UTF-8, line ends of the text", "xI1hdQ0Kc3ZldA0K\r", Declared("UTF-8", B64), W("Čau\rsvet\r")},
      {"base64 UTF-8 with a byte order mark", "77u/xb1sdMO9IGvDtMWI\rCmtvbmllYw==\r",
       Declared("utf-8", B64), W("Žltý kôň\rkoniec")},
      {"quoted-printable, no character set: the four fix-ups",
       "a=B9=A9=BB=B5 =BE\r", Declared("", QP), W("AšŠťľ ") + "\xBE\r"},
      {"quoted-printable, unknown character set: the four fix-ups", "=B9\r",
       Declared("x-no-such-set", QP), W("Š\r")},
      {"quoted-printable Windows-1250", "=9Akoda\r", Declared("windows-1250", QP), W("Škoda\r")},
      // Plain 8-bit bodies.
      {"undeclared: bytes kept", "\xE8" "au \xB9\r=E1\r", Declared(""), "\xC8" "au \xB9\r=E1\r"},
      {"US-ASCII counts as undeclared", "\xE8" "au\r", Declared("us-ascii"), "\xC8" "au\r"},
      {"ISO-8859-2 converted", "\xAEilina \xB5" "ad\r", Declared("ISO-8859-2"), W("Žilina ľad\r")},
      {"UTF-8 converted", "\xC5\xBD" "ena\r", Declared("UTF-8"), W("Žena\r")},
      {"8bit: a header line quoted in the text is text",
       "vidim\rContent-Transfer-Encoding: quoted-printable\r\rna =E1 konci\r",
       Declared("", TransferEncoding::Identity), "Vidim\rContent-Transfer-Encoding: quoted-printable\r\rna =E1 konci\r"},
      // Multi-part messages.
      {"first part in UTF-8",
       MultipartBody("Tla=C4=8D =C5=BDilina=\r =C5=A5ava\r", "------=_NextPart_000_01",
                     "text/plain; charset=\"UTF-8\""),
       {}, W("Tlač Žilina ťava\r")},
      {"first part base64",
       kPreamble + "\r\r------=_NextPart_000_01\rContent-Type: text/plain; charset=utf-8\r"
                   "Content-Transfer-Encoding: base64\r\rxI1hdQ0Kc3ZldA0K\r\r------=_NextPart_000_01--\r",
       {}, W("čau\rsvet\r")},
      {"the message's character set when the part names none",
       MultipartBody("=AEilina\r"), Declared("iso-8859-2", TransferEncoding::None, "x"), W("Žilina\r")},
      {"no preamble: the declared boundary",
       "--000abc\rContent-Type: text/plain; charset=\"UTF-8\"\rContent-Transfer-Encoding: "
       "quoted-printable\r\rTla=C4=8D=\r faktur\r\r--000abc\rContent-Type: text/html\r\r<b>x</b>\r--000abc--\r",
       Declared("", TransferEncoding::None, "000abc"), W("Tlač faktur\r")},
      {"no preamble, base64 part in CR LF lines",
       "\r\n--b1\r\nContent-Type: text/plain;\r\n\tcharset=UTF-8\r\nContent-Transfer-Encoding: BASE64\r\n\r\n"
       "xI1hdQ0Kc3ZldA0K\r\n--b1--\r\n",
       Declared("", TransferEncoding::None, "b1"), W("čau\r\nsvet\r\n")},
      {"a preamble without an empty line and a boundary of another form",
       kPreamble + "\r--------------0405\rContent-Type: text/plain; charset=UTF-8; format=flowed\r"
                   "Content-Transfer-Encoding: 8bit\r\r\xC5\xA1" "koda\r\r--------------0405\r"
                   "Content-Type: text/html\r\r<p>x</p>\r--------------0405--\r",
       Declared("", TransferEncoding::None, "------------0405"), W("škoda\r")},
      {"a 7bit first part keeps its equals signs",
       MultipartBody("http://x.sk/?id=42&a=b\r=====\r", "------=_NextPart_000_01",
                     "text/plain; charset=\"us-ascii\"", "7bit"),
       {}, "http://x.sk/?id=42&a=b\r=====\r"},
      {"an 8bit first part in ISO-8859-2, converted only",
       MultipartBody("\xAEilina =E1\r", "------=_NextPart_000_01", "text/plain; charset=iso-8859-2", "8bit"),
       {}, W("Žilina =E1\r")},
      {"a first part made of parts",
       kPreamble + "\r\n\r\n------=_NextPart_000_0008\r\nContent-Type: multipart/alternative;\r\n"
                   "\tboundary=\"----=_NextPart_001_0009\"\r\n\r\n\r\n------=_NextPart_001_0009\r\n"
                   "Content-Type: text/plain;\r\n\tcharset=\"iso-8859-2\"\r\nContent-Transfer-Encoding: "
                   "quoted-printable\r\n\r\nDobr=FD de=F2, =BEena\r\n\r\n------=_NextPart_001_0009\r\n"
                   "Content-Type: text/html\r\n\r\n<p>x</p>\r\n\r\n------=_NextPart_001_0009--\r\n\r\n"
                   "------=_NextPart_000_0008\r\nContent-Type: application/octet-stream\r\n\r\nAAAA\r\n"
                   "------=_NextPart_000_0008--\r\n",
       {}, W("Dobrý deň, žena\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The 7bit case shows why the part's encoding must be obeyed: read as quoted-printable, the
    // "=42" in its address would turn into "B". In the nested case the first part is itself
    // multi-part, and the text comes from the first part inside it.
    EXPECT_EQ(ExtractBody(c.in, c.message), c.out);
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

// Inside a word the named set is applied in full, so "=BE" of ISO-8859-2 is "ž" here, while
// DecodeQuotedText leaves that byte alone. An underscore in a Q word stands for a blank.
TEST(DecodeHeaderText, EachWordFromItsOwnCharacterSet) {
  struct Case {
    std::string in;
    // Neighbouring words of one set have to be joined as bytes before they are converted: in the
    // split "š" each word holds one half of a two-byte UTF-8 letter, and neither half is a letter
    // alone. A letter without a place gives one "?" however many bytes it took, three in the case
    // with "=E6=97=A5".
    std::string out;  // UTF-8, compared as Windows-1250
  } cases[] = {
      {"=?ISO-8859-2?Q?=B9koda?=", "škoda"},
      {"Boris =?ISO-8859-2?Q?=AEilin=E8an?=", "Boris Žilinčan"},
      {"=?iso-8859-2?q?=A5ubo=B9_=ABahal_=AEilina_=B5ad_=BBava_=BEena?=", "Ľuboš Ťahal Žilina ľad ťava žena"},
      {"Karol =?ISO-8859-2?B?qWlta28=?=", "Karol Šimko"},
      {"=?UTF-8?Q?Tla=C4=8D?=", "Tlač"},
      {"=?utf-8?b?xb1sdMO9IGvDtMWI?=", "Žltý kôň"},
      {"Re: =?UTF-8?B?V2lmaSBuYSBjaGF0w6FjaA==?=", "Re: Wifi na chatách"},
      {"=?windows-1250?Q?=9Akoda_=8Eilina?=", "škoda Žilina"},
      {"=?windows-1250?B?z2FrdWplbQ==?=", "Ďakujem"},
      {"=?ISO-8859-1?Q?Caf=E9_M=FCller?=", "Café Müller"},
      {"=?UTF-7?Q?+AWE-?=", "š"},
      // No place in Windows-1250: one "?" for the character.
      {"=?UTF-8?Q?=E6=97=A5=C4=8D?=", "?č"},
      {"=?ISO-8859-1?Q?=E8?=", "?"},
      // Words in a row: the blank between them goes; a letter split between
      // two words of one set comes out whole.
      {"=?UTF-8?Q?Wifi_na_chat?= =?UTF-8?Q?=C3=A1ch?=", "Wifi na chatách"},
      {"=?UTF-8?B?xQ==?=\r\n =?UTF-8?B?oQ==?=", "š"},
      {"=?windows-1250?Q?=9A?= =?ISO-8859-2?Q?=B9?= x", "šš x"},
      // Text outside the words stays, 8-bit bytes included.
      {"Pán =?UTF-8?Q?=C5=A1?= <a@b.sk>", "Pán š <a@b.sk>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // The input goes through W as well, so letters outside the words are Windows-1250 bytes, as a
    // header line would hold them.
    EXPECT_EQ(DecodeHeaderText(W(c.in)), W(c.out));
  }
  // ą of ISO-8859-2 is 0xB9 in Windows-1250 and stays ą.
  EXPECT_EQ(DecodeHeaderText("=?ISO-8859-2?Q?=B1?="), "\xB9");
}

// A word that cannot be decoded is kept whole, marks included, so nothing of the header is lost.
// The lone byte B9 in the first string keeps it from being valid UTF-8; without it, the accented
// letters would be converted.
TEST(DecodeHeaderText, WhatStaysAsWritten) {
  const std::string cases[] = {
      "Otázka \xB9 bez kódovania",             // no "=?"
      "",
      "=?X-NO-SUCH-SET?Q?x?=",                 // unknown character set
      "=?ISO-8859-2?Q?=B9koda",                // no end
      "=?ISO-8859-2?",
      "Cena =? 5 EUR",
      "=?ISO-8859-2?Z?x?=",                    // unknown encoding letter
  };
  for (const std::string& in : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(DecodeHeaderText(in), in);
  }
  // A broken or unknown word keeps the blank after it; the good one is decoded.
  EXPECT_EQ(DecodeHeaderText("=?X-MAC?Q?x?= =?ISO-8859-2?Q?=B9?="), W("=?X-MAC?Q?x?= š"));
  // The set named by a word holds for that word only: B9 before it is not read as ISO-8859-2.
  EXPECT_EQ(DecodeHeaderText("\xB9 =?ISO-8859-2?Q?a?="), "\xB9 a");
}

// Being valid UTF-8 is not enough, because short Windows-1250 texts can be so by chance: "ÚŽ" is
// DA 8E, which in UTF-8 is an Arabic letter. Hence a text whose letters belong to another script
// stays as it is. Text around an encoded word is converted under the same test.
TEST(DecodeHeaderText, UnlabelledUtf8IsConvertedOtherBytesStay) {
  struct Case {
    std::string in;   // bytes as the header line holds them
    std::string out;  // Windows-1250
  } cases[] = {
      {"Tla\xC4\x8D" " fakt\xC3\xBA" "r", W("Tlač faktúr")},
      {"Ond\xC5\x99" "ej \xC5\xA0\xC5\xA5" "ov\xC3\xAD\xC4\x8D" "ek", W("Ondřej Šťovíček")},
      {"Re: chat\xC3\xA1" "ch =?ISO-8859-2?Q?=AEilina?=", W("Re: chatách Žilina")},
      {"Ahoj \xF0\x9F\x98\x80 \xC5\xA1", W("Ahoj ? š")},          // an emoji has no place
      {"\xE6\x97\xA5 x", "\xE6\x97\xA5 x"},                  // a letter of another script: not taken as UTF-8
      {W("ÚŽAS"), W("ÚŽAS")},                                  // Windows-1250 that happens to be UTF-8
      {W("Ján Novák, Ľubomír Šťastný"), W("Ján Novák, Ľubomír Šťastný")},  // Windows-1250 stays
      {"\xAEilin\xE8" "an \xA9imko", "\xAEilin\xE8" "an \xA9imko"},         // ISO-8859-2 stays
      {"Caf\xC3", "Caf\xC3"},                                          // cut short: not UTF-8
      {"\xC0\xAF \xED\xA0\x80", "\xC0\xAF \xED\xA0\x80"},      // overlong, surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(DecodeHeaderText(c.in), c.out);
  }
}

// The seed is fixed and the generator's sequence is laid down by the C++ standard, so each run
// makes the same inputs and a failure can be repeated.
TEST(MessageDecoding, RandomInputNeverFails) {
  std::mt19937 rng(3);
  // Fragments that mean something to the decoders, whole or broken off, since purely random bytes
  // would seldom form a boundary or an encoded word.
  const std::string pieces[] = {"\r", "\n", "\r\n", "=", "?", "=?", "?=", "=B9", " =",
                                "------=_NextPart_", "--=_", "ISO-8859-2", "UTF-8", "Q",
                                "B", "Content-Transfer-Encoding: quoted-printable",
                                kPreamble, "x", "Content-Type: multipart/mixed; boundary=\"-\"",
                                "\tboundary=", "charset=utf-8", "Content-Transfer-Encoding: base64",
                                "---", "xaE"};
  // The boundaries "=_" and "-" occur inside many of the pieces, so boundary lines turn up often
  // and in odd places.
  const BodyDeclaration declarations[] = {
      Declared("UTF-8", TransferEncoding::Base64), Declared("ISO-8859-2", TransferEncoding::QuotedPrintable),
      Declared("", TransferEncoding::None, "=_"), Declared("utf-7", TransferEncoding::None, "-")};
  for (int round = 0; round < 3000; ++round) {
    std::string in;
    // From 0 to 29 pieces, so the empty string is tried as well. About a quarter of them are
    // single random bytes, zero included.
    const int n = static_cast<int>(rng() % 30);
    for (int k = 0; k < n; ++k) {
      if (rng() % 4 == 0) {
        in += static_cast<char>(rng() % 256);
      } else {
        in += pieces[rng() % std::size(pieces)];
      }
    }
    SCOPED_TRACE(in);
    // The results are dropped on purpose: for bodies it is enough that each call returns, with no
    // declaration and with each of the four.
    ExtractBody(in);
    for (const BodyDeclaration& declared : declarations) ExtractBody(in, declared);
    DecodeQuotedText(in);
    const std::string header = DecodeHeaderText(in);
    // The one result that can be foretold: without "=?" there is no encoded word, and text that
    // IsUtf8Text rejects is not converted either, so the header must come back byte for byte.
    if (in.find("=?") == std::string::npos && !IsUtf8Text(in)) {
      EXPECT_EQ(header, in);
    }
  }
}

}  // namespace
}  // namespace tarabuk
