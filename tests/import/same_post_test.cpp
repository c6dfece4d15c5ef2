// One message is one post, by whichever import it comes and however often;
// two messages are two posts, also when their sender, day and subject agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "discussions/discussion_ops.h"
#include "import/mbox_import.h"
#include "import/outlook_import.h"
#include "import/outlook_work.h"
#include "import/post_record.h"
#include "import/text_import.h"
#include "platform/registry_file.h"
#include "settings/settings_model.h"
#include "store/post_fixture.h"
#include "support/dbx_writer.h"
#include "support/gzip_bytes.h"
#include "support/recording_ui.h"
#include "support/time_zone.h"
#include "util/cp1250.h"
#include "util/fingerprint.h"

namespace tarabuk::test {
namespace {

// A message as the tests write it into a text export, an mbox archive or an
// Outlook Express store; all texts UTF-8.
struct Mail {
  std::string name, address;
  int day;  // of March 2024
  std::string subject, body;
  std::string messageId;  // "" for none
  std::string headers;    // further header lines, each ending in "\n"
  std::string inReplyTo;  // Outlook Express keeps it in the message's record too
};

const Mail kQuestion{"Jan Novak", "jan@novak.sk", 4, "[linux-sk] Tlač faktúr", "Dobrý deň,\nako vytlačiť faktúru?",
                     "<q1@novak.sk>"};
const Mail kFirstReply{"Eva Mala", "eva@post.sk", 5, "Re: [linux-sk] Tlač faktúr",
                       "Skús v ovládači voľbu Draft.", "<r1@post.sk>"};
const Mail kSecondReply{"Eva Mala", "eva@post.sk", 5, "Re: [linux-sk] Tlač faktúr",
                        "Ešte jedna vec: vypni duplex.", "<r2@post.sk>"};
const Mail kUntagged{"Peter Maly", "peter@maly.sk", 6, "Skener na Linuxe", "Ide vám SANE?", "<s1@maly.sk>"};

Mail withoutId(Mail m) {
  m.messageId.clear();
  return m;
}

std::string dateHeader(int day) {
  char text[64];
  std::snprintf(text, sizeof text, "Date: %s, %d Mar 2024 10:00:00 +0100",
                day % 7 == 4 ? "Mon" : day % 7 == 5 ? "Tue" : day % 7 == 6 ? "Wed" : "Thu", day);
  return text;
}

// A text export: Windows-1250 lines ending in CR LF.
std::string textExport(const std::vector<Mail>& mails) {
  std::string out;
  for (const Mail& m : mails) {
    std::string lines = "Received: from mail.sk by pop.zoznam.sk\n" + dateHeader(m.day) + "\nFrom: \"" + m.name +
                        "\" <" + m.address + ">\nSubject: " + m.subject + "\n";
    if (!m.messageId.empty()) lines += "Message-ID: " + m.messageId + "\n";
    lines += m.headers + "X-Mailer: Outlook Express 5\n\n" + m.body + "\n\n";
    for (const char c : lines) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return W(out);
}

// An mbox archive as a list server keeps it: UTF-8 bodies, encoded subjects.
std::string mbox(const std::vector<Mail>& mails) {
  std::string out;
  for (const Mail& m : mails) {
    out += "From " + m.address + " Mon Mar  4 10:00:00 2024\nFrom: " + m.name + " <" + m.address + ">\n" +
           dateHeader(m.day) + "\nSubject: " + m.subject + "\n";
    if (!m.messageId.empty()) out += "Message-ID: " + m.messageId + "\n";
    out += m.headers + "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n" + m.body + "\n\n";
  }
  return out;
}

// Noon UTC of a day of March 2024 as a file time.
std::uint64_t fileTime(int day) {
  const auto days = Date::fromYmd(2024, 3, day)->dayNumber() - Date::fromYmd(1601, 1, 1)->dayNumber();
  return (static_cast<std::uint64_t>(days) * 86400 + 12 * 3600) * 10000000ull;
}

std::vector<DbxMessage> store(const std::vector<Mail>& mails) {
  std::vector<DbxMessage> out;
  for (const Mail& m : mails) {
    DbxMessage d;
    d.senderName = W(m.name);
    d.senderAddress = m.address;
    d.subject = W(m.subject);
    d.receivedTime = fileTime(m.day);
    d.messageId = m.messageId;
    std::string body;
    for (const char c : m.body) body += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string headers;
    for (const char c : m.headers) headers += c == '\n' ? std::string("\r\n") : std::string(1, c);
    if (!m.inReplyTo.empty()) d.extra.push_back(DbxProperty::Text(0x0A, m.inReplyTo));
    d.text = W("Received: from mail.sk\r\n" + headers + "X-PMFLAGS: 34078848 0\r\n\r\n" + body + "\r\n");
    out.push_back(d);
  }
  return out;
}

class SamePostTest : public PostTablesTest {
protected:
  void SetUp() override {
    PostTablesTest::SetUp();
    std::filesystem::create_directory(outlookStore);
    registry.writeString("\\Software\\Microsoft\\Outlook Express", "Store Root", outlookStore.string());
    WriteFileBytes(dir / "Tarabuk.ini",
                   W("[Aplikácia]\r\nPracovať s Outlookom=1\r\n[Priečinky]\r\nPočet=1\r\n1=Debata\r\n"));
    settings.setOutlookStore(&outlook);
    settings.workWithOutlook = true;
    FolderIndexImage({{1, 0, "Debata", "Debata.dbx", {}, {}}}).save(outlookStore / "Folders.dbx");
  }

  void removeUnsortedTable() {
    for (const char* ext : {"dbf", "dbt", "mdx"}) std::filesystem::remove(dir / (std::string("nezaradene.") + ext));
  }
  void emptyTables() {
    closeAll();
    removeUnsortedTable();
    reopen();
  }

  // The posts stored and already stored of one import.
  struct Counts {
    int stored = 0, duplicates = 0;
    bool operator==(const Counts&) const = default;
  };

  Counts importText(const std::vector<Mail>& mails) {
    const auto file = dir / ("export" + std::to_string(++files) + ".txt");
    WriteFileBytes(file, textExport(mails));
    settings.reload();
    TextImport t(*unsorted, settings, messages, progress, clock);
    const auto r = t.run({file});
    return {r.stored, r.duplicates};
  }
  Counts importMboxFile(const std::filesystem::path& file) {
    settings.reload();
    MboxImport m(*unsorted, settings, messages, progress, clock);
    const auto r = m.run({file});
    return {r.stored, r.duplicates};
  }
  Counts importMbox(const std::vector<Mail>& mails, bool compressed = false) {
    lastArchive = dir / ("archive" + std::to_string(++files) + (compressed ? ".mbox.gz" : ".mbox"));
    WriteFileBytes(lastArchive, compressed ? GzipBytes(mbox(mails)) : mbox(mails));
    return importMboxFile(lastArchive);
  }
  Counts importOutlook(const std::vector<Mail>& mails) {
    MessageFileImage(store(mails)).save(outlookStore / "Debata.dbx");
    OutlookImport run(*unsorted, settings, outlook, messages, progress, clock);
    const auto r = run.run();
    return {r.stored, r.duplicates};
  }
  using Import = std::function<Counts(SamePostTest&, const std::vector<Mail>&)>;
  static Counts text(SamePostTest& t, const std::vector<Mail>& m) { return t.importText(m); }
  static Counts mboxFile(SamePostTest& t, const std::vector<Mail>& m) { return t.importMbox(m); }
  static Counts outlookStoreFile(SamePostTest& t, const std::vector<Mail>& m) { return t.importOutlook(m); }

  // Sender, day and subject of every stored post, in record order.
  std::vector<std::string> keys() {
    std::vector<std::string> out;
    unsorted->setFiltered(false);
    for (unsorted->first(); !unsorted->eof(); unsorted->next())
      out.push_back(cp1250ToUtf8(unsorted->fieldText("OD")) + " " + unsorted->fieldDateText("DATUM") + " " +
                    cp1250ToUtf8(unsorted->fieldText("VEC")));
    return out;
  }

  TimeZone zone{kBratislava};
  std::filesystem::path outlookStore = dir / "store";
  RegistryFile registry{dir / "Tarabuk.reg"};
  SettingsModel settings{dir / "Tarabuk.ini", dir.path()};
  RecordingMessages messages;
  RecordingProgress progress;
  OutlookWork outlook{registry, messages};
  FixedClock clock{LocalDateTime{2024, 4, 1, 10, 0, 0, 0}};
  int files = 0;
  std::filesystem::path lastArchive;
};

TEST_F(SamePostTest, TwoRepliesOfOneSenderOnOneDayToOneThreadAreBothStored) {
  const struct {
    const char* how;
    std::vector<std::pair<Import, std::vector<Mail>>> imports;
  } cases[] = {
      {"one text export", {{text, {kFirstReply, kSecondReply}}}},
      {"one text export, no Message-IDs", {{text, {withoutId(kFirstReply), withoutId(kSecondReply)}}}},
      {"two text exports", {{text, {kFirstReply}}, {text, {kSecondReply}}}},
      {"one mbox archive", {{mboxFile, {kFirstReply, kSecondReply}}}},
      {"one Outlook folder", {{outlookStoreFile, {withoutId(kFirstReply), withoutId(kSecondReply)}}}},
      {"a text export, then an mbox archive", {{text, {kFirstReply}}, {mboxFile, {kSecondReply}}}},
      {"an Outlook folder, then a text export", {{outlookStoreFile, {kFirstReply}}, {text, {withoutId(kSecondReply)}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    emptyTables();
    int stored = 0;
    for (const auto& [run, mails] : c.imports) stored += run(*this, mails).stored;
    EXPECT_EQ(stored, 2);
    EXPECT_EQ(keys(), std::vector<std::string>(2, "Eva Mala 5.3.2024 RE: Tlač faktúr"));
  }
}

TEST_F(SamePostTest, ReadingTheSameMessagesAgainAddsNothing) {
  const std::vector<Mail> march = {kQuestion, kFirstReply, kSecondReply, withoutId(kUntagged)};
  EXPECT_EQ(importText(march), (Counts{4, 0}));
  EXPECT_EQ(importText(march), (Counts{0, 4}));
  // A later export that overlaps this one.
  const Mail later{"Jan Novak", "jan@novak.sk", 7, "Re: [linux-sk] Tlač faktúr", "Ďakujem, ide to.", ""};
  EXPECT_EQ(importText({kSecondReply, withoutId(kUntagged), later}), (Counts{1, 2}));

  // An archive read twice, then its compressed copy; an Outlook folder twice.
  emptyTables();
  EXPECT_EQ(importMbox(march), (Counts{4, 0}));
  EXPECT_EQ(importMboxFile(lastArchive), (Counts{0, 4}));
  EXPECT_EQ(importMbox(march, true), (Counts{0, 4}));
  EXPECT_EQ(importOutlook(march), (Counts{0, 4}));
  EXPECT_EQ(importOutlook(march), (Counts{0, 4}));
  EXPECT_EQ(keys().size(), 4u);
}

TEST_F(SamePostTest, TheSameMessagesFromTwoImportsAreStoredOnce) {
  // Tagged and untagged subjects; with Message-IDs, and with only the text
  // to tell (the fingerprint ignores line ends, blanks and how each import
  // decodes letters).
  const std::vector<Mail> withIds = {kQuestion, kFirstReply, kSecondReply, kUntagged};
  std::vector<Mail> withoutIds;
  for (const Mail& m : withIds) withoutIds.push_back(withoutId(m));
  const struct {
    const char* how;
    Import first, second;
    const std::vector<Mail>& mails;
  } cases[] = {
      {"text export, then mbox archive", text, mboxFile, withIds},
      {"mbox archive, then text export", mboxFile, text, withIds},
      {"text export, then mbox archive, no Message-IDs", text, mboxFile, withoutIds},
      {"Outlook store, then a text export of it", outlookStoreFile, text, withIds},
      {"Outlook store, then a text export of it, no Message-IDs", outlookStoreFile, text, withoutIds},
      {"text export, then Outlook store", text, outlookStoreFile, withoutIds},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    emptyTables();
    EXPECT_EQ(c.first(*this, c.mails), (Counts{4, 0}));
    EXPECT_EQ(c.second(*this, c.mails), (Counts{0, 4}));
    EXPECT_EQ(keys(), (std::vector<std::string>{"Jan Novak 4.3.2024 Tlač faktúr", "Eva Mala 5.3.2024 RE: Tlač faktúr",
                                                "Eva Mala 5.3.2024 RE: Tlač faktúr",
                                                "Peter Maly 6.3.2024 Skener na Linuxe"}));
  }
}

TEST_F(SamePostTest, TheMessageIdTellsTheSameMessageWhoseTextDiffers) {
  // The list's archive adds its footer; the export writes the header
  // folded, in its own letter case.
  Mail archived = kFirstReply;
  archived.body += "\n-- \nlinux-sk mailing list\nhttps://lists.linux.sk/";
  EXPECT_EQ(importMbox({archived}), (Counts{1, 0}));
  std::string exported = textExport({withoutId(kFirstReply)});
  const std::string subjectEnd = W("Tlač faktúr\r\n");
  exported.insert(exported.find(subjectEnd) + subjectEnd.size(), "Message-Id:\r\n\t<r1@post.sk>\r\n");
  WriteFileBytes(dir / "folded.txt", exported);
  settings.reload();
  TextImport t(*unsorted, settings, messages, progress, clock);
  const auto r = t.run({dir / "folded.txt"});
  EXPECT_EQ(r.stored, 0);
  EXPECT_EQ(r.duplicates, 1);
}

// Each import keeps the posts a message answers as its In-Reply-To and
// References name them: nearest first, each once, the header names in any
// letter case and folded over lines.
TEST_F(SamePostTest, EveryImportKeepsThePostsAMessageAnswers) {
  Mail reply = kFirstReply;
  reply.headers = "in-reply-to: <r0@post.sk>\nREFERENCES: <q1@novak.sk>\n\t<x1@post.sk>\n <r0@post.sk>\n";
  Mail recorded = kSecondReply;  // Outlook Express's record alone names the post it answers
  recorded.inReplyTo = "<q1@novak.sk>";
  const std::string expected = MessageIdHash("r0@post.sk") + MessageIdHash("x1@post.sk") + MessageIdHash("q1@novak.sk");
  const struct {
    const char* how;
    Import run;
  } cases[] = {{"text export", text}, {"mbox archive", mboxFile}, {"Outlook folder", outlookStoreFile}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    emptyTables();
    c.run(*this, {kQuestion, reply});
    unsorted->setFiltered(false);
    unsorted->setIndexName("");
    unsorted->first();
    EXPECT_EQ(unsorted->fieldText(kAnsweredField), "");
    unsorted->next();
    EXPECT_EQ(unsorted->fieldText(kAnsweredField), expected);
  }
  emptyTables();
  importOutlook({recorded});
  unsorted->setFiltered(false);
  unsorted->first();
  EXPECT_EQ(unsorted->fieldText(kAnsweredField), MessageIdHash("q1@novak.sk"));
}

TEST_F(SamePostTest, AnAttachedPostIsStillToldApart) {
  EXPECT_EQ(importText({kFirstReply}), (Counts{1, 0}));
  unsorted->setFiltered(false);
  unsorted->first();
  MarkAttached(*unsorted, 1);
  EXPECT_EQ(importMbox({withoutId(kFirstReply)}), (Counts{0, 1}));
  EXPECT_EQ(importMbox({withoutId(kSecondReply)}), (Counts{1, 0}));
}

TEST_F(SamePostTest, TheClosingMessageCountsOnlyPostsThatWereStored) {
  importMbox({kFirstReply, kSecondReply, kSecondReply});
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back(),
            "Správa: Uložené nové príspevky: 2\rUž uložené príspevky (vynechané): 1\r"
            "Príspevky bez čitateľného dátumu (vynechané): 0");
}

// Tables of an earlier version: the six first fields only, subjects of the
// text and Outlook imports with the list's tag, one post per sender, day
// and subject.
class EarlierTablesTest : public SamePostTest {
protected:
  void SetUp() override {
    SamePostTest::SetUp();
    closeAll();
    removeUnsortedTable();
    TableDef old = UnsortedTableDef();
    old.fields.resize(6);
    TableCursor earlier(old);
    earlier.setFolder(dir.path());
    earlier.setTableName(kUnsortedTableName);
    earlier.createTable();
    earlier.open();
    for (const Mail& m : {kQuestion, kFirstReply, kUntagged}) {
      std::string vec = m.subject.starts_with("Re: ") ? "RE: " + m.subject.substr(4) : m.subject;
      add(earlier, {m.name, m.address, std::to_string(m.day) + ".3.2024", vec, m.body});
    }
  }
};

TEST_F(EarlierTablesTest, ReadingWhatTheyCameFromAgainAddsNothing) {
  // Given the added fields at the start-up, and still without them while
  // another program holds the table.
  for (const bool upgraded : {false, true}) {
    SCOPED_TRACE(upgraded ? "given the fields" : "without the fields");
    TableCursor other(UnsortedTableDef());
    if (!upgraded) openAsOther(other, kUnsortedTableName);
    reopen();
    EXPECT_EQ(unsorted->hasField(kFingerprintField), upgraded);
    EXPECT_EQ(importText({kQuestion, kFirstReply, kSecondReply, kUntagged}), (Counts{0, 4}));
    EXPECT_EQ(importMbox({kQuestion, kFirstReply, kUntagged}), (Counts{0, 3}));
    EXPECT_EQ(keys(), (std::vector<std::string>{"Jan Novak 4.3.2024 [linux-sk] Tlač faktúr",
                                                "Eva Mala 5.3.2024 RE: [linux-sk] Tlač faktúr",
                                                "Peter Maly 6.3.2024 Skener na Linuxe"}));
    other.close();
  }
  // A post that is new is stored with its fingerprint beside the old ones.
  const Mail another{"Eva Mala", "eva@post.sk", 8, "Re: [linux-sk] Tlač faktúr", "A ešte niečo.", ""};
  EXPECT_EQ(importText({another}), (Counts{1, 0}));
  unsorted->setFiltered(false);
  int withFingerprint = 0;
  for (unsorted->first(); !unsorted->eof(); unsorted->next())
    withFingerprint += !unsorted->fieldText(kFingerprintField).empty();
  EXPECT_EQ(withFingerprint, 1);
}

}  // namespace
}  // namespace tarabuk::test
