// Importing text exports of mail into the unsorted table.
#include "import/text_import.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "store/post_fixture.h"
#include "settings/settings_model.h"
#include "support/recording_ui.h"
#include "util/cp1250.h"

namespace tarabuk::test {
namespace {

// The closing message of an import.
std::string counts(int stored, int duplicates, int withoutDate) {
  return "Správa: Uložené nové príspevky: " + std::to_string(stored) + "\rUž uložené príspevky (vynechané): " +
         std::to_string(duplicates) + "\rPríspevky bez čitateľného dátumu (vynechané): " + std::to_string(withoutDate);
}

class TextImportTest : public PostTablesTest {
protected:
  // Writes the lines (UTF-8) as a Windows-1250 file with the given line end.
  std::filesystem::path file(const std::string& name, const std::vector<std::string>& lines,
                             const std::string& end = "\r\n") {
    std::string bytes;
    for (const auto& l : lines) bytes += W(l) + end;
    const auto p = dir / name;
    WriteFileBytes(p, bytes);
    return p;
  }

  TextImportResult import(const std::vector<std::filesystem::path>& files) {
    settings.reload();
    TextImport t(*unsorted, settings, messages, progress, clock);
    t.host = &host;
    return t.run(files);
  }

  struct Stored {
    std::string od, replyTo, datum, vec, sprava;
    bool operator==(const Stored&) const = default;
  };
  std::vector<Stored> stored() {
    std::vector<Stored> out;
    unsorted->setFiltered(false);
    for (unsorted->first(); !unsorted->eof(); unsorted->next())
      out.push_back({cp1250ToUtf8(unsorted->fieldText("OD")), cp1250ToUtf8(unsorted->fieldText("REPLY_TO")),
                     unsorted->fieldDateText("DATUM"), cp1250ToUtf8(unsorted->fieldText("VEC")),
                     cp1250ToUtf8(unsorted->fieldText("SPRAVA"))});
    return out;
  }

  SettingsModel settings{dir / "Tarabuk.ini", dir.path()};
  RecordingMessages messages;
  RecordingProgress progress;
  FixedClock clock{LocalDateTime{2003, 2, 1, 10, 0, 0, 0}};
  RecordingHost host;  // the Outlook check and the questions view after each import
};

const std::vector<std::string> kTwoPosts = {
    "X-POP3-Rcpt: zoznam@lists.sk",
    "Return-Path: <jan@novak.sk>",
    "Date: Mon, 12 Jan 2003 10:20:30 +0100",
    "From: \"Ján Novák\" <jan@novak.sk>",
    "Subject: Tlač faktúr",
    "",
    "dobrý deň,   ",
    "ako vytlačiť faktúru?",
    "> Received: yesterday",
    "-- End --",
    "===============================================================================",
    "Received: from mail.lists.sk by pop",
    "X-Mailer: Mail 1.0",
    "Date: Tue, 13 Jan 2003 08:00:00 +0100",
    "From: eva@x.sk",
    "Subject: Re: Tlač faktúr",
    "",
    "Skús Ctrl+P.",
    "---------- End of message ----------",
};

TEST_F(TextImportTest, StoresEachPostOnceWithItsFields) {
  const auto f = file("export.txt", kTwoPosts);
  auto r = import({f});
  EXPECT_EQ(r.stored, 2);
  EXPECT_EQ(messages.shown, std::vector<std::string>{counts(2, 0, 0)});
  const std::vector<Stored> expected = {
      {"Ján Novák", "jan@novak.sk", "12.1.2003", "Tlač faktúr", "Dobrý deň,\rako vytlačiť faktúru?\r"},
      {"eva@x.sk", "eva@x.sk", "13.1.2003", "RE: Tlač faktúr", "Skús Ctrl+P.\r"},
  };
  EXPECT_EQ(stored(), expected);
  unsorted->first();
  EXPECT_EQ(unsorted->fieldNumber("EVCIS"), 1);
  // A second import finds every post already stored.
  r = import({f});
  EXPECT_EQ(r.stored, 0);
  EXPECT_EQ(r.duplicates, 2);
  // Importing again does not look like the first import.
  EXPECT_EQ(messages.shown.back(), counts(0, 2, 0));
  EXPECT_EQ(stored().size(), 2u);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"checkOutlookRunning", "showQuestions", "checkOutlookRunning", "showQuestions"}));
  EXPECT_FALSE(progress.inFront);
  EXPECT_FALSE(unsorted->filtered());
}

TEST_F(TextImportTest, DuplicateTestComparesSenderDayAndSubjectIgnoringCase) {
  auto post = [](const char* from, const char* date, const char* subject) {
    return std::vector<std::string>{"Received: x", std::string("Date: ") + date, std::string("From: ") + from,
                                    std::string("Subject: ") + subject, "", "text"};
  };
  std::vector<std::string> lines;
  for (const auto& p : {post("O'Brien <ob@x.ie>", "Mon, 12 Jan 2003 10:00", "Otázka"),
                        post("O'Brien <ob@x.ie>", "Tue, 13 Jan 2003 10:00", "Otázka"),    // another day
                        post("O'Brien <ob@x.ie>", "Mon, 12 Jan 2003 18:00", "OTÁZKA"),   // same post
                        post("Eva <eva@x.sk>", "Mon, 12 Jan 2003 10:00", "it's fine")})
    lines.insert(lines.end(), p.begin(), p.end());
  const auto r = import({file("dup.txt", lines)});
  EXPECT_EQ(r.stored, 3);
  EXPECT_EQ(r.duplicates, 1);
  const auto s = stored();
  EXPECT_EQ(s[0].od, "O\"Brien");
  EXPECT_EQ(s[2].vec, "it\"s fine");
  EXPECT_EQ(import({file("dup.txt", lines)}).duplicates, 4);
}

// The filter reads a subject or sender ending in "*" as a prefix; the
// duplicate test still compares them exactly.
// Control characters that encoded words carry become blanks: a CR or LF
// in a subject would reach the reply link as %0D%0A.
TEST_F(TextImportTest, ControlCharactersOfEncodedWordsBecomeBlanks) {
  const auto f = file("c.txt", {"Received: x", "Date: Mon, 12 Jan 2004 10:00", "From: =?utf-8?q?J=C3=A1n=0D=0ANov=C3=A1k?= <jan@x.sk>",
                                "Subject: =?utf-8?q?Tla=C4=8D=0D=0Afakt=C3=BAr=09=00x?=", "", "t"});
  EXPECT_EQ(import({f}).stored, 1);
  const auto posts = stored();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].od, "Ján  Novák");
  EXPECT_EQ(posts[0].vec, "Tlač  faktúr  x");
  EXPECT_EQ(import({f}).duplicates, 1);
}

TEST_F(TextImportTest, ASubjectEndingInAStarIsNoPrefixForTheDuplicateTest) {
  auto post = [](const char* from, const char* subject) {
    return std::vector<std::string>{"Received: x", "Date: Mon, 12 Jan 2003 10:00", std::string("From: ") + from,
                                    std::string("Subject: ") + subject, "", "text"};
  };
  std::vector<std::string> lines;
  for (const auto& p : {post("Eva <eva@x.sk>", "Pomoc* s tlačou"), post("Eva <eva@x.sk>", "Pomoc*"),
                        post("Ev* <ev@x.sk>", "Tlač"), post("Ev <ev@x.sk>", "Tlač")})
    lines.insert(lines.end(), p.begin(), p.end());
  EXPECT_EQ(import({file("stars.txt", lines)}).stored, 4);
  const auto again = import({file("stars.txt", lines)});
  EXPECT_EQ(again.stored, 0);
  EXPECT_EQ(again.duplicates, 4);
}

TEST_F(TextImportTest, SenderAndSubjectLines) {
  struct Case {
    const char* from;
    const char* subject;
    Stored expected;  // od, replyTo, -, vec
  };
  const std::vector<Case> cases = {
      {"From: \"Novák, Ján\" <jan@x.sk>", "Subject: Re: Otázka", {"Novák, Ján", "jan@x.sk", "", "RE: Otázka", ""}},
      {"From: Peter Malý <peter@x.sk>", "Subject:Re: x", {"Peter Malý", "peter@x.sk", "", "Subject:Re: x", ""}},
      {"From: peter@x.sk", "Subject: re:   Ahoj  ", {"peter@x.sk", "peter@x.sk", "", "RE: Ahoj", ""}},
      {"From: <anna@x.sk>", "Subject: ", {"anna@x.sk", "anna@x.sk", "", "", ""}},
      {"From: \"Bez konca <b@x.sk>", "Subject: dlhý predmet, ktorý má viac ako štyridsať znakov a ešte viac",
       {"Bez konca <b@x.sk>", "b@x.sk", "", "dlhý predmet, ktorý má viac ako štyridsa", ""}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto f = file("s" + std::to_string(n) + ".txt",
                        {"Received: x", "Date: Mon, 12 Jan 2003 10:00", c.from, c.subject, "", "t"});
    ASSERT_EQ(import({f}).stored, 1) << c.from;
    unsorted->setFiltered(false);
    unsorted->setFilterText("EVCIS=" + std::to_string(++n));
    unsorted->setFiltered(true);
    EXPECT_EQ(cp1250ToUtf8(unsorted->fieldText("OD")), std::string(c.expected.od).substr(0, 20)) << c.from;
    EXPECT_EQ(cp1250ToUtf8(unsorted->fieldText("REPLY_TO")), c.expected.replyTo) << c.from;
    EXPECT_EQ(cp1250ToUtf8(unsorted->fieldText("VEC")), c.expected.vec) << c.subject;
  }
}

TEST_F(TextImportTest, ReplyPrefixesOfTheSettingsAreCanonicalised) {
  WriteFileBytes(dir / "Tarabuk.ini", W("[Detekcia odpovede]\r\nPočet=1\r\n1=\"ODP:\"\r\n"));
  import({file("odp.txt", {"Received: x", "Date: Mon, 12 Jan 2003 10:00", "From: a@b.sk", "Subject: Odp: Ahoj", "",
                           "t"})});
  EXPECT_EQ(stored()[0].vec, "RE: Ahoj");
}

TEST_F(TextImportTest, FilesThatCannotBeReadStopTheCommand) {
  const auto good = file("good.txt", kTwoPosts);
  const auto wrong = file("wrong.txt", {"Return-Path: <a@b.sk>", "Date: Mon, 12 Jan 2003 10:00", "", "x"});
  std::filesystem::create_directory(dir / "folder.txt");
  const auto binary = dir / "binary.txt";
  std::string bytes(100000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7919 % 251);
  WriteFileBytes(binary, bytes);
  struct Case {
    std::vector<std::filesystem::path> files;
    std::string message;
    int stored;
  };
  // With several files, the wrong one is named.
  const auto wrongFile = [](const std::filesystem::path& f) {
    return "Chyba: Súbor nemá správny formát príspevkov konferencie!\r(" + f.string() + ")";
  };
  const std::vector<Case> cases = {
      {{wrong, good}, wrongFile(wrong), 0},
      {{binary, good}, wrongFile(binary), 0},
      {{wrong}, "Chyba: Súbor nemá správny formát príspevkov konferencie!", 0},
      {{dir / "missing.txt", good}, "Chyba: Súbor sa nepodarilo otvoriť!\r(" + (dir / "missing.txt").string() + ")", 0},
      {{dir / "folder.txt", good}, "Chyba: Súbor sa nepodarilo otvoriť!\r(" + (dir / "folder.txt").string() + ")", 0},
      {{good, wrong}, wrongFile(wrong), 2},
  };
  for (const auto& c : cases) {
    messages.shown.clear();
    const auto r = import(c.files);
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(messages.shown, (std::vector<std::string>{c.message, counts(r.stored, r.duplicates, 0)}));
    EXPECT_EQ(static_cast<int>(stored().size()), c.stored);
    EXPECT_FALSE(progress.inFront);
    EXPECT_TRUE(progress.readingPaneShown);
  }
}

TEST_F(TextImportTest, AFileEndingInsideAHeaderDropsThatPostAndTheNextFileIsRead) {
  const auto cut = file("cut.txt", {"Received: x", "Date: Mon, 12 Jan 2003 10:00", "From: a@b.sk", "Subject: prvý",
                                    "", "text", "Received: y", "Date: Tue, 13 Jan 2003 10:00", "From: c@d.sk",
                                    "Subject: druhý", ""});
  const auto next = file("next.txt", kTwoPosts);
  const auto r = import({cut, next});
  EXPECT_EQ(messages.shown, (std::vector<std::string>{"Chyba: Neočakávaný koniec súboru!", counts(3, 0, 0)}));
  EXPECT_EQ(r.stored, 3);
  EXPECT_EQ(stored()[0].vec, "prvý");
}

TEST_F(TextImportTest, PostsWithoutAReadableDateAreLeftOutAndCounted) {
  const auto f = file("nodate.txt", {"Received: x", "From: a@b.sk", "Subject: bez dátumu", "", "t",
                                     "Received: x", "Date: ", "From: a@b.sk", "Subject: prázdny", "", "t",
                                     "Received: x", "Date: Mon, 12 Jan 20003 10:00", "From: a@b.sk", "Subject: rok", "", "t",
                                     "Received: x", "Date: Mon, 12 Jan 2003 10:00", "From: a@b.sk", "Subject: dobrý", "", "t"});
  const auto r = import({f});
  EXPECT_EQ(r.stored, 1);
  EXPECT_EQ(r.withoutDate, 3);
  EXPECT_EQ(messages.shown, std::vector<std::string>{counts(1, 0, 3)});
}

TEST_F(TextImportTest, LineFeedsAloneEndLinesToo) {
  const auto r = import({file("lf.txt", kTwoPosts, "\n")});
  EXPECT_EQ(r.stored, 2);
  EXPECT_EQ(stored()[0].sprava, "Dobrý deň,\rako vytlačiť faktúru?\r");
}

// Every line moves the bar by its length and one for its line end, so a file
// of LF line ends fills it exactly and one of CR LF ends one short per line.
TEST_F(TextImportTest, TheBarAdvancesByEachLineAndOneForItsEnd) {
  const auto lf = file("lf.txt", kTwoPosts, "\n");
  import({lf});
  EXPECT_EQ(progress.item.position, FileSizeOf(lf));
  const auto crlf = file("crlf.txt", kTwoPosts);
  import({crlf});
  EXPECT_EQ(progress.item.position, FileSizeOf(crlf) - static_cast<int>(kTwoPosts.size()));
}

TEST_F(TextImportTest, ProgressShowsTheOverallBarOnlyForSeveralFiles) {
  const auto a = file("a.txt", kTwoPosts);
  import({a});
  EXPECT_FALSE(progress.overall.visible);
  EXPECT_TRUE(progress.item.visible);
  EXPECT_EQ(progress.item.maximum, FileSizeOf(a));
  EXPECT_EQ(progress.labelInset, 10);
  for (const auto& s : progress.repaints) {
    EXPECT_LE(s.item.position, s.item.maximum);
    EXPECT_LE(s.overall.position, 100);
  }
  EXPECT_EQ(progress.repaints[1].caption, "Načítavajú sa príspevky z a.txt, čakajte prosím...");
  progress.repaints.clear();
  const auto b = file("b.txt", {"Received: x", "Date: Mon, 12 Jan 2004 10:00", "From: a@b.sk", "Subject: iný", "", "t"});
  import({a, b});
  EXPECT_TRUE(progress.overall.visible);
  int lastOverall = 0;
  for (const auto& s : progress.repaints)
    if (s.part == ProgressPart::OverallBar) {
      EXPECT_GE(s.overall.position, lastOverall);
      lastOverall = s.overall.position;
    }
  EXPECT_GE(lastOverall, 50);
}

// A realistic export: Windows-1250 text, an ISO-8859-2 quoted-printable
// part of a multipart message, encoded-word names and subjects, the reply
// prefixes "Re:" and "Odp:", and one post twice.
TEST_F(TextImportTest, ARealisticSlovakExport) {
  WriteFileBytes(dir / "Tarabuk.ini", W("[Detekcia odpovede]\r\nPočet=1\r\n1=\"ODP:\"\r\n"));
  const auto export_ = std::filesystem::path(TARABUK_TEST_DATA) / "export_slovak.txt";
  const auto r = import({export_});
  EXPECT_EQ(r.stored, 4);
  EXPECT_EQ(r.duplicates, 1);
  EXPECT_EQ(messages.shown, std::vector<std::string>{counts(4, 1, 0)});
  const std::vector<Stored> expected = {
      {"Ján Novák", "jan.novak@post.sk", "13.1.2003", "Tlač faktúr z účtovníctva",
       "Dobrý deň,\rako vytlačiť faktúru na ihličkovej tlačiarni?\rĎakujem, Ján\r\r"},
      {"Peter Malý", "peter.maly@t-com.sk", "14.1.2003", "RE: Tlač faktúr z účtovníctva",
       "Skúste v ovládači zapnúť voľbu \"Draft\".\rPozdravujem,\rPeter\r"},
      {"Šaňa Černý", "cerny@seznam.cz", "15.1.2003", "RE: Tlač faktúr z účtovníctva",
       "Ahoj, mne to funguje bez problémov.\rĽuboš\r\r"},
      {"eva.kratka@gmail.com", "eva.kratka@gmail.com", "16.1.2003", "Linux: ovládač pre skener",
       "Máte niekto skúsenosť so SANE?\r\r"},
  };
  EXPECT_EQ(stored(), expected);
  EXPECT_EQ(import({export_}).duplicates, 5);
}

// Names, subjects and single-part bodies in the sets and encodings their
// headers declare; the header is read for the body although the export
// keeps it apart.
TEST_F(TextImportTest, HeaderWordsAndBodiesComeOutInWindows1250) {
  const auto f = file("charsets.txt", {
      "X-POP3-Rcpt: zoznam@lists.sk",
      "Date: Mon, 12 Jan 2003 10:20:30 +0100",
      "From: Boris =?ISO-8859-2?Q?=AEilin=E8an?= <boris@x.sk>",
      "Subject: =?UTF-8?Q?Wifi_na_chat?= =?UTF-8?Q?=C3=A1ch?=",
      "Content-Type: text/plain;",
      "\tcharset=\"iso-8859-2\"",
      "Content-Transfer-Encoding: quoted-printable",
      "",
      "sk=FAste v ovl=E1da=E8i zapn=FA=BB vo=B5bu=",
      " \"Draft\".",
      "Received: from mail.lists.sk by pop",
      "Date: Tue, 13 Jan 2003 08:00:00 +0100",
      "From: \"=?utf-8?B?S2Fyb2wgxaBpbWtv?=\" <karol@x.sk>",
      "Subject: Re: =?windows-1250?Q?Tla=E8?=",
      "MIME-Version: 1.0",
      "content-type: text/plain; charset=UTF-8",
      "Content-Transfer-Encoding: base64",
      "",
      "xI5ha3VqZW0gemEgcmFkdS4NCg==",
      "Received: from mail.lists.sk by pop",
      "Date: Wed, 14 Jan 2003 08:00:00 +0100",
      "From: eva@x.sk",
      "Subject: Bez hlavičiek",
      "",
      "ďakujem =E1",
  });
  const auto r = import({f});
  EXPECT_EQ(r.stored, 3);
  const std::vector<Stored> expected = {
      {"Boris Žilinčan", "boris@x.sk", "12.1.2003", "Wifi na chatách",
       "Skúste v ovládači zapnúť voľbu \"Draft\".\r"},
      {"Karol Šimko", "karol@x.sk", "13.1.2003", "RE: Tlač", "Ďakujem za radu.\r"},
      {"eva@x.sk", "eva@x.sk", "14.1.2003", "Bez hlavičiek", "Ďakujem =E1\r"},
  };
  EXPECT_EQ(stored(), expected);
}

TEST_F(TextImportTest, RawEightBitSendersAndSubjectsReadInTheSetTheirMessageDeclares) {
  // Names and subjects as old mail programs wrote them: 8-bit, without
  // encoded words, in the set that the Content-Type after them names.
  const std::string bytes =
      "X-POP3-Rcpt: zoznam@lists.sk\r\n"
      "Date: Mon, 12 Jan 2003 10:20:30 +0100\r\n"
      "From: \"Boris \xAEilin\xE8" "an\" <boris@x.sk>\r\n"
      "Subject: \xA9koda, \xBB" "ah\xE1 \xB5" "ad\r\n"
      "Content-Type: text/plain; charset=\"iso-8859-2\"\r\n"
      "\r\n"
      "text\r\n"
      "Received: from mail.lists.sk by pop\r\n"
      "Date: Tue, 13 Jan 2003 08:00:00 +0100\r\n"
      "From: \"Karol \x8Aimko\" <karol@x.sk>\r\n"
      "Subject: Re: \x8D" "ah\xE1 \xBE" "ad\r\n"
      "Content-Type: text/plain; charset=windows-1250\r\n"
      "\r\n"
      "text\r\n"
      "Received: from mail.lists.sk by pop\r\n"
      "Date: Wed, 14 Jan 2003 08:00:00 +0100\r\n"
      "From: \"Ond\xC5\x99" "ej\" <o@x.cz>\r\n"
      "Subject: Tla\xC4\x8D\r\n"
      "Content-Type: text/plain; charset=iso-8859-2\r\n"
      "\r\n"
      "text\r\n"
      "Received: from mail.lists.sk by pop\r\n"
      "Date: Thu, 15 Jan 2003 08:00:00 +0100\r\n"
      "From: \"Eva \x8A\x9D\" <eva@x.sk>\r\n"
      "Subject: Bez \x9A\r\n"
      "\r\n"
      "text\r\n";
  WriteFileBytes(dir / "raw.txt", bytes);
  const auto r = import({dir / "raw.txt"});
  EXPECT_EQ(r.stored, 4);
  const std::vector<Stored> all = stored();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].od, "Boris Žilinčan");
  EXPECT_EQ(all[0].vec, "Škoda, ťahá ľad");
  EXPECT_EQ(all[1].od, "Karol Šimko");   // Windows-1250 declared: as written
  EXPECT_EQ(all[1].vec, "RE: Ťahá ľad");
  EXPECT_EQ(all[2].od, "Ondřej");         // UTF-8, whatever the declaration
  EXPECT_EQ(all[2].vec, "Tlač");
  EXPECT_EQ(all[3].od, "Eva Šť");         // nothing declared: as written
  EXPECT_EQ(all[3].vec, "Bez š");
}

TEST(TextImportNames, DisplayFileNameAndFileSizeOf) {
  EXPECT_EQ(DisplayFileName("/home/eva/pošta/export.txt"), "export.txt");
  EXPECT_EQ(DisplayFileName("C:\\Mail\\Bez mena 1.txt"), "C:\\Mail\\Bez mena 1.txt");
  EXPECT_EQ(DisplayFileName("plain.txt"), "plain.txt");
  TempDir d;
  WriteFileBytes(d / "f.txt", "12345");
  EXPECT_EQ(FileSizeOf(d / "f.txt"), 5);
  EXPECT_EQ(FileSizeOf(d / "none.txt"), -1);
  EXPECT_EQ(FileSizeOf(d.path()), -1);
}

}  // namespace
}  // namespace tarabuk::test
