// Reading one message with the MIME library: sender, subject, local day and
// text, in Windows-1250.
#include "import/mail_message.h"

#include <gtest/gtest.h>

#include <string>

#include "support/time_zone.h"
#include "util/cp1250.h"

namespace tarabuk::test {
namespace {

struct MessageCase {
  const char* name;
  std::string message;
  // Expected, in UTF-8.
  std::string sender, address, subject, text;
  MailMessage::TextSource source;
};

class MailMessageCases : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MailMessageCases, ReadsTheFields) {
  const auto& c = GetParam();
  // Read whole, and with the header read alone first: the fields are the
  // same either way, and so is the text when it is wanted.
  MailMessage head;
  const auto wanted = [&](const MailMessage& h) {
    head = h;
    return true;
  };
  for (const bool headerFirst : {false, true}) {
    SCOPED_TRACE(headerFirst ? "header first" : "whole");
    const MailMessage m = headerFirst ? ParseMailMessage(c.message, {}, wanted, true) : ParseMailMessage(c.message);
    EXPECT_EQ(cp1250ToUtf8(m.name), c.sender);
    EXPECT_EQ(cp1250ToUtf8(m.address), c.address);
    EXPECT_EQ(cp1250ToUtf8(m.subject), c.subject);
    EXPECT_EQ(cp1250ToUtf8(m.text), c.text);
    EXPECT_EQ(m.textSource, c.source);
    if (headerFirst) {
      EXPECT_EQ(head.name, m.name);
      EXPECT_EQ(head.subject, m.subject);
      EXPECT_EQ(head.day, m.day);
      EXPECT_EQ(head.messageId, m.messageId);
      EXPECT_EQ(head.deleted, m.deleted);
    }
  }
}

const std::string kHead = "Date: Mon, 4 Mar 2024 10:00:00 +0100\n";

// Every header the post reads, twice.
const std::string kTwiceEach =
    "From: First <a@b.sk>\nSubject: first\nDate: Mon, 4 Mar 2024 10:00:00 +0100\nMessage-ID: <1@b.sk>\n"
    "From: Second <c@d.sk>\nSubject: second\nDate: Tue, 5 Mar 2024 10:00:00 +0100\nMessage-ID: <2@b.sk>\n"
    "Content-Type: text/plain; charset=iso-8859-2\nContent-Transfer-Encoding: base64\n"
    "Content-Disposition: inline\nContent-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: 7bit\n"
    "Content-Disposition: attachment\n\nuWtvZGE=\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, MailMessageCases,
    ::testing::Values(
        MessageCase{"Base64Utf8",
                    kHead + "From: \"Novák, Ján\" <jan@novak.sk>\nSubject: =?UTF-8?B?VGxhxI0gZmFrdMO6cg==?=\n"
                            "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
                            "Content-Transfer-Encoding: base64\n\n"
                            "RG9icsO9IGRlxYgsCmFrbyB2eXRsYcSNacWlPwo=\n",
                    "Novák, Ján", "jan@novak.sk", "Tlač faktúr", "Dobrý deň,\r\nako vytlačiť?\r\n",
                    MailMessage::TextSource::Plain},
        MessageCase{"QuotedPrintableIso88592",
                    kHead + "From: =?ISO-8859-2?Q?Jo=BEo_=A9t=FAr?= <jozo@x.sk>\n"
                            "Subject: =?iso-8859-2?q?=B9koda_=BBava?=\nContent-Type: text/plain; charset=ISO-8859-2\n"
                            "Content-Transfer-Encoding: quoted-printable\n\n"
                            "=A9=B9=BB=B5=BE=E8 a dlh=FD riadok, ktor=FD =\nsa zalomil\n",
                    "Jožo Štúr", "jozo@x.sk", "škoda ťava", "Ššťľžč a dlhý riadok, ktorý sa zalomil\r\n", MailMessage::TextSource::Plain},
        MessageCase{"AlternativeTakesThePlainPart",
                    kHead + "From: a@b.sk\nSubject: alt\nContent-Type: multipart/alternative; boundary=\"b1\"\n\n"
                            "--b1\nContent-Type: text/html; charset=utf-8\n\n<p>html</p>\n"
                            "--b1\nContent-Type: text/plain; charset=utf-8\n\nplain\n--b1--\n",
                    "a@b.sk", "a@b.sk", "alt", "plain\r\n", MailMessage::TextSource::Plain},
        MessageCase{"OnlyHtml",
                    kHead + "From: a@b.sk\nSubject: h\nContent-Type: text/html; charset=windows-1250\n\n"
                            "<html><head><style>p{}</style></head><body><p>Dobr\xfd&nbsp;de&#328;,"
                            "</p><p>riadok<br>druh&yacute; &amp; &lt;tret\xed&gt;</p></body></html>\n",
                    "a@b.sk", "a@b.sk", "h", "Dobrý deň,\r\n\r\nriadok\r\ndruhý & <tretí>\r\n",
                    MailMessage::TextSource::Html},
        MessageCase{"AttachmentsAreLeftOut",
                    kHead + "From: a@b.sk\nSubject: att\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
                            "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=a.txt\n\n"
                            "attached text\n"
                            "--b\nContent-Type: text/html; charset=us-ascii\n\n<div>body</div>\n"
                            "--b\nContent-Type: application/pdf\nContent-Transfer-Encoding: base64\n\nJVBERi0=\n--b--\n",
                    "a@b.sk", "a@b.sk", "att", "body\r\n", MailMessage::TextSource::Html},
        // A message cut in its attachment (one far too long to keep) keeps
        // the text before it.
        MessageCase{"CutInAnAttachment",
                    kHead + "From: a@b.sk\nSubject: big\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
                            "--b\nContent-Type: text/plain; charset=utf-8\n\ntext\n"
                            "--b\nContent-Type: video/mp4\nContent-Disposition: attachment\n"
                            "Content-Transfer-Encoding: base64\n\nAAAAIGZ0eXBpc29tAAACAGlzb21pc28y\nAAAA",
                    "a@b.sk", "a@b.sk", "big", "text\r\n", MailMessage::TextSource::Plain},
        MessageCase{"NoTextPart",
                    kHead + "From: a@b.sk\nSubject: pdf\nContent-Type: application/pdf\n"
                            "Content-Transfer-Encoding: base64\n\nJVBERi0=\n",
                    "a@b.sk", "a@b.sk", "pdf", "", MailMessage::TextSource::None},
        // Mailing list archives hide addresses as "name at domain".
        MessageCase{"HiddenAddress",
                    kHead + "From: jan.novak at post.sk (=?utf-8?q?J=C3=A1n_Nov=C3=A1k?=)\nSubject: x\n\nx\n",
                    "Ján Novák", "jan.novak@post.sk", "x", "x\r\n", MailMessage::TextSource::Plain},
        // Unknown or missing charsets: UTF-8 when valid, else by the bytes.
        MessageCase{"UnknownCharsetUtf8Bytes",
                    kHead + "From: a@b.sk\nSubject: =?x-unknown?q?ab?=\nContent-Type: text/plain; charset=x-mystery\n\n"
                            "čaj\n",
                    "a@b.sk", "a@b.sk", "ab", "čaj\r\n", MailMessage::TextSource::Plain},
        MessageCase{"NoCharsetWindows1250Bytes",
                    kHead + "From: a@b.sk\nSubject: s\n\n\x9a\x9d\xbe and \r\nCR LF\r\n\n\n",
                    "a@b.sk", "a@b.sk", "s", "šťľ and \r\nCR LF\r\n", MailMessage::TextSource::Plain},
        // Raw 8-bit header text is read in the set the message declares for
        // its text; valid UTF-8 stays UTF-8.
        MessageCase{"RawHeadersInTheDeclaredSet",
                    kHead + "From: Ond\xf8" "ej \xa9\xbb" "astn\xfd <o@x.cz>\nSubject: \xab" "a\xbek\xfd probl\xe9m\n"
                            "Content-Type: text/plain; charset=iso-8859-2\n\n\xb9\n",
                    "Ondřej Šťastný", "o@x.cz", "Ťažký problém", "š\r\n", MailMessage::TextSource::Plain},
        MessageCase{"RawUtf8HeadersBesideADeclaredSet",
                    kHead + "From: \"\xc4\xbd" "ubo\xc5\xa1\" <l@x.sk>\nSubject: \xc5\xa0kola\n"
                            "Content-Type: text/plain; charset=iso-8859-2\n\nx\n",
                    "Ľuboš", "l@x.sk", "Škola", "x\r\n", MailMessage::TextSource::Plain},
        MessageCase{"NoCharsetIso88592Bytes", kHead + "From: a@b.sk\nSubject: s\n\n\xb9\xbb\xb5\n", "a@b.sk",
                    "a@b.sk", "s", "šťľ\r\n", MailMessage::TextSource::Plain},
        MessageCase{"LettersWindows1250Lacks",
                    kHead + "From: =?utf-8?q?=D0=98=D0=B2=D0=B0=D0=BD?= <i@x.ru>\nSubject: s\n"
                            "Content-Type: text/plain; charset=koi8-r\n\n\xf0\xd2\xc9\xd7\xc5\xd4 = 5\xe2\x82\n",
                    "????", "i@x.ru", "s", "?????? = 5??\r\n", MailMessage::TextSource::Plain},
        // Base64 words in a row of one charset are each decoded on their
        // own, also where one ends in padding, in part of a group of four,
        // or in the middle of a letter.
        MessageCase{"PaddedWordsInARow",
                    kHead + "From: =?UTF-8?B?SsOhbg==?= =?UTF-8?B?IE5vdsOhaw==?= <jan@x.sk>\n"
                            "Subject: =?UTF-8?B?TXlTdXJ2ZXk=?= =?utf-8?b?LmNvbQ==?=\n\nx\n",
                    "Ján Novák", "jan@x.sk", "MySurvey.com", "x\r\n", MailMessage::TextSource::Plain},
        MessageCase{"FoldedPaddedWords",
                    kHead + "From: \"=?ISO-8859-2?B?Sm++bw==?=\n =?iso-8859-2?B?IKl0+nI=?=\" <jozo@x.sk>\n"
                            "Subject: =?UTF-8?B?W2xpbnV4LXNrXSBMaW51eDogdmXEvmvDoSBkaXNrdXNpYSBvIHrDoWxvaG92YW4=?=\n"
                            " =?UTF-8?B?w60=?=\n\nx\n",
                    "Jožo Štúr", "jozo@x.sk", "[linux-sk] Linux: veľká diskusia o zálohovaní", "x\r\n",
                    MailMessage::TextSource::Plain},
        MessageCase{"LetterSplitBetweenWords",
                    kHead + "From: jan.novak at post.sk (=?UTF-8?B?SsOhbg==?= =?UTF-8?B?IE5vdsOhaw==?=)\n"
                            "Subject: =?UTF-8?B?VGxhxA==?= =?UTF-8?B?jSBmYWt0w7py?=\n"
                            " =?UTF-8?B?IGE?= =?UTF-8?B?IGI=?=\n\nx\n",
                    "Ján Novák", "jan.novak@post.sk", "Tlač faktúr a b", "x\r\n", MailMessage::TextSource::Plain},
        MessageCase{"PaddedWordsBesideRawTextInTheDeclaredSet",
                    kHead + "From: =?WINDOWS-1250?B?jWF2YQ==?= =?WINDOWS-1250?B?IG5hIHD6mnRp?= <t@x.sk>\n"
                            "Subject: \xa9kola =?UTF-8?B?SsOhbg==?= =?UTF-8?B?IE5vdsOhaw==?=\n"
                            "Content-Type: text/plain; charset=iso-8859-2\n\nx\n",
                    "Ťava na púšti", "t@x.sk", "Škola Ján Novák", "x\r\n", MailMessage::TextSource::Plain},
        // Words of two charsets, or of two encodings, join without the blank
        // between them; plain text between two words stays.
        MessageCase{"WordsOfTwoCharsetsInARow",
                    kHead + "From: =?UTF-8?B?SsOhbg==?= =?UTF-8?Q?_Nov=C3=A1k?= <jan@x.sk>\n"
                            "Subject: =?UTF-8?B?TXlTdXJ2ZXk=?= =?ISO-8859-2?Q?_=B9koda?=\n\nx\n",
                    "Ján Novák", "jan@x.sk", "MySurvey škoda", "x\r\n", MailMessage::TextSource::Plain},
        MessageCase{"WordsBesidePlainText",
                    kHead + "From: Jan =?UTF-8?B?Tm92w6Fr?= <jan@x.sk>\n"
                            "Subject: Re: =?UTF-8?B?VGxhxI0=?= a =?UTF-8?B?VGxhxI0=?= (2)\n\nx\n",
                    "Jan Novák", "jan@x.sk", "Re: Tlač a Tlač (2)", "x\r\n", MailMessage::TextSource::Plain},
        // The declared charset decides also for a body of ASCII bytes.
        MessageCase{"Utf7Body",
                    kHead + "From: a@b.sk\nSubject: s\nContent-Type: text/plain; charset=unicode-1-1-utf-7\n\n"
                            "Tla+AQ0- fakt+APo-r, 1 +- 1\n",
                    "a@b.sk", "a@b.sk", "s", "Tlač faktúr, 1 + 1\r\n", MailMessage::TextSource::Plain},
        MessageCase{"Iso2022JpBody",
                    kHead + "From: a@b.sk\nSubject: s\nContent-Type: text/plain; charset=ISO-2022-JP\n\n"
                            "\x1b$B$3$s$K$A$O\x1b(B, Tlac\n",
                    "a@b.sk", "a@b.sk", "s", "?????, Tlac\r\n", MailMessage::TextSource::Plain},
        // A Content-Type that names no type and subtype reads as plain text,
        // with the charset it gives.
        MessageCase{"TypeWithoutSubtype",
                    kHead + "From: a@b.sk\nSubject: s\nContent-Type: text; charset=iso-8859-2\n\n\xb9koda\n",
                    "a@b.sk", "a@b.sk", "s", "škoda\r\n", MailMessage::TextSource::Plain},
        MessageCase{"TypeWithoutSlash",
                    kHead + "From: a@b.sk\nSubject: s\nContent-Type: application-x-gzip\n\ntext\n", "a@b.sk",
                    "a@b.sk", "s", "text\r\n", MailMessage::TextSource::Plain},
        MessageCase{"EmptyType", kHead + "From: a@b.sk\nSubject: s\nContent-Type:\n\ntext\n", "a@b.sk", "a@b.sk",
                    "s", "text\r\n", MailMessage::TextSource::Plain},
        MessageCase{"GarbageTypesInParts",
                    kHead + "From: a@b.sk\nSubject: s\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
                            "--b\nContent-Type: ;;\"\nContent-Disposition: attachment\n\nattached\n"
                            "--b\nContent-Type: /plain; charset=utf-8\n\nte\xc5\xa5\n--b--\n",
                    "a@b.sk", "a@b.sk", "s", "teť\r\n", MailMessage::TextSource::Plain},
        MessageCase{"OctetStreamOnly",
                    kHead + "From: a@b.sk\nSubject: s\nContent-Type: application/octet-stream\n"
                            "Content-Transfer-Encoding: base64\n\nYWJj\n",
                    "a@b.sk", "a@b.sk", "s", "", MailMessage::TextSource::None},
        MessageCase{"FirstOfTwoHeaders", kTwiceEach, "First", "a@b.sk", "first", "škoda\r\n",
                    MailMessage::TextSource::Plain}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MailMessage, DayIsTheLocalDayOfTheSendersMoment) {
  const TimeZone zone(kBratislava);
  struct Case {
    const char* date;
    std::optional<Date> day;
  } cases[] = {
      {"Mon, 4 Mar 2024 23:30:00 -0500", Date::fromYmd(2024, 3, 5)},  // 05:30 in Bratislava
      {"Tue, 5 Mar 2024 00:30:00 +0200", Date::fromYmd(2024, 3, 4)},  // 23:30 the day before
      {"Sun, 30 Jun 2024 23:30:00 +0000", Date::fromYmd(2024, 7, 1)}, // summer time
      {"4 Mar 2024 10:00 GMT", Date::fromYmd(2024, 3, 4)},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string message = std::string("From: a@b.sk\nDate: ") + c.date + "\nSubject: x\n\nx\n";
    EXPECT_EQ(ParseMailMessage(message).day, c.day) << c.date;
  }
  EXPECT_FALSE(ParseMailMessage("From: a@b.sk\nSubject: x\n\nx\n").day);
}

TEST(MailMessage, DayAndMessageIdComeFromTheFirstHeaders) {
  const TimeZone zone(kBratislava);
  const MailMessage m = ParseMailMessage(kTwiceEach);
  EXPECT_EQ(m.day, Date::fromYmd(2024, 3, 4));
  EXPECT_EQ(m.messageId, "<1@b.sk>");
  // A first Date that reads as none is not replaced by a second.
  EXPECT_FALSE(ParseMailMessage("From: a@b.sk\nDate: yesterday\nDate: Tue, 5 Mar 2024 10:00:00 +0100\n\nx\n").day);
}

TEST(MailMessage, TextIsReadOnlyWhenWanted) {
  const std::string message = "From: a@b.sk\nDate: Mon, 4 Mar 2024 10:00:00 +0100\nSubject: s\n\ntext\n";
  std::string seen;
  const MailMessage m = ParseMailMessage(message, {}, [&](const MailMessage& head) {
    seen = head.subject + " " + head.address + (head.day ? " dated" : "");
    return false;
  });
  EXPECT_EQ(seen, "s a@b.sk dated");
  EXPECT_EQ(m.text, "");
  EXPECT_EQ(m.textSource, MailMessage::TextSource::None);
  EXPECT_EQ(ParseMailMessage(message, {}, [](const MailMessage&) { return true; }).text, "text\r\n");
  // With the header read alone first, a message whose text is not wanted
  // is not read further; one whose text is is read once more, whole.
  int asked = 0;
  const MailMessage skipped = ParseMailMessage(message, {}, [&](const MailMessage&) { return ++asked, false; }, true);
  EXPECT_EQ(skipped.text, "");
  EXPECT_EQ(skipped.subject, "s");
  EXPECT_EQ(ParseMailMessage(message, {}, [&](const MailMessage&) { return ++asked, true; }, true).text, "text\r\n");
  EXPECT_EQ(asked, 2);
}

TEST(MailMessage, SenderFallsBackToThePostmark) {
  EXPECT_EQ(PostmarkSender("From jan.novak at post.sk  Mon Mar  4 10:00:00 2024"), "jan.novak@post.sk");
  EXPECT_EQ(PostmarkSender("From eva@x.sk Mon Mar  4 10:00:00 2024"), "eva@x.sk");
  const MailMessage m = ParseMailMessage("Subject: no sender\n\nx\n", "eva@x.sk");
  EXPECT_EQ(m.address, "eva@x.sk");
  EXPECT_EQ(m.name, "eva@x.sk");
  const MailMessage n = ParseMailMessage("From: undisclosed\nSubject: x\n\nx\n", "eva@x.sk");
  EXPECT_EQ(n.address, "undisclosed");
}

}  // namespace
}  // namespace tarabuk::test
