// The repair of tables other dBASE tools wrote: a dBASE III table keeps its
// format, what is left of a text cut short stays, and dbfread reads it.
#include <gtest/gtest.h>

#include <filesystem>

#include "store/binary_io.h"
#include "store/post_tables.h"
#include "store/table_check.h"
#include "store/table_cursor.h"
#include "store/table_repair.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"

namespace fs = std::filesystem;

namespace tarabuk::test {
namespace {

const std::string kScripts = std::string(TARABUK_TEST_DATA) + "/scripts/";
const std::string kPython = "/usr/bin/python3";

std::vector<std::string> Texts(const fs::path& dir) {
  TableCursor c(UnsortedTableDef());
  c.setFolder(dir);
  c.setTableName(kUnsortedTableName);
  c.open();
  std::vector<std::string> texts;
  for (c.first(); !c.eof(); c.next()) texts.push_back(c.fieldText("SPRAVA"));
  return texts;
}

TEST(TableRepair, ADbaseThreeTableKeepsItsFormatAndWhatIsLeftOfATextCutShort) {
  TempDir dir;
  int code = 0;
  const std::string out = RunCommand(kPython + " " + kScripts + "dbf_write_db3.py " + (dir / "nezaradene").string(), &code);
  ASSERT_EQ(code, 0) << out;
  const std::string first = W("Dobrý deň,\r\nšťastný nový rok!\r\n") + std::string(700, '\xBE');  // ľ
  ASSERT_EQ(Texts(dir.path()), (std::vector<std::string>{first, "", W("krátky")}));
  // The table has no index file, as the tool wrote it: that is no damage.
  EXPECT_TRUE(CheckPostTables(dir.path())[1].damage.empty());

  // The memo file ends 300 bytes into the first text.
  fs::resize_file(dir / "nezaradene.dbt", 512 + 300);
  const auto found = CheckPostTables(dir.path())[1].damage;
  ASSERT_FALSE(found.empty());
  const auto repairs = RepairPostTables(dir.path());
  ASSERT_TRUE(repairs[1].repaired);
  EXPECT_EQ(cp1250ToUtf8(LossLine(repairs[1].damage[1])), "nezaradene.dbf, záznam 1: z textu SPRAVA sa zachovalo 300 znakov");

  EXPECT_EQ(static_cast<unsigned char>(ReadFileBytes(dir / "nezaradene.dbf")[0]), 0x83);
  EXPECT_EQ(Texts(dir.path()), (std::vector<std::string>{first.substr(0, 300), "", ""}));
  EXPECT_TRUE(CheckPostTables(dir.path())[1].damage.empty());
  const std::string dump = RunCommand(kPython + " " + kScripts + "dbfread_dump.py " + (dir / "nezaradene.dbf").string(), &code);
  ASSERT_EQ(code, 0) << dump;
  EXPECT_NE(dump.find("EVCIS 3"), std::string::npos) << dump;
}

TEST(TableRepair, ACopyNeverTakesTheNameOfAnEarlierOne) {
  TempDir dir;
  const LocalDateTime now{2003, 1, 20, 9, 5, 7};
  const fs::path table = dir / "zaradene.DBF";
  EXPECT_EQ(DamagedCopyName(table, now), dir / "zaradene.DBF.poskodene-20030120-090507");
  WriteFileBytes(dir / "zaradene.DBF.poskodene-20030120-090507", "prvá");
  EXPECT_EQ(DamagedCopyName(table, now), dir / "zaradene.DBF.poskodene-20030120-090507-2");
  WriteFileBytes(dir / "zaradene.DBF.poskodene-20030120-090507-2", "druhá");
  EXPECT_EQ(DamagedCopyName(table, now), dir / "zaradene.DBF.poskodene-20030120-090507-3");
}

}  // namespace
}  // namespace tarabuk::test
