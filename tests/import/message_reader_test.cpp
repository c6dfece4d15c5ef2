// Mail kept one file per message (Maildir folders, .eml files) is read by
// the mbox import as mbox archives are.
#include "import/message_reader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "import/mbox_import.h"
#include "settings/settings_model.h"
#include "store/post_fixture.h"
#include "support/gzip_bytes.h"
#include "support/recording_ui.h"
#include "support/time_zone.h"
#include "util/cp1250.h"

namespace fs = std::filesystem;

namespace tarabuk::test {
namespace {

std::string message(const std::string& from, int day, const std::string& subject, const std::string& body,
                    const std::string& id, const std::string& end = "\r\n") {
  std::string m = "Return-Path: <list@lists.sk>\nFrom: " + from + "\nDate: " + std::to_string(day) +
                  " Mar 2024 10:00:00 +0100\nSubject: " + subject + "\nMessage-ID: " + id +
                  "\nContent-Type: text/plain; charset=utf-8\n\n" + body + "\n";
  std::string out;
  for (const char c : m) out += c == '\n' ? end : std::string(1, c);
  return out;
}

class MessageFilesTest : public PostTablesTest {
protected:
  MboxImportResult import(const std::vector<fs::path>& paths) {
    settings.reload();
    MboxImport m(*unsorted, settings, messages, progress, clock);
    return m.run(paths);
  }
  void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    WriteFileBytes(path, bytes);
  }
  std::vector<std::string> subjects() {
    std::vector<std::string> out;
    unsorted->setFiltered(false);
    for (unsorted->first(); !unsorted->eof(); unsorted->next())
      out.push_back(cp1250ToUtf8(unsorted->fieldText("VEC")) + " / " + unsorted->fieldDateText("DATUM"));
    return out;
  }

  TimeZone zone{kBratislava};
  SettingsModel settings{dir / "Tarabuk.ini", dir.path()};
  RecordingMessages messages;
  RecordingProgress progress;
  FixedClock clock{LocalDateTime{2024, 4, 1, 10, 0, 0, 0}};
};

TEST_F(MessageFilesTest, EveryKindOfPathIsToldByWhatItHolds) {
  const fs::path maildir = dir / "Mail" / "linux-sk";
  write(maildir / "cur" / "1709542800.M1P1.host:2,S", message("jan@x.sk", 4, "a", "x", "<a@x>"));
  fs::create_directories(maildir / "new");
  write(dir / "eml" / "one.EML", message("jan@x.sk", 4, "a", "x", "<a@x>"));
  write(dir / "eml" / "notes.txt", "not mail");
  write(dir / "Inbox", "From jan@x.sk Mon Mar  4 10:00:00 2024\n" + message("jan@x.sk", 4, "a", "x", "<a@x>", "\n"));
  write(dir / "archive.gz", GzipBytes("From x Mon Mar  4 10:00:00 2024\n"));
  write(dir / "saved-message", message("jan@x.sk", 4, "a", "x", "<a@x>"));
  write(dir / "bom-message", "\xEF\xBB\xBF" + message("jan@x.sk", 4, "a", "x", "<a@x>"));
  write(dir / "readme", "Hello,\nthis is no mail.\n");
  fs::create_directories(dir / "empty");
  const struct {
    fs::path path;
    MailPathKind kind;
  } cases[] = {
      {maildir, MailPathKind::Maildir},
      {maildir / "cur", MailPathKind::MessageFolder},
      {dir / "eml", MailPathKind::MessageFolder},
      {dir / "eml" / "one.EML", MailPathKind::Message},
      {dir / "Inbox", MailPathKind::Mbox},
      {dir / "archive.gz", MailPathKind::Mbox},
      {dir / "saved-message", MailPathKind::Message},
      {dir / "bom-message", MailPathKind::Message},
      {dir / "readme", MailPathKind::Mbox},  // the mbox reader says it is none
      {dir / "empty", MailPathKind::Missing},
      {dir / "nothing-here", MailPathKind::Mbox},  // the mbox reader says it cannot be opened
  };
  for (const auto& c : cases) EXPECT_EQ(KindOfMailPath(c.path), c.kind) << c.path;
}

TEST_F(MessageFilesTest, AMaildirFolderIsReadInTheOrderItsMessagesCameAndOnce) {
  const fs::path maildir = dir / "Maildir";
  // new/ holds what no mail program has seen yet; cur/ the rest, with flags.
  write(maildir / "cur" / "1709542800.M1P1.host:2,S",
        message("=?utf-8?q?J=C3=A1n_Nov=C3=A1k?= <jan@x.sk>", 4, "[linux-sk] Tlač", "Dobrý deň", "<a@x>"));
  write(maildir / "new" / "1709629200.M2P1.host", message("eva@x.sk", 5, "Re: [linux-sk] Tlač", "Skús", "<b@x>"));
  write(maildir / "cur" / "1709715600.M3P1.host:2,ST", message("eva@x.sk", 6, "zmazané", "preč", "<c@x>"));
  write(maildir / "cur" / "1709802000.M4P1.host:2,", message("peter@x.sk", 7, "Re: Tlač", "Aj ja", "<d@x>", "\n"));
  write(maildir / "cur" / ".hidden", message("x@x.sk", 7, "skryté", "nie", "<e@x>"));
  fs::create_directories(maildir / "tmp");
  write(maildir / "tmp" / "1709900000.M5P1.host", message("x@x.sk", 8, "nedoručené", "nie", "<f@x>"));

  auto r = import({maildir});
  EXPECT_TRUE(r.completed);
  EXPECT_EQ(r.stored, 3);
  EXPECT_EQ(r.deleted, 1);
  EXPECT_EQ(subjects(), (std::vector<std::string>{"Tlač / 4.3.2024", "RE: Tlač / 5.3.2024", "RE: Tlač / 7.3.2024"}));
  unsorted->first();
  EXPECT_EQ(cp1250ToUtf8(unsorted->fieldText("OD")), "Ján Novák");
  EXPECT_EQ(cp1250ToUtf8(unsorted->fieldText("SPRAVA")), "Dobrý deň\r\n");

  // Again, as .eml files a mail program saved, and as an mbox archive.
  r = import({maildir});
  EXPECT_EQ(r.stored, 0);
  EXPECT_EQ(r.duplicates, 3);
  write(dir / "saved" / "Tlač.eml",
        message("=?utf-8?q?J=C3=A1n_Nov=C3=A1k?= <jan@x.sk>", 4, "[linux-sk] Tlač", "Dobrý deň", "<a@x>"));
  write(dir / "single.eml", message("peter@x.sk", 7, "Re: Tlač", "Aj ja", "<d@x>"));
  write(dir / "new.eml", message("zuzana@x.sk", 8, "Re: Tlač", "Ďakujem", "<g@x>"));
  r = import({dir / "saved", dir / "single.eml", dir / "new.eml"});
  EXPECT_EQ(r.stored, 1);
  EXPECT_EQ(r.duplicates, 2);
  EXPECT_EQ(messages.shown.back(),
            "Správa: Uložené nové príspevky: 1\rUž uložené príspevky (vynechané): 2\r"
            "Príspevky bez čitateľného dátumu (vynechané): 0");
}

TEST_F(MessageFilesTest, AFolderWithoutMessagesOrWithUnreadableOnesIsReported) {
  fs::create_directories(dir / "photos");
  write(dir / "photos" / "a.jpg", "\xFF\xD8");
  auto r = import({dir / "photos"});
  EXPECT_EQ(r.filesFailed, 1);
  ASSERT_GE(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[messages.shown.size() - 2],
            "Chyba: V priečinku nie sú žiadne správy: nie je to priečinok Maildir ani v ňom nie sú súbory .eml!\r(" +
                (dir / "photos").string() + ")");

  // A message file that cannot be read does not stop the others.
  const fs::path maildir = dir / "Maildir";
  write(maildir / "cur" / "1:2,S", message("jan@x.sk", 4, "prvá", "x", "<1@x>"));
  write(maildir / "cur" / "2:2,S", message("jan@x.sk", 4, "druhá", "y", "<2@x>"));
  write(maildir / "cur" / "3:2,S", message("jan@x.sk", 4, "tretia", "z", "<3@x>"));
  fs::create_directory(maildir / "cur" / "2b");  // a folder where a message should be
  if (::getuid() != 0) ::chmod((maildir / "cur" / "2:2,S").c_str(), 0);
  r = import({maildir});
  if (::getuid() != 0) {
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.filesFailed, 1);
    EXPECT_NE(messages.shown[messages.shown.size() - 2].find("Niektoré správy priečinka sa nepodarilo prečítať (1"),
              std::string::npos)
        << messages.shown[messages.shown.size() - 2];
  } else {
    EXPECT_EQ(r.stored, 3);
  }
}

}  // namespace
}  // namespace tarabuk::test
