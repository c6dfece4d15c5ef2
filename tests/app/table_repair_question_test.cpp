// The start-up with a damaged table: the question whether to repair it,
// "Áno" going on with the repaired tables, "Nie" ending; failures that are
// no damage a repair mends end with their error as before.
#include "app/table_repair_question.h"

#include <gtest/gtest.h>

#include "store/binary_io.h"
#include "store/dbf_format.h"
#include "store/post_fixture.h"
#include "support/recording_ui.h"

namespace fs = std::filesystem;

namespace tarabuk::test {
namespace {

class TableRepairQuestionTest : public PostTablesTest {
protected:
  void SetUp() override {
    PostTablesTest::SetUp();
    add(*unsorted, {"Ján Novák", "jan@post.sk", "13.1.2003", "Tlač faktúr", "Ako vytlačiť faktúru?"});
    add(*unsorted, {"Eva Krátka", "eva@gmail.com", "16.1.2003", "Linux: ovládač pre skener", "Máte SANE?"});
    closeAll();
    sorted = std::make_unique<TableCursor>(SortedTableDef());
    unsorted = std::make_unique<TableCursor>(UnsortedTableDef());
  }
  // The last record cut in its subject: the open fails.
  void cutTable() {
    const fs::path dbf = dir / "nezaradene.dbf";
    const DbfLayout l = ReadDbfHeader(File(dbf.string(), File::Mode::Read));
    fs::resize_file(dbf, l.recordOffset(1) + l.offsets[static_cast<std::size_t>(FieldNamed(l.fields, "VEC"))] + 6);
  }
  bool start() {
    return OpenPostTablesOrRepair([&] { OpenPostTables(*sorted, *unsorted, dir.path()); }, *sorted, *unsorted,
                                  dir.path(), messages, [&] { ++splashHidden; }, clock);
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string openError() const {
    return "Súbor " + (dir / "nezaradene.dbf").string() +
           " je poškodený: hlavička uvádza 2 záznamov, ale súbor ich obsahuje len 1.";
  }

  RecordingMessages messages;
  FixedClock clock{{2003, 1, 20, 9, 5, 7}};
  int splashHidden = 0;
};

const std::string kOffer =
    "\r\rTarabuk môže tabuľky príspevkov opraviť: zapíše ich nanovo zo všetkého, čo sa z nich dá prečítať, a "
    "poškodené súbory ponechá vedľa nich ako kópie.\r\rChcete tabuľky opraviť? Ak nie, Tarabuk sa ukončí.";

TEST_F(TableRepairQuestionTest, YesRepairsTheTablesAndGoesOnWithThem) {
  cutTable();
  messages.answers = {true};
  ASSERT_TRUE(start());
  EXPECT_EQ(messages.shown,
            (std::vector<std::string>{
                "Otázka: " + openError() + kOffer,
                "Správa: Tabuľky príspevkov sú opravené.\r\rNepodarilo sa zachrániť:\r"
                "nezaradene.dbf, záznam 2: pole VEC je skrátené, polia SPRAVA, ODTLACOK, ID_SPRAVY, ODPOVED_NA, V_DISKUSII budú prázdne\r\r"
                "Poškodené súbory zostali uložené ako nezaradene.dbf.poskodene-20030120-090507, "
                "nezaradene.dbt.poskodene-20030120-090507, nezaradene.mdx.poskodene-20030120-090507."}));
  EXPECT_EQ(splashHidden, 1);
  ASSERT_TRUE(unsorted->isOpen() && sorted->isOpen());
  ASSERT_EQ(unsorted->recordCount(), 2);
  unsorted->first();
  EXPECT_EQ(unsorted->fieldText("SPRAVA"), W("Ako vytlačiť faktúru?"));
  unsorted->next();
  EXPECT_EQ(unsorted->recNo(), 2);
  EXPECT_EQ(unsorted->fieldText("OD"), W("Eva Krátka"));
  EXPECT_EQ(unsorted->fieldText("VEC"), "Linux:");
  EXPECT_EQ(unsorted->fieldNumber("EVCIS"), 2);
  // A new post takes the next number.
  EXPECT_EQ(add(*unsorted, {"Peter", "p@x.sk", "17.1.2003", "Ďalšia", "text"}), 3);
}

TEST_F(TableRepairQuestionTest, NoEndsWithoutWritingAnything) {
  cutTable();
  const auto before = files();
  const std::string bytes = ReadFileBytes(dir / "nezaradene.dbf");
  messages.answers = {false};
  EXPECT_FALSE(start());
  EXPECT_EQ(messages.shown, (std::vector<std::string>{"Otázka: " + openError() + kOffer}));
  EXPECT_EQ(files(), before);
  EXPECT_TRUE(ReadFileBytes(dir / "nezaradene.dbf") == bytes);
}

TEST_F(TableRepairQuestionTest, FailuresThatAreNoDamageEndWithTheirErrorAsBefore) {
  // Another program has the table alone.
  TableCursor other(UnsortedTableDef());
  other.setFolder(dir.path());
  other.setTableName(kUnsortedTableName);
  ASSERT_TRUE(other.ExclusiveTable());
  unsorted->setSharedOpenWait(0.1);
  EXPECT_FALSE(start());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0], "Chyba: Tabuľku " + (dir / "nezaradene.dbf").string() + " používa iný program.");
  other.close();

  // A damaged table whose field is not the program's: no repair mends it.
  cutTable();
  std::string dbf = ReadFileBytes(dir / "nezaradene.dbf");
  dbf.replace(32 + 3 * 32, 3, "VEX");
  WriteFileBytes(dir / "nezaradene.dbf", dbf);
  messages.shown.clear();
  sorted = std::make_unique<TableCursor>(SortedTableDef());
  unsorted = std::make_unique<TableCursor>(UnsortedTableDef());
  EXPECT_FALSE(start());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(messages.shown[0].starts_with("Chyba: ")) << messages.shown[0];
  for (const auto& name : files()) EXPECT_EQ(name.find("poskodene"), std::string::npos) << name;
}

}  // namespace
}  // namespace tarabuk::test
