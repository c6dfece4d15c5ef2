// A sorting run cut short at any point of its writes, then run again, gives
// the tables one uninterrupted run gives: no question copied twice, no reply
// appended twice, none lost.
#include <gtest/gtest.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "discussions/discussion_ops.h"
#include "discussions/move_journal.h"
#include "discussions/sorting_run.h"
#include "import/thread_headers.h"
#include "settings/settings_model.h"
#include "store/binary_io.h"
#include "store/dbf_format.h"
#include "store/post_tables.h"
#include "store/record_number.h"
#include "store/table.h"
#include "store/table_cursor.h"
#include "store/write_hold.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"
#include "util/fingerprint.h"

namespace tarabuk::test {
namespace {

struct Crash {};

// Post tables in a folder of their own, with a switch that throws at the
// n-th change either cursor tells of: the moment a kill would stop the run.
struct Tables {
  TempDir dir;
  std::unique_ptr<TableCursor> sorted, unsorted;
  int changes = 0;
  int crashAt = 0;  // 0: never

  Tables() {
    WriteFileBytes(dir / "Tarabuk.ini",
                   W("[Pravidlá]\r\nPočet=2\r\n1=Tlač\r\nNadpis 1=\"tlač\"\r\nTreeView 1=Tlač\r\n"
                     "2=Siete\r\nTelo 2=\"wifi\"\r\nTreeView 2=Siete\r\n"));
    open();
    const char* subjects[] = {"Tlač faktúr", "Sieť doma", "Tlačiareň HP", "Modem"};
    int day = 1;
    for (int q = 0; q < 4; ++q) {
      const std::string id = "<q" + std::to_string(q) + "@x>";
      add(*unsorted, "Autor " + std::to_string(q), day, subjects[q], q == 1 ? "wifi padá" : "otázka", id);
      for (int r = 0; r < 3; ++r)
        add(*unsorted, "Ďalší " + std::to_string(r), day + r + 1, std::string("RE: ") + subjects[q],
            "odpoveď " + std::to_string(r) + " na " + subjects[q], "<q" + std::to_string(q) + "r" + std::to_string(r) + "@x>");
      day += 2;
    }
    // Replies found by the posts they answer: another subject, a reply to a
    // reply that went in by its subject, one to a reply that goes in by its
    // header, and one that names a post never imported.
    add(*unsorted, "Iný", 3, "Odp: faktúry", "tiež", "<t1@x>", "<q0@x>");
    add(*unsorted, "Iný", 4, "RE: Vyriešené", "hotovo", "<t2@x>", "<q0r0@x>");
    add(*unsorted, "Iný", 5, "RE: Ešte", "ešte", "<t3@x>", "<t1@x>", "<q0@x> <t1@x>");
    add(*unsorted, "Iný", 6, "RE: Sieť doma", "stratená", "<t4@x>", "<chyba@x>");
  }
  void open() {
    sorted = std::make_unique<TableCursor>(SortedTableDef());
    unsorted = std::make_unique<TableCursor>(UnsortedTableDef());
    OpenPostTables(*sorted, *unsorted, dir.path());
    for (TableCursor* c : {sorted.get(), unsorted.get()})
      c->addObserver([this](CursorChange, int) {
        if (++changes == crashAt) throw Crash{};
      });
  }
  // The process ends: the cursors go without another write of ours.
  void restart() {
    crashAt = 0;
    sorted.reset();
    unsorted.reset();
    open();
  }
  static void add(TableCursor& c, const std::string& od, int day, const std::string& vec, const std::string& text,
                  const std::string& id = "", const std::string& inReplyTo = "", const std::string& references = "") {
    c.insert();
    if (!id.empty()) c.setFieldText(kMessageIdField, MessageIdHash(id));
    c.setFieldText(kAnsweredField, AnsweredPostsField(inReplyTo, references));
    c.setFieldText("OD", W(od));
    c.setFieldText("REPLY_TO", "x@zoznam.sk");
    c.setFieldDate("DATUM", Date::fromYmd(2026, 12, day));
    c.setFieldText("VEC", W(vec));
    c.setFieldText("SPRAVA", W(text));
    PostWithRecordNumber(c, "EVCIS");
  }
  SortingRunResult sort() {
    SettingsModel settings(dir / "Tarabuk.ini", dir.path());
    RecordingMessages messages;
    RecordingProgress progress;
    FixedClock clock(LocalDateTime{2026, 12, 22, 9, 0, 0, 0});
    SortingRun run(*sorted, *unsorted, settings, messages, progress, clock);
    return run.run();
  }
  // Every record of both tables, every field, in record order.
  std::vector<std::string> contents() {
    std::vector<std::string> out;
    for (TableCursor* c : {sorted.get(), unsorted.get()}) {
      Table& t = *c->table();
      for (std::uint32_t row = 0; row < t.rowCount(); ++row) {
        if (t.deleted(row)) continue;
        std::string line = std::to_string(row + 1);
        for (int f = 0; f < static_cast<int>(c->fields().size()); ++f) line += "|" + c->rowText(row, f);
        out.push_back(cp1250ToUtf8(line));
      }
      out.push_back("--");
    }
    return out;
  }
};

// The tables one uninterrupted run gives, for every case to be held against.
class InterruptedSortingRun : public ::testing::Test {
protected:
  void SetUp() override {
    SetShortDateFormat(DateFormat("d.M.yyyy"));
    Tables clean;
    ASSERT_TRUE(clean.sort().completed);
    expected = clean.contents();
  }
  std::vector<std::string> expected;
};

TEST_F(InterruptedSortingRun, ARerunAfterACrashAtAnyPointGivesTheTablesOfOneRun) {
  ASSERT_GT(expected.size(), 20u);

  bool crashed = true;
  for (int at = 1; crashed; ++at) {
    Tables t;
    t.changes = 0;
    t.crashAt = at;
    crashed = false;
    try {
      t.sort();
    } catch (const Crash&) {
      crashed = true;
    }
    // What the program shows after the failure is what the files hold:
    // writes it kept and never wrote are not shown as done.
    const auto shown = t.contents();
    t.restart();
    ASSERT_EQ(t.contents(), shown) << "crash at change " << at;
    ASSERT_TRUE(t.sort().completed) << "crash at change " << at;
    ASSERT_EQ(t.contents(), expected) << "crash at change " << at;
    EXPECT_FALSE(std::filesystem::exists(MoveJournalPath(t.dir.path())));
  }
}

// A kill can cut the write of a post's mark where the record crosses a page
// of the file: the marker is written and the text is not emptied, or the cut
// falls inside the text's block number and leaves it naming another post's
// text, or inside the sender's address, before the marker is whole, or
// before the discussion's number. The rerun finishes each such mark as it
// finishes a move cut short, and appends no reply twice.
TEST_F(InterruptedSortingRun, AMarkCutInTheMiddleIsFinished) {
  enum class Cut { AfterTheMarker, InTheBlockNumber, InTheAddress, BeforeTheDiscussionNumber };
  for (const Cut cut : {Cut::AfterTheMarker, Cut::InTheBlockNumber, Cut::InTheAddress, Cut::BeforeTheDiscussionNumber}) {
    SCOPED_TRACE(static_cast<int>(cut));
    Tables t;
    t.unsorted->first();  // the first question, which the first rule takes
    {
      MoveJournal journal(*t.sorted, *t.unsorted);
      MakeDiscussion(*t.sorted, *t.unsorted, W("Tlač"), &journal);
    }
    // The post whose mark is cut: the question, or the first reply the run
    // appends to its discussion (the one its header joins).
    const int post = cut == Cut::InTheAddress ? 16 : 0;
    t.unsorted->moveTo(post);
    const std::string text = t.unsorted->fieldText("SPRAVA"), address = t.unsorted->fieldText("REPLY_TO");
    if (cut == Cut::InTheAddress) {
      ASSERT_EQ(t.unsorted->fieldText("VEC"), W("Odp: faktúry"));
      t.sorted->first();
      MoveJournal journal(*t.sorted, *t.unsorted);
      AppendReply(*t.sorted, *t.unsorted, &journal);
    }
    // The mark as the cut write leaves it.
    t.unsorted->moveTo(post);
    ASSERT_EQ(t.unsorted->fieldText("REPLY_TO"), "*");
    ASSERT_EQ(t.unsorted->fieldNumber(kDiscussionField), 1.0);
    if (cut != Cut::BeforeTheDiscussionNumber) {
      t.unsorted->edit();
      t.unsorted->setFieldText("SPRAVA", text);
      if (cut == Cut::InTheAddress) t.unsorted->setFieldText("REPLY_TO", "*  " + address.substr(3));
      t.unsorted->post();
    }
    if (cut == Cut::InTheBlockNumber || cut == Cut::BeforeTheDiscussionNumber) {
      t.sorted.reset();
      t.unsorted.reset();
      const auto dbf = Table::FilesOf(t.dir.path(), kUnsortedTableName).dbf;
      std::string bytes = ReadFileBytes(dbf);
      const DbfLayout l = ReadDbfHeader(File(dbf.string(), File::Mode::Read));
      const auto offset = [&](const char* field) { return l.offsets[static_cast<std::size_t>(FieldNamed(l.fields, field))]; };
      if (cut == Cut::InTheBlockNumber)  // the block number of the question after it
        bytes.replace(l.recordOffset(0) + offset("SPRAVA"), 10, bytes.substr(l.recordOffset(4) + offset("SPRAVA"), 10));
      else  // the number's bytes as the file held them before the write
        bytes.replace(l.recordOffset(0) + offset(kDiscussionField), 10, std::string(10, ' '));
      WriteFileBytes(dbf, bytes);
    }
    t.restart();
    ASSERT_TRUE(t.sort().completed);
    EXPECT_EQ(t.contents(), expected);
    EXPECT_FALSE(std::filesystem::exists(MoveJournalPath(t.dir.path())));
  }
}

// Appending a reply rewrites the discussion's record. A crash can cut that
// write inside the text's block number, where the record crosses a page,
// and leave the record naming another text or none. The next start gives
// the discussion its own text back, and the rerun appends the reply to it
// once.
TEST_F(InterruptedSortingRun, ADiscussionsBlockNumberCutWhileAReplyIsAppendedKeepsItsText) {
  for (const int garbage : {1, 2, 40}) {
    SCOPED_TRACE(garbage);
    Tables t;
    t.unsorted->first();
    {
      MoveJournal journal(*t.sorted, *t.unsorted);
      MakeDiscussion(*t.sorted, *t.unsorted, W("Tlač"), &journal);
    }
    const int post = 16;  // the first reply the run appends to that discussion
    t.unsorted->moveTo(post);
    const std::string text = t.unsorted->fieldText("SPRAVA"), address = t.unsorted->fieldText("REPLY_TO");
    t.sorted->first();
    const std::uint32_t before = t.sorted->table()->memoBlock(0, t.sorted->fieldIndex("SPRAVA"));
    {
      MoveJournal journal(*t.sorted, *t.unsorted);
      AppendReply(*t.sorted, *t.unsorted, &journal);
    }
    // The post as it was before its mark, and the discussion's record with
    // a block number the cut made up.
    t.unsorted->moveTo(post);
    t.unsorted->edit();
    t.unsorted->setFieldText("SPRAVA", text);
    t.unsorted->setFieldText("REPLY_TO", address);
    t.unsorted->post();
    t.sorted.reset();
    t.unsorted.reset();
    const auto overwrite = [&](const char* table, std::uint32_t row, const char* field, const std::string& value) {
      const auto dbf = Table::FilesOf(t.dir.path(), table).dbf;
      std::string bytes = ReadFileBytes(dbf);
      const DbfLayout l = ReadDbfHeader(File(dbf.string(), File::Mode::Read));
      bytes.replace(l.recordOffset(row) + l.offsets[static_cast<std::size_t>(FieldNamed(l.fields, field))], value.size(),
                    value);
      WriteFileBytes(dbf, bytes);
    };
    overwrite(kUnsortedTableName, post, kDiscussionField, std::string(10, ' '));
    char number[16];
    std::snprintf(number, sizeof number, "%10u", before + static_cast<std::uint32_t>(garbage));
    overwrite(kSortedTableName, 0, "SPRAVA", number);
    t.restart();
    ASSERT_TRUE(t.sort().completed);
    EXPECT_EQ(t.contents(), expected);
    EXPECT_FALSE(std::filesystem::exists(MoveJournalPath(t.dir.path())));
  }
}

// Many new discussions go out together: the note of all of them, then the
// copies counted by one header write, then the marks. A kill can stop that
// between any two of these writes, also after some of the marks.
TEST_F(InterruptedSortingRun, AKillWhileManyMovesAreWrittenIsFinished) {
  struct Case {
    bool noteWritten, copiesWritten, firstMarkWritten;
  } cases[] = {{false, false, false}, {true, false, false}, {true, true, false}, {true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.noteWritten << c.copiesWritten << c.firstMarkWritten);
    Tables t;
    const auto moveTo = [&](const char* subject) {
      for (int p = 0; p < t.unsorted->recordCount(); ++p) {
        t.unsorted->moveTo(p);
        if (t.unsorted->fieldText("VEC") == W(subject)) return;
      }
      FAIL() << subject;
    };
    {
      MoveJournal journal(*t.sorted, *t.unsorted);
      journal.keepNotes(true);
      WriteHold hold{{t.sorted.get(), t.unsorted.get()}, {}};
      // What the first rule takes, as a run moves it.
      for (const char* subject : {"Tlač faktúr", "Tlačiareň HP"}) {
        moveTo(subject);
        MakeDiscussion(*t.sorted, *t.unsorted, W("Tlač"), &journal);
      }
      if (c.noteWritten) journal.writeKeptNotes();
      if (c.copiesWritten) t.sorted->table()->writeKept();
      // The kill: the hold forgets what it still keeps.
    }
    if (c.firstMarkWritten) {
      moveTo("Tlač faktúr");
      MarkAttached(*t.unsorted, 1);  // the first copy is discussion 1
    }
    t.restart();
    ASSERT_TRUE(t.sort().completed);
    EXPECT_EQ(t.contents(), expected);
    EXPECT_FALSE(std::filesystem::exists(MoveJournalPath(t.dir.path())));
  }
}

TEST_F(InterruptedSortingRun, AStaleOrDamagedNoteChangesNothing) {
  for (const std::string note : {"", "TARABUK-MOVE 999\nD1:0", "TARABUK-MOVE 5\nX1:0", "garbage",
                                 "TARABUK-MOVE 20\nD1:03:abc1:53:xyz",
                                 // many moves whose check sum does not fit them
                                 "TARABUK-MOVE 26\nB1:71:07:Autor 01:55:Modem"}) {
    Tables t;
    ASSERT_TRUE(t.sort().completed);
    WriteFileBytes(MoveJournalPath(t.dir.path()), note);
    t.restart();
    EXPECT_FALSE(FinishInterruptedMove(*t.sorted, *t.unsorted)) << note;
    EXPECT_EQ(t.contents(), expected) << note;
  }
}

}  // namespace
}  // namespace tarabuk::test
