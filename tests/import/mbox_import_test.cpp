// Importing mbox archives into the unsorted table.
#include "import/mbox_import.h"

#include <gtest/gtest.h>

#include "settings/settings_model.h"
#include "store/post_fixture.h"
#include "support/gzip_bytes.h"
#include "support/recording_ui.h"
#include "support/time_zone.h"
#include "util/cp1250.h"

namespace tarabuk::test {
namespace {

// The postmark is fixed at 4 March, so a stored date of 5.3.2024 has to come from the Date header.
// Lines in extraHeaders must bring their own line ends, because the newline added after them makes
// the empty line that closes the header. The body gets one line end but no empty line behind it;
// callers that join several messages into one file add that "\n" themselves.
std::string message(const std::string& from, const std::string& date, const std::string& subject,
                    const std::string& body, const std::string& extraHeaders = "") {
  return "From list@lists.sk Mon Mar  4 10:00:00 2024\nFrom: " + from + "\nDate: " + date + "\nSubject: " +
         subject + "\n" + extraHeaders + "\n" + body + "\n";
}

class MboxImportTest : public PostTablesTest {
protected:
  MboxImportResult import(const std::vector<std::filesystem::path>& files) {
    settings.reload();
    MboxImport m(*unsorted, settings, messages, progress, clock);
    m.host = &host;
    return m.run(files);
  }

  // A row in UTF-8, so that it can be compared with the literals of this file; the defaulted
  // equality lets a whole table be checked with one EXPECT_EQ.
  struct Stored {
    std::string od, replyTo, datum, vec, sprava;
    bool operator==(const Stored&) const = default;
  };
  // Reads the table in its own order, with the filter off so that no row is passed over. It leaves
  // the cursor behind the last row, so a test that wants a certain row must move there afterwards.
  std::vector<Stored> stored() {
    std::vector<Stored> out;
    unsorted->setFiltered(false);
    for (unsorted->first(); !unsorted->eof(); unsorted->next())
      out.push_back({cp1250ToUtf8(unsorted->fieldText("OD")), cp1250ToUtf8(unsorted->fieldText("REPLY_TO")),
                     unsorted->fieldDateText("DATUM"), cp1250ToUtf8(unsorted->fieldText("VEC")),
                     cp1250ToUtf8(unsorted->fieldText("SPRAVA"))});
    return out;
  }

  TimeZone zone{kBratislava};
  SettingsModel settings{dir / "Tarabuk.ini", dir.path()};
  RecordingMessages messages;
  RecordingProgress progress;
  FixedClock clock{LocalDateTime{2024, 4, 1, 10, 0, 0, 0}};
  RecordingHost host;  // the Outlook check and the questions view after each import
};

TEST_F(MboxImportTest, StoresPostsOnceAndRepliesMatchTheirQuestion) {
  // A month of a list's archive, compressed, and a mail program's folder.
  const std::string march =
      message("=?utf-8?q?J=C3=A1n_Nov=C3=A1k?= <jan@novak.sk>", "Mon, 4 Mar 2024 23:30:00 -0500",
              "[linux-sk] =?utf-8?q?Tla=C4=8D_fakt=C3=BAr?=", "Dobr=FD de=F2,\n>From now on", 
              "Content-Type: text/plain; charset=iso-8859-2\nContent-Transfer-Encoding: quoted-printable\n") +
      "\n" + message("eva at post.sk (Eva)", "Tue, 5 Mar 2024 08:00:00 +0100", "Re: [linux-sk] Tlač faktúr",
                     "Skús Ctrl+P.", "Content-Type: text/plain; charset=utf-8\n");
  const std::string folder = message("O'Brien <ob@x.ie>", "Wed, 6 Mar 2024 09:00:00 +0000", "it's fine", "ok");
  WriteFileBytes(dir / "2024-March.txt.gz", GzipBytes(march));
  WriteFileBytes(dir / "Inbox", folder);

  auto r = import({dir / "2024-March.txt.gz", dir / "Inbox"});
  EXPECT_EQ(r.stored, 3);
  EXPECT_TRUE(r.completed);
  const std::vector<Stored> expected = {
      {"Ján Novák", "jan@novak.sk", "5.3.2024", "Tlač faktúr", "Dobrý deň,\r\nFrom now on\r\n"},
      {"Eva", "eva@post.sk", "5.3.2024", "RE: Tlač faktúr", "Skús Ctrl+P.\r\n"},
      {"O\"Brien", "ob@x.ie", "6.3.2024", "it\"s fine", "ok\r\n"},
  };
  EXPECT_EQ(stored(), expected);
  unsorted->moveTo(2);
  EXPECT_EQ(unsorted->fieldNumber("EVCIS"), 3);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0],
            "Správa: Uložené nové príspevky: 3\rUž uložené príspevky (vynechané): 0\r"
            "Príspevky bez čitateľného dátumu (vynechané): 0");

  // Two files: the overall bar runs, the item bar goes by each file's bytes.
  EXPECT_TRUE(progress.repaints.back().overall.visible);
  EXPECT_EQ(progress.repaints.back().item.position, static_cast<int>(folder.size()));
  EXPECT_EQ(progress.repaints.back().item.maximum, static_cast<int>(folder.size()));
  EXPECT_FALSE(progress.inFront);
  EXPECT_FALSE(unsorted->filtered());

  // Again: everything is stored already.
  r = import({dir / "2024-March.txt.gz", dir / "Inbox"});
  EXPECT_EQ(r.stored, 0);
  EXPECT_EQ(r.duplicates, 3);
  EXPECT_EQ(stored().size(), 3u);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"checkOutlookRunning", "showQuestions", "checkOutlookRunning", "showQuestions"}));
}

TEST_F(MboxImportTest, APostTwiceInOneFileIsStoredOnce) {
  // Posts are stored in batches; the second copy (subject in capitals, as
  // the duplicate test ignores letter case) must still find the first.
  std::string file;
  // All 600 messages share sender, date and body, so only the subject tells them apart. Messages 0
  // and 100 differ in letter case alone, which leaves 599 to store.
  for (int i = 0; i < 600; ++i) {
    const std::string subject = i == 100 ? "TLAČ" : i == 0 ? "Tlač" : "post " + std::to_string(i);
    file += message("a@b.sk", "Mon, 4 Mar 2024 10:00:00 +0100", subject, "x") + "\n";
  }
  WriteFileBytes(dir / "twice.mbox", file);
  const auto r = import({dir / "twice.mbox"});
  EXPECT_EQ(r.stored, 599);
  EXPECT_EQ(r.duplicates, 1);
  EXPECT_EQ(stored().size(), 599u);
  EXPECT_EQ(stored()[0].vec, "Tlač");
  EXPECT_EQ(stored()[99].vec, "post 99");
  // Rows 0 to 99 hold messages 0 to 99; message 100 was left out, so the row after them is message
  // 101.
  EXPECT_EQ(stored()[100].vec, "post 101");
}

TEST_F(MboxImportTest, BadFilesAreToldAndLoseNothing) {
  std::string many;
  for (int i = 0; i < 4000; ++i)
    many += message("a@b.sk", "Mon, 4 Mar 2024 10:00:00 +0100", "post " + std::to_string(i),
                    std::string(300, static_cast<char>('a' + i % 26)) + std::to_string(i * 7919)) + "\n";
  std::string damaged = GzipBytes(many);
  damaged.resize(damaged.size() / 2);
  WriteFileBytes(dir / "damaged.gz", damaged);
  WriteFileBytes(dir / "notes.txt", "Dear diary,\nFrom today on\n");
  // A mail program's folder: a message without a date, one its program
  // deleted (kept until the folder is compacted), and a good one.
  WriteFileBytes(dir / "folder",
                 message("a@b.sk", "someday", "no date", "x") + "\n" +
                     message("a@b.sk", "Mon, 4 Mar 2024 10:00:00 +0100", "deleted", "z",
                             "X-Mozilla-Status: 0009\n") +
                     "\n" + message("a@b.sk", "Mon, 4 Mar 2024 10:00:00 +0100", "good", "y",
                                    "X-Mozilla-Status: 0001\n"));

  const auto r = import({dir / "damaged.gz", dir / "missing.mbox", dir / "notes.txt", dir / "folder"});
  EXPECT_FALSE(r.completed);
  EXPECT_EQ(r.filesFailed, 3);
  EXPECT_EQ(r.withoutDate, 1);
  EXPECT_EQ(r.deleted, 1);
  EXPECT_GT(r.stored, 1000);
  EXPECT_LT(r.stored, 4000);
  EXPECT_EQ(static_cast<int>(stored().size()), r.stored);
  EXPECT_EQ(stored().back().vec, "good");
  ASSERT_EQ(messages.shown.size(), 4u);
  EXPECT_EQ(messages.shown[0], "Chyba: Súbor je poškodený, nedá sa prečítať do konca!\r(" +
                                   (dir / "damaged.gz").string() + ")\rPríspevky pred poškodeným miestom sú uložené.");
  EXPECT_EQ(messages.shown[1], "Chyba: Súbor sa nepodarilo otvoriť!\r(" + (dir / "missing.mbox").string() + ")");
  EXPECT_EQ(messages.shown[2],
            "Chyba: Súbor nie je poštový archív vo formáte mbox!\r(" + (dir / "notes.txt").string() + ")");
  EXPECT_EQ(messages.shown[3], "Správa: Uložené nové príspevky: " + std::to_string(r.stored) +
                                   "\rUž uložené príspevky (vynechané): 0\r"
                                   "Príspevky bez čitateľného dátumu (vynechané): 1\r"
                                   "Príspevky zmazané v poštovom programe (vynechané): 1\r"
                                   "Súbory, ktoré sa nepodarilo prečítať celé: 3");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"checkOutlookRunning", "showQuestions"}));
}

// A "From " line that may begin a message the reader could not tell is
// said at the end, not merged in silence.
TEST_F(MboxImportTest, TheClosingMessageTellsTheFromLinesItCouldNotTell) {
  WriteFileBytes(dir / "Inbox", message("jan@x.sk", "Mon, 4 Mar 2024 10:00:00 +0100", "Tlač",
                                        "Ahoj,\n\nFrom what I know, it prints.\n"));
  const auto r = import({dir / "Inbox"});
  EXPECT_EQ(r.stored, 1);
  EXPECT_EQ(r.doubtfulPostmarks, 1);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_NE(messages.shown.back().find("\rRiadky „From“ bez dátumu ponechané v texte príspevkov (možno neoddelené "
                                       "príspevky): 1"),
            std::string::npos)
      << messages.shown.back();
}

// An archive read again is read header first once most of its messages
// were stored already; a new message among them keeps its whole text.
TEST_F(MboxImportTest, AnArchiveReadAgainStoresOnlyItsNewMessagesWholly) {
  std::string archive;
  for (int i = 1; i <= 40; ++i)
    archive += message("jan@x.sk", "Mon, 4 Mar 2024 10:00:00 +0100", "Téma " + std::to_string(i),
                       "Text " + std::to_string(i), "Message-ID: <" + std::to_string(i) + "@x.sk>\n") + "\n";
  WriteFileBytes(dir / "archive.mbox", archive);
  EXPECT_EQ(import({dir / "archive.mbox"}).stored, 40);
  archive += message("eva@x.sk", "Tue, 5 Mar 2024 10:00:00 +0100", "Nová", "Celý\ntext",
                     "Content-Type: text/plain; charset=utf-8\n");
  WriteFileBytes(dir / "archive.mbox", archive);
  const auto r = import({dir / "archive.mbox"});
  EXPECT_EQ(r.stored, 1);
  EXPECT_EQ(r.duplicates, 40);
  const auto posts = stored();
  ASSERT_EQ(posts.size(), 41u);
  EXPECT_EQ(posts.back().sprava, "Celý\r\ntext\r\n");
  EXPECT_EQ(posts.back().vec, "Nová");
}

}  // namespace
}  // namespace tarabuk::test
