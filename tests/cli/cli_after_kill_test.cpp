// What a kill leaves behind is put right by the next command that opens the
// tables, also one that only reads or stores nothing: records past the
// header's count, an index write cut short, a move between the tables cut
// short. Each fixture writes the files as a kill leaves them, runs
// tarabuk-cli, and looks at what dbfread and the program's dump show and at
// what the files hold afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "discussions/discussion_ops.h"
#include "discussions/discussion_text.h"
#include "discussions/move_journal.h"
#include "store/binary_io.h"
#include "store/dbf_format.h"
#include "store/mdx_file.h"
#include "store/post_tables.h"
#include "store/table.h"
#include "store/table_cursor.h"
#include "support/child_process.h"
#include "support/export_writer.h"
#include "support/kill_steps.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"

namespace fs = std::filesystem;

namespace tarabuk::test {
namespace {

const std::string kPython = "/usr/bin/python3";
const std::string kDbfread = std::string(TARABUK_TEST_DATA) + "/scripts/dbfread_dump.py";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

DbfLayout LayoutOf(const fs::path& dbf) { return ReadDbfHeader(File(dbf.string(), File::Mode::Read)); }

// The records as dbfread reads them: it goes by the file's size, not by the
// header's count. Per record, its fields as "NAME json-value" lines.
std::vector<std::string> DbfreadRecords(const fs::path& dbf) {
  int code = -1;
  const std::string out = RunCommand(kPython + " " + kDbfread + " '" + dbf.string() + "'", &code);
  EXPECT_EQ(code, 0) << out;
  std::vector<std::string> records;
  for (const auto& line : Lines(out)) {
    if (line.starts_with("R "))
      records.emplace_back();
    else if (!records.empty())
      records.back() += line + "\n";
  }
  return records;
}

class AfterKillTest : public ::testing::Test {
protected:
  void SetUp() override {
    WriteFileBytes(work / "Tarabuk.ini",
                   W("[Pravidlá]\r\nPočet=1\r\n1=Tlač\r\nNadpis 1=\"tlaciaren\"\r\nTreeView 1=Tlač\r\n"));
    // Questions "Tlaciaren cislo 0", 1, 3, 4, 6, 7; the posts 2, 5 and 8 reply
    // to the question before them.
    WriteConferenceExport(work / "six.txt", 6, 40);
    WriteConferenceExport(work / "nine.txt", 9, 40);
  }

  struct Run {
    int code;
    std::string out, err;
  };
  Run cli(const std::string& arguments, const fs::path& folder) {
    const fs::path err = work / "stderr.txt";
    int code = -1;
    const std::string out = RunCommand(std::string(TARABUK_CLI) + " --dir '" + folder.string() + "' --settings '" +
                                           (work / "Tarabuk.ini").string() + "' --date-format d.M.yyyy " +
                                           arguments + " 2>'" + err.string() + "'",
                                       &code);
    return {code, out, ReadFileBytes(err)};
  }
  Run cli(const std::string& arguments) { return cli(arguments, tables); }
  std::string importNine() const { return "import-txt '" + (work / "nine.txt").string() + "'"; }

  // Six posts sorted into four discussions, three more unsorted.
  void conference() {
    for (const std::string& step : {"import-txt '" + (work / "six.txt").string() + "'", std::string("sort"), importNine()}) {
      const Run r = cli(step);
      ASSERT_EQ(r.code, 0) << step << ": " << r.err;
    }
  }
  fs::path file(const std::string& name) const { return tables / name; }

  TempDir dir, work;
  fs::path tables = dir.path();
};

// Half a record past the header's count, where a kill in the middle of a
// post leaves it: dbfread shows it as one more record. Every command drops
// it, also one that only reads or stores nothing, the sorted table's pack at
// the opening, and one beside another program that has the table open.
TEST_F(AfterKillTest, ARecordPastTheCountGoesAtTheNextCommand) {
  conference();
  struct Case {
    std::string table, command;
    bool otherHasItOpen;
  };
  const Case cases[] = {
      {"nezaradene", "dump unsorted", false},
      {"nezaradene", "search unsorted --subject cislo", false},
      {"nezaradene", importNine(), false},
      {"zaradene", "dump sorted", false},
      {"nezaradene", "dump unsorted", true},
      {"zaradene", "search sorted --subject cislo", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + (c.otherHasItOpen ? ", the table open in another program" : ""));
    const fs::path dbf = file(c.table + ".dbf");
    const std::string good = ReadFileBytes(dbf);
    const std::size_t records = DbfreadRecords(dbf).size();
    TableCursor other(c.table == "zaradene" ? SortedTableDef() : UnsortedTableDef());
    if (c.otherHasItOpen) {
      other.setFolder(tables);
      other.setTableName(c.table == "zaradene" ? kSortedTableName : kUnsortedTableName);
      other.open();
    }
    const DbfLayout l = LayoutOf(dbf);
    const std::string last = good.substr(l.recordOffset(l.recordCount - 1), l.recordLength);
    WriteFileBytes(dbf, good.substr(0, good.size() - 1) + last.substr(0, l.recordLength / 2));
    ASSERT_EQ(DbfreadRecords(dbf).size(), records + 1);

    const Run r = cli(c.command);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(dbf), good);
    EXPECT_EQ(DbfreadRecords(dbf).size(), records);
    other.close();
  }
}

// A kill while an index file is written leaves NAME.mdx.tmp beside the index
// file of before, which lacks the last posts, so that a tool going by the
// index misses them. The next command removes the leftover and writes each
// index file anew, also when it only reads or stores nothing.
TEST_F(AfterKillTest, AnIndexWriteCutShortIsPutRightByACommandThatStoresNothing) {
  ASSERT_EQ(cli("import-txt '" + (work / "six.txt").string() + "'").code, 0);
  std::map<std::string, std::string> before;  // the index files while the sorted table was empty
  for (const std::string base : {"zaradene", "nezaradene"}) before[base] = ReadFileBytes(file(base + ".mdx"));
  ASSERT_EQ(cli("sort").code, 0);
  ASSERT_EQ(cli(importNine()).code, 0);
  const std::map<std::string, std::uint32_t> records = {{"zaradene", 4}, {"nezaradene", 9}};

  for (const std::string& command :
       {std::string("dump unsorted"), std::string("search unsorted --subject cislo"), importNine(),
        std::string("dump sorted")}) {
    SCOPED_TRACE(command);
    for (const auto& [base, bytes] : before) {
      const std::string now = ReadFileBytes(file(base + ".mdx"));
      WriteFileBytes(file(base + ".mdx.tmp"), now.substr(0, now.size() / 2));
      WriteFileBytes(file(base + ".mdx"), bytes);
      fs::last_write_time(file(base + ".mdx"), fs::last_write_time(file(base + ".dbf")) - std::chrono::seconds(5));
      ASSERT_LT(readMdx(file(base + ".mdx")).tags[0].records.size(), records.at(base));
    }
    const Run r = cli(command);
    EXPECT_EQ(r.code, 0) << r.err;
    for (const auto& [base, count] : records) {
      SCOPED_TRACE(base);
      EXPECT_FALSE(fs::exists(file(base + ".mdx.tmp")));
      EXPECT_GE(fs::last_write_time(file(base + ".mdx")), fs::last_write_time(file(base + ".dbf")));
      for (const auto& tag : readMdx(file(base + ".mdx")).tags) EXPECT_EQ(tag.records.size(), count) << tag.name;
    }
    // The check holds a current index file against every record.
    const Run check = cli("check");
    EXPECT_EQ(check.code, 0) << check.out << check.err;
  }
}

// NAME.mdx.tmp is also the file another program's index write is filling:
// it stays while that program holds the table's header lock, and a leftover
// goes once the lock is free.
TEST_F(AfterKillTest, AnIndexFileBeingWrittenIsLeftToItsWriter) {
  conference();
  TableCursor writer(UnsortedTableDef());
  writer.setFolder(tables);
  writer.setTableName(kUnsortedTableName);
  writer.open();
  writer.table()->holdWrites();
  WriteFileBytes(file("nezaradene.mdx.tmp"), "half");
  std::atomic<bool> done = false;
  Run r{};
  std::thread dump([&] {
    r = cli("dump unsorted");
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(done);
  EXPECT_TRUE(fs::exists(file("nezaradene.mdx.tmp")));
  // The writer dies without renaming it.
  writer.table()->releaseWrites();
  dump.join();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 9u);
  EXPECT_FALSE(fs::exists(file("nezaradene.mdx.tmp")));
}

// A sorting run killed between the copy of a question into a new
// discussion and the mark on the post leaves the note of the move behind.
// The next command finishes it before it shows anything, so that neither
// its dump nor its search shows the post both unsorted and in a
// discussion, and other tools read the files so too. A move killed before
// its copy landed leaves the post unsorted only, for the next run to move.
TEST_F(AfterKillTest, DumpAndSearchShowAMoveCutShortAsTheJournalFinishesIt) {
  struct Case {
    bool copyLanded;
    std::string firstCommand;
  };
  const Case cases[] = {
      {true, "dump unsorted"}, {true, "search unsorted --subject 'cislo 6'"}, {false, "dump unsorted"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.copyLanded ? "copy landed, " : "copy not landed, ") + c.firstCommand);
    tables = dir / ("case" + std::to_string(++n));
    fs::create_directory(tables);
    conference();
    {
      TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
      OpenPostTables(sorted, unsorted, tables);
      unsorted.moveTo(6);  // record 7, the question "Tlaciaren cislo 6"
      ASSERT_EQ(unsorted.fieldText("VEC"), "Tlaciaren cislo 6");
      MoveJournal journal(sorted, unsorted);
      if (c.copyLanded) {
        struct Kill {};
        sorted.addObserver([](CursorChange change, int) {
          if (change == CursorChange::RowInserted) throw Kill{};
        });
        EXPECT_THROW(MakeDiscussion(sorted, unsorted, W("Tlač"), &journal), Kill);
      } else {
        journal.noteDiscussion();
      }
    }
    ASSERT_TRUE(fs::exists(MoveJournalPath(tables)));
    const std::string attached = "\"REPLY_TO\":\"*\",\"DATUM\":\"2003-06-03\",\"VEC\":\"Tlaciaren cislo 6\"";
    const std::string discussion = "\"VEC\":\"Tlaciaren cislo 6\",\"SPRAVA\":\"Sprava 6";

    const Run first = cli(c.firstCommand);
    EXPECT_EQ(first.code, 0) << first.err;
    // What other tools read from the files.
    EXPECT_EQ(DbfreadRecords(file("nezaradene.dbf"))[6].find("REPLY_TO \"*\"") != std::string::npos, c.copyLanded);
    EXPECT_EQ(Count(cli("dump unsorted").out, attached), c.copyLanded ? 1u : 0u);
    EXPECT_EQ(Count(cli("search unsorted --subject 'cislo 6'").out, "Tlaciaren cislo 6"), c.copyLanded ? 0u : 1u);
    EXPECT_EQ(Count(cli("dump sorted").out, discussion), c.copyLanded ? 1u : 0u);
    EXPECT_EQ(Count(cli("search sorted --subject 'cislo 6'").out, discussion), c.copyLanded ? 1u : 0u);
    // The next run moves it once.
    ASSERT_EQ(cli("sort").code, 0);
    EXPECT_EQ(Count(cli("dump sorted").out, discussion), 1u);
    EXPECT_FALSE(fs::exists(MoveJournalPath(tables)));
  }
}

// Tables on a medium that takes no writes cannot have the move finished:
// the dump shows the files as they are and says why the post shows twice.
TEST_F(AfterKillTest, AReaderThatCannotWriteSaysWhyAPostShowsTwice) {
  int code = -1;
  RunCommand("unshare -rm true 2>/dev/null", &code);
  if (code != 0) GTEST_SKIP() << "no mount namespace for a read-only file system";
  conference();
  {
    TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
    OpenPostTables(sorted, unsorted, tables);
    unsorted.moveTo(6);
    MoveJournal journal(sorted, unsorted);
    struct Kill {};
    sorted.addObserver([](CursorChange change, int) {
      if (change == CursorChange::RowInserted) throw Kill{};
    });
    EXPECT_THROW(MakeDiscussion(sorted, unsorted, W("Tlač"), &journal), Kill);
  }
  const fs::path mnt = work / "mnt";
  fs::create_directory(mnt);
  const std::string dump = std::string(TARABUK_CLI) + " --dir " + mnt.string() + " --settings " +
                           (work / "Tarabuk.ini").string() + " --date-format d.M.yyyy dump unsorted";
  WriteFileBytes(work / "script.sh", "mount -t tmpfs -o size=1m tmpfs " + mnt.string() + " || exit 3\n" + "cp " +
                                         tables.string() + "/* " + mnt.string() + "/\n" + "mount -o remount,ro " +
                                         mnt.string() + " || exit 4\n" + dump + " >" + (work / "out").string() +
                                         " 2>" + (work / "err").string() + "\necho $? >" + (work / "code").string() +
                                         "\n");
  RunCommand("unshare -rm sh " + (work / "script.sh").string(), &code);
  if (code == 3) GTEST_SKIP() << "no tmpfs in the mount namespace";
  ASSERT_EQ(code, 0);
  const std::string err = ReadFileBytes(work / "err");
  EXPECT_EQ(ReadFileBytes(work / "code"), "0\n") << err;
  EXPECT_NE(err.find("„Tlaciaren cislo 6“ do diskusie sa prerušil a nedokončí sa"), std::string::npos) << err;
  const auto lines = Lines(ReadFileBytes(work / "out"));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[6].find("\"REPLY_TO\":\"*\""), std::string::npos) << lines[6];
}

// Kills at a spread of the steps of an import and of a sorting run, each
// followed by one reading command: afterwards dbfread reads the records the
// header counts, every index file is current and holds every record,
// nothing is left of an index write, and no post is both unsorted and in a
// discussion. A failure names its kill, which replays it.
TEST_F(AfterKillTest, AfterAKillAnywhereOneReadingCommandLeavesTablesEveryToolReadsAlike) {
  constexpr int kPosts = 1500;
  constexpr std::size_t kKills = 14, kTornKills = 6;
  TempDir fast(FastTempBase());
  WriteConferenceExport(fast / "export.txt", kPosts, 300, false);
  auto command = [&](const fs::path& folder, const std::vector<std::string>& args) {
    std::vector<std::string> all = {TARABUK_CLI, "--dir", folder.string(), "--settings", (folder / "Tarabuk.ini").string(),
                                    "--date-format", "d.M.yyyy"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  };
  const std::vector<std::string> import = {"import-txt", (fast / "export.txt").string()};
  // The folder each command starts from, and the steps of a clean run of it.
  const fs::path empty = fast / "empty", imported = fast / "imported";
  // The settings go with the tables: a sorting run writes to them.
  for (const fs::path& f : {empty, imported}) {
    fs::create_directory(f);
    fs::copy_file(work / "Tarabuk.ini", f / "Tarabuk.ini");
  }
  int code = -1;
  const StepCount importSteps = CountSteps(command(imported, import), fast / "output.txt", &code);
  ASSERT_EQ(code, 0) << ReadFileBytes(fast / "output.txt");
  const fs::path sorted = fast / "sorted";
  fs::copy(imported, sorted);
  const StepCount sortSteps = CountSteps(command(sorted, {"sort"}), fast / "output.txt", &code);
  ASSERT_EQ(code, 0) << ReadFileBytes(fast / "output.txt");

  // The replies whose subject their writer changed that are still unsorted.
  auto unjoined = [&](const fs::path& folder) {
    const fs::path out = fast / "unjoined.txt";
    EXPECT_EQ(ChildProcess(command(folder, {"dump", "unsorted", "--filter", "VEC='RE: Vyriesene' AND not (REPLY_TO='*')"}),
                           out).wait(), 0);
    return ReadFileBytes(out);
  };
  auto verify = [&](const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder)) EXPECT_FALSE(e.path().string().ends_with(".mdx.tmp")) << e.path();
    for (const std::string base : {"zaradene", "nezaradene"}) {
      SCOPED_TRACE(base);
      const fs::path dbf = folder / (base + ".dbf"), mdx = folder / (base + ".mdx");
      const std::uint32_t counted = LayoutOf(dbf).recordCount;
      EXPECT_EQ(DbfreadRecords(dbf).size(), counted);
      EXPECT_GE(fs::last_write_time(mdx), fs::last_write_time(dbf));
      for (const auto& tag : readMdx(mdx).tags) EXPECT_EQ(tag.records.size(), counted) << tag.name;
    }
    // An unsorted post is in a discussion when one has its key and its
    // text, or, for a reply, has its reply block.
    TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
    OpenPostTables(sorted, unsorted, folder);
    const int od = unsorted.fieldIndex("OD"), replyTo = unsorted.fieldIndex("REPLY_TO"),
              datum = unsorted.fieldIndex("DATUM"), vec = unsorted.fieldIndex("VEC"),
              text = unsorted.fieldIndex("SPRAVA");
    const int sOd = sorted.fieldIndex("OD"), sDatum = sorted.fieldIndex("DATUM"), sVec = sorted.fieldIndex("VEC"),
              sText = sorted.fieldIndex("SPRAVA");
    std::multimap<std::string, std::uint32_t> discussions;
    for (std::uint32_t row = 0; row < sorted.table()->rowCount(); ++row) discussions.emplace(sorted.rowText(row, sVec), row);
    int twice = 0;
    const int discussion = unsorted.fieldIndex(kDiscussionField);
    for (std::uint32_t row = 0; row < unsorted.table()->rowCount(); ++row) {
      if (unsorted.rowText(row, replyTo) == "*") {
        // An attached post names its discussion, which replies to it find.
        const auto n = unsorted.table()->number(row, discussion);
        EXPECT_TRUE(n && *n >= 1 && *n <= sorted.table()->rowCount()) << "record " << row + 1;
        continue;
      }
      const std::string subject = unsorted.rowText(row, vec);
      const bool reply = subject.starts_with("RE: ");
      const std::string block = ReplyBlock(unsorted.rowText(row, od), unsorted.rowText(row, replyTo),
                                           unsorted.rowText(row, text));
      const auto [from, to] = discussions.equal_range(reply ? subject.substr(4) : subject);
      for (auto it = from; it != to; ++it) {
        const std::uint32_t d = it->second;
        const std::string copy = sorted.rowText(d, sText);
        twice += reply ? copy.find(block) != std::string::npos
                       : sorted.rowText(d, sOd) == unsorted.rowText(row, od) &&
                             sorted.table()->day(d, sDatum) == unsorted.table()->day(row, datum) &&
                             copy == unsorted.rowText(row, text);
      }
    }
    EXPECT_EQ(twice, 0);
  };

  struct Run {
    std::string name;
    fs::path start;
    std::vector<std::string> args;
    StepCount steps;
  };
  for (const Run& run : {Run{"import-txt", empty, import, importSteps}, Run{"sort", imported, {"sort"}, sortSteps}}) {
    for (const StepKill& kill : StepKills(run.steps, kKills, kTornKills)) {
      SCOPED_TRACE(run.name + " " + kill.replay());
      const fs::path f = fast / "trial";
      fs::remove_all(f);
      fs::copy(run.start, f);
      ASSERT_TRUE(RunKilled(command(f, run.args), f / "output.txt", kill)) << ReadFileBytes(f / "output.txt");
      ASSERT_EQ(ChildProcess(command(f, {"dump", "unsorted"}), f / "dump.txt").wait(), 0) << ReadFileBytes(f / "dump.txt");
      verify(f);
      if (HasFailure()) return;
      if (run.name == "sort") {
        // The rerun joins the replies with another subject by their headers,
        // as the clean run did.
        ASSERT_EQ(ChildProcess(command(f, {"sort"}), f / "output.txt").wait(), 0) << ReadFileBytes(f / "output.txt");
        EXPECT_EQ(unjoined(f), "");
      }
    }
  }
  EXPECT_EQ(unjoined(sorted), "");
}

}  // namespace
}  // namespace tarabuk::test
