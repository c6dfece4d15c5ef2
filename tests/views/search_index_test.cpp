// The text index gives exactly the results of a scan by the containment
// rule: checked on a table of queries after the index is made, after
// imports and edits of this program, after edits by other programs, and
// with the index file damaged or missing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "store/binary_io.h"
#include "store/dbf_format.h"
#include "store/post_fixture.h"
#include "store/table.h"
#include "store/text_index.h"
#include "support/recording_ui.h"
#include "util/text.h"
#include "views/search.h"

namespace fs = std::filesystem;

namespace tarabuk::test {
namespace {

const char* const kWords[] = {"tlačiareň", "Ovládač", "ŠKENER", "faktúra", "sieť", "Žilina", "počítač",
                              "disk",      "Myš",     "ľad",    "USB",     "okno", "Trenčín", "kábel"};

// Queries of every kind: shorter than a piece (scanned), of letter case and
// diacritics other than the texts', found in many posts, in few, in none.
struct Query {
  const char *sender, *subject, *text;
};
const Query kQueries[] = {
    {"", "", "TLAČIAREŇ"}, {"", "", "tlaciaren"}, {"", "", "ovládač "}, {"", "", "ľad"},
    {"", "", "šk"},        {"", "", "sieť myš"},  {"", "", "zzq"},      {"", "", "Trenčín kábel"},
    {"", "", "čísl"},      {"", "", "slovo 77"},  {"", "ŽILINA", ""},    {"", "Re", ""},
    {"clen3", "", ""},     {"@x.sk", "", ""},      {"eva", "okno", "USB"}, {"", "", "novinka"},
};

class SearchIndexTest : public PostTablesTest {
protected:
  // Posts with texts made of the words above, as an import stores them.
  void addPosts(int count, unsigned seed) {
    std::mt19937 rng(seed);
    for (int i = 0; i < count; ++i) {
      std::string text = "Sprava " + std::to_string(next_) + ":";
      const int words = 3 + static_cast<int>(rng() % 40);
      for (int w = 0; w < words; ++w) text += std::string(" ") + kWords[rng() % std::size(kWords)];
      text += " slovo " + std::to_string(rng() % 200);
      const std::string who = "Clen " + std::to_string(rng() % 9);
      add(*unsorted, {who, rng() % 5 == 0 ? "eva@x.sk" : "clen" + std::to_string(rng() % 9) + "@zoznam.sk",
                      "1.3.2024", std::string(rng() % 3 == 0 ? "Re: " : "") + kWords[rng() % std::size(kWords)], text});
      ++next_;
    }
    unsorted->flush();
  }

  // What the containment rule finds among the unattached posts, read
  // straight from the table.
  std::vector<int> scanned(const Query& q) {
    Table& t = *unsorted->table();
    std::vector<int> found;
    const int od = t.fieldIndex("OD"), rt = t.fieldIndex("REPLY_TO"), vec = t.fieldIndex("VEC");
    const int sprava = t.fieldIndex("SPRAVA");
    for (std::uint32_t r = 0; r < t.rowCount(); ++r) {
      if (t.text(r, rt) == "*") continue;
      if (*q.subject && !ContainsKeyword(t.text(r, vec), W(q.subject))) continue;
      if (*q.sender && !ContainsKeyword(t.text(r, od), W(q.sender)) && !ContainsKeyword(t.text(r, rt), W(q.sender)))
        continue;
      if (*q.text && !ContainsKeyword(t.memo(r, sprava), W(q.text))) continue;
      found.push_back(static_cast<int>(r + 1));
    }
    return found;
  }
  std::vector<int> searched(const Query& q) {
    SearchQuery query;
    query.sender = W(q.sender);
    query.subject = W(q.subject);
    query.text = W(q.text);
    query.kind = PostKind::All;
    const SearchResult r = RunSearch(*unsorted, SearchTarget::Posts, query, {"RE:"}, progress);
    if (r.found == 0) return {};
    std::vector<int> records = selected(*unsorted);
    std::sort(records.begin(), records.end());
    return records;
  }
  void expectAsScanned(const std::string& when) {
    SCOPED_TRACE(when);
    int nonEmpty = 0;
    for (const Query& q : kQueries) {
      const auto expected = scanned(q);
      nonEmpty += !expected.empty();
      EXPECT_EQ(searched(q), expected) << q.sender << "|" << q.subject << "|" << q.text;
    }
    EXPECT_GT(nonEmpty, 8);
  }
  // How many rows a text search walks: all of them without the index.
  int walked(const char* text) {
    SearchQuery query;
    query.text = W(text);
    query.kind = PostKind::All;
    RunSearch(*unsorted, SearchTarget::Posts, query, {"RE:"}, progress);
    return progress.overall.maximum;
  }
  fs::path indexPath() const { return dir.path() / "nezaradene.tsi"; }
  ino_t indexInode() const {
    struct stat st {};
    return ::stat(indexPath().c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Changes a record's subject in place, as a dBASE tool that knows
  // nothing of this program's count of edits does.
  void editAsForeignTool(std::uint32_t row, const std::string& subject) {
    closeAll();
    // A later write must show in the file's time.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    File f((dir.path() / "nezaradene.dbf").string(), File::Mode::ReadWrite);
    const DbfLayout layout = ReadDbfLayout(f);
    int vec = 0;
    while (layout.fields[static_cast<std::size_t>(vec)].name != "VEC") ++vec;
    std::string value = W(subject);
    value.resize(static_cast<std::size_t>(layout.fields[static_cast<std::size_t>(vec)].width), ' ');
    f.writeAt(layout.recordOffset(row) + 1 + layout.offsets[static_cast<std::size_t>(vec)], value.data(), value.size());
    f.close();
    reopen();
  }

  RecordingProgress progress;
  int next_ = 0;
};

TEST_F(SearchIndexTest, GivesTheScansResultsThroughImportsEditsAndOtherPrograms) {
  addPosts(2500, 1);  // more than one chunk of blocks
  EXPECT_FALSE(fs::exists(indexPath()));
  expectAsScanned("made by the first search");
  ASSERT_TRUE(fs::exists(indexPath()));
  EXPECT_LT(walked("Trenčín kábel"), 2500);
  EXPECT_EQ(walked("šk"), 2500);  // shorter than a piece: every row

  // An import's posts go into the file at its end, without making it anew.
  const ino_t made = indexInode();
  addPosts(700, 2);
  expectAsScanned("after an import");
  EXPECT_EQ(indexInode(), made);

  // Edits as a sorting run makes them: posts attached, discussion-like
  // texts grown with new words; then the tables closed and opened again.
  for (int row : {3, 700, 2600}) {
    unsorted->moveTo(0);
    unsorted->setFilterText("EVCIS=" + std::to_string(row));
    unsorted->setFiltered(true);
    unsorted->edit();
    unsorted->setFieldText("SPRAVA", unsorted->fieldText("SPRAVA") + W(" novinka Trenčín kábel"));
    unsorted->setFieldText("VEC", W("Žilina nová"));
    unsorted->post();
    unsorted->setFiltered(false);
  }
  unsorted->flush();
  expectAsScanned("after edits of this program");
  reopen();
  expectAsScanned("opened again");
  EXPECT_EQ(indexInode(), made);

  // Another program of ours edits: this table hears of it by the count of
  // edits and makes the index anew.
  {
    TableCursor other(UnsortedTableDef());
    openAsOther(other, kUnsortedTableName);
    other.setFilterText("EVCIS=10");
    other.setFiltered(true);
    other.edit();
    other.setFieldText("SPRAVA", W("novinka z inej strany"));
    other.post();
    other.close();
  }
  expectAsScanned("after another program's edit");

  // A dBASE tool that counts no edits: the file's time tells.
  editAsForeignTool(1500, "Zvolenská brána");
  const Query zvolen{"", "zvolenská", ""};
  EXPECT_EQ(searched(zvolen), std::vector<int>{1501});
  expectAsScanned("after a foreign tool's edit");
}

TEST_F(SearchIndexTest, ADamagedOrMissingIndexFileIsMadeAnew) {
  addPosts(300, 3);
  expectAsScanned("made");
  const std::string whole = ReadFileBytes(indexPath());
  const auto damage = [&](const std::string& bytes) {
    closeAll();
    WriteFileBytes(indexPath(), bytes);
    reopen();
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut short", whole.substr(0, whole.size() / 2)},
      {"header overwritten", std::string(100, 'x') + whole.substr(100)},
      {"empty", ""},
      {"being written", [&] {
         std::string b = whole;
         b[12] = 1;
         return b;
       }()},
  };
  for (const auto& c : cases) {
    damage(c.bytes);
    expectAsScanned(c.what);
    EXPECT_EQ(ReadFileBytes(indexPath()).size(), whole.size()) << c.what;
  }
  // A kill while it was made anew left its temporary file.
  closeAll();
  fs::remove(indexPath());
  const fs::path leftover = dir.path() / "nezaradene.tsi.999999999.tmp";
  WriteFileBytes(leftover, "half");
  reopen();
  expectAsScanned("missing");
  EXPECT_TRUE(fs::exists(indexPath()));
  EXPECT_FALSE(fs::exists(leftover));
}

}  // namespace
}  // namespace tarabuk::test
