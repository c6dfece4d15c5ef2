// Our tables as other dBASE tools see them, and their tables as we see them:
// Python's dbfread and Perl's XBase read what we write, and a dBASE III table
// written by Python's dbf package opens here with the same values.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "import/post_record.h"
#include "store/post_fixture.h"
#include "util/cp1250.h"
#include "util/fingerprint.h"
#include "util/json_text.h"

namespace fs = std::filesystem;

namespace tarabuk::test {
namespace {

const std::string kScripts = std::string(TARABUK_TEST_DATA) + "/scripts/";
// Debian's interpreter, where python3-dbfread and python3-dbf live.
const std::string kPython = "/usr/bin/python3";

std::string Tool(const std::string& command) {
  int code = 0;
  const std::string out = RunCommand(command, &code);
  EXPECT_EQ(code, 0) << command << "\n" << out;
  return out;
}
std::string DbfreadDump(const fs::path& dbf) {
  return Tool(kPython + " " + kScripts + "dbfread_dump.py " + dbf.string());
}
std::string PythonDbfDump(const fs::path& dbf) {
  return Tool(kPython + " " + kScripts + "dbf_read_dump.py " + dbf.string());
}
std::string XBaseMemos(const fs::path& dbf) {
  return Tool("perl " + kScripts + "xbase_memos.pl " + dbf.string() + " SPRAVA");
}

// A dump of dbfread_dump.py or dbf_read_dump.py as it reads once the table
// has the added fields, blank in every record.
std::string WithBlankAddedFields(const std::string& dump) {
  const std::string fields = "F ODTLACOK C 16 0\nF ID_SPRAVY C 16 0\nF ODPOVED_NA C 64 0\nF V_DISKUSII N 10 0\n",
                    blanks = "ODTLACOK \"\"\nID_SPRAVY \"\"\nODPOVED_NA \"\"\nV_DISKUSII null\n";
  std::string out, line;
  bool inFields = true, inRecord = false;
  std::istringstream in(dump);
  while (std::getline(in, line)) {
    if (line.starts_with("R ")) {
      if (inFields) out += fields;
      if (inRecord) out += blanks;
      inFields = false;
      inRecord = true;
    }
    out += line + "\n";
  }
  if (inFields) out += fields;
  if (inRecord) out += blanks;
  return out;
}

TEST_F(PostTablesTest, DbfreadReadsOurTablesWithTheSameFieldsAndValues) {
  const std::string longText = "Dobrý deň,\r\nšťastný nový rok! „úvodzovky“ – pomlčka\r\n" +
                               std::string(3000, 'x') + "\r\nkoniec";
  add(*sorted, {"Ján Novák", "jan@novak.sk", "12.1.2003", "Tlač faktúr", longText});
  add(*sorted, {"Eva", "", "", "", ""});
  sorted->first();
  sorted->edit();
  sorted->setFieldText("DISKUSIA", W("Účtovníctvo"));
  sorted->setFieldBool("OBLUBENE", true);
  sorted->post();
  // A text rewritten longer goes to new blocks; the reader must see the new one.
  sorted->next();
  sorted->edit();
  sorted->setFieldText("SPRAVA", W("najprv krátky"));
  sorted->post();
  sorted->edit();
  sorted->setFieldText("SPRAVA", W("potom dlhší text: ") + std::string(600, 'y'));
  sorted->post();
  closeAll();

  const std::string expected =
      "F OD C 20 0\nF REPLY_TO C 25 0\nF DATUM D 8 0\nF VEC C 40 0\nF SPRAVA M 10 0\n"
      "F DISKUSIA C 20 0\nF OBLUBENE L 1 0\nF EVCIS F 20 0\n"
      "R 1\nOD \"Ján Novák\"\nREPLY_TO \"jan@novak.sk\"\nDATUM \"2003-01-12\"\nVEC \"Tlač faktúr\"\n"
      "SPRAVA " + JsonString(longText) + "\nDISKUSIA \"Účtovníctvo\"\nOBLUBENE true\nEVCIS 1.0\n"
      "R 2\nOD \"Eva\"\nREPLY_TO \"\"\nDATUM null\nVEC \"\"\n"
      "SPRAVA " + JsonString("potom dlhší text: " + std::string(600, 'y')) +
      "\nDISKUSIA \"\"\nOBLUBENE null\nEVCIS 2.0\n";
  const std::string texts[] = {W(longText), W("potom dlhší text: ") + std::string(600, 'y')};
  std::string expectedTexts;
  for (std::size_t i = 0; i < 2; ++i)
    expectedTexts += "R " + std::to_string(i + 1) + " " + std::to_string(texts[i].size()) + "\n" + texts[i] + "\n";
  // As the writes leave the memo file (stamped as holding unused blocks),
  // and as the start-up pack writes it anew (stamped compact).
  for (const char* stamp : {"TARABUKU", "TARABUKC"}) {
    SCOPED_TRACE(stamp);
    if (std::string(stamp) == "TARABUKC") {
      reopen();
      closeAll();
    }
    EXPECT_EQ(ReadFileBytes(dir / "zaradene.dbt").substr(504, 8), stamp);
    int code = 0;
    const std::string out =
        RunCommand(kPython + " " + kScripts + "dbfread_dump.py " + (dir / "zaradene.dbf").string(), &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(out, expected);
    const std::string xbase =
        RunCommand("perl " + kScripts + "xbase_memos.pl " + (dir / "zaradene.dbf").string() + " SPRAVA", &code);
    ASSERT_EQ(code, 0) << xbase;
    EXPECT_EQ(xbase, expectedTexts);
  }
}

TEST_F(PostTablesTest, DbaseThreeTableFromPythonDbfOpensWithTheSameValues) {
  closeAll();
  int code = 0;
  const auto base = dir / "cudzia";
  const std::string out = RunCommand(kPython + " " + kScripts + "dbf_write_db3.py " + base.string() + " 2>&1", &code);
  ASSERT_EQ(code, 0) << out;
  TableCursor c(UnsortedTableDef());
  c.setFolder(dir.path());
  c.setTableName("cudzia.DBF");
  c.open();
  ASSERT_EQ(c.recordCount(), 3);
  struct Expected {
    const char *od, *replyTo, *datum, *vec;
    std::string sprava;
    double evcis;
  };
  const Expected rows[] = {
      {"Ján Novák", "jan@novak.sk", "12.1.2003", "RE: Tlač faktúr",
       "Dobrý deň,\r\nšťastný nový rok!\r\n" + [] {
         std::string s;
         for (int i = 0; i < 700; ++i) s += "ľ";
         return s;
       }(),
       1},
      {"Eva", "*", "", "Otázka", "", 2},
      {"Čestmír Ďurčo", "c@x.cz", "31.12.1999", "Žltý kôň", "krátky", 3},
  };
  c.first();
  for (const auto& e : rows) {
    EXPECT_EQ(cp1250ToUtf8(c.fieldText("OD")), e.od);
    EXPECT_EQ(cp1250ToUtf8(c.fieldText("REPLY_TO")), e.replyTo);
    EXPECT_EQ(c.fieldDateText("DATUM"), e.datum);
    EXPECT_EQ(cp1250ToUtf8(c.fieldText("VEC")), e.vec);
    EXPECT_EQ(cp1250ToUtf8(c.fieldText("SPRAVA")), e.sprava);
    EXPECT_EQ(c.fieldNumber("EVCIS"), e.evcis);
    c.next();
  }
  // The filter language and the record-number step work on it as on ours.
  c.setFiltered(true);
  c.setFilterText(W("VEC='žltý*'"));
  EXPECT_EQ(c.recNo(), 3);
  c.setFilterText("");
  EXPECT_EQ(add(c, {"Nový", "n@x.sk", "1.1.2004", "Ďalší", "text za koncom"}), 4);
  c.close();
  c.open();
  c.setFilterText("EVCIS=4");
  EXPECT_EQ(cp1250ToUtf8(c.fieldText("SPRAVA")), "text za koncom");
  c.close();
  const std::string dump = RunCommand(kPython + " " + kScripts + "dbfread_dump.py " + base.string() + ".dbf", &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(dump.find("SPRAVA \"text za koncom\""), std::string::npos) << dump;
}

TEST_F(PostTablesTest, APackedDbaseThreeTableKeepsItsTextsForOtherTools) {
  closeAll();
  int code = 0;
  const auto base = dir / "cudzia";
  const std::string out = RunCommand(kPython + " " + kScripts + "dbf_write_db3.py " + base.string() + " 2>&1", &code);
  ASSERT_EQ(code, 0) << out;
  const auto before = fs::file_size(base.string() + ".dbt");
  const std::string longer = W("dlhší text: ") + std::string(900, 'z');
  {
    TableCursor c(UnsortedTableDef());
    c.setFolder(dir.path());
    c.setTableName("cudzia.DBF");
    ASSERT_TRUE(c.ExclusiveTable());
    c.setFiltered(true);
    c.setFilterText("EVCIS=3");
    c.edit();
    c.setFieldText("SPRAVA", longer);
    c.post();
    const auto grown = fs::file_size(base.string() + ".dbt");
    ASSERT_GT(grown, before);
    c.PackTable();
    EXPECT_LT(fs::file_size(base.string() + ".dbt"), grown);
    c.close();
  }
  const std::string dump = RunCommand(kPython + " " + kScripts + "dbfread_dump.py " + base.string() + ".dbf", &code);
  EXPECT_EQ(code, 0);
  std::string ls;
  for (int i = 0; i < 700; ++i) ls += "ľ";
  EXPECT_NE(dump.find("SPRAVA " + JsonString("Dobrý deň,\r\nšťastný nový rok!\r\n" + ls)), std::string::npos) << dump;
  EXPECT_NE(dump.find("SPRAVA " + JsonString(cp1250ToUtf8(longer))), std::string::npos) << dump;
}

// The unsorted table as the imports write it now, with the fingerprint of
// each text and the hash of its Message-ID in the added fields.
TEST_F(PostTablesTest, DbfreadAndXBaseReadTheUnsortedTableWithItsAddedFields) {
  const std::string longText = "Dobrý deň,\r\nako vytlačiť faktúru?\r\n" + std::string(2000, 'x') + "\r\nĎakujem";
  const ImportedPost posts[] = {
      {W("Ján Novák"), "jan@novak.sk", W("Tlač faktúr"), "12.1.2003", W(longText), "<a1@novak.sk>", ""},
      {"Eva", "", W("RE: Tlač faktúr"), "13.1.2003", W("Skúste Ctrl+P.\r\n"), "", "", "", "<a1@novak.sk>", ""},
  };
  for (const auto& p : posts) StorePost(*unsorted, p);
  closeAll();
  const std::string fingerprints[] = {TextFingerprint(posts[0].text), TextFingerprint(posts[1].text)};
  const std::string id = MessageIdHash(posts[0].messageId);
  ASSERT_EQ(fingerprints[0].size(), 16u);
  ASSERT_EQ(id.size(), 16u);
  const std::string expected =
      "F OD C 20 0\nF REPLY_TO C 25 0\nF DATUM D 8 0\nF VEC C 40 0\nF SPRAVA M 10 0\nF EVCIS F 20 0\n"
      "F ODTLACOK C 16 0\nF ID_SPRAVY C 16 0\nF ODPOVED_NA C 64 0\nF V_DISKUSII N 10 0\n"
      "R 1\nOD \"Ján Novák\"\nREPLY_TO \"jan@novak.sk\"\nDATUM \"2003-01-12\"\nVEC \"Tlač faktúr\"\nSPRAVA " +
      JsonString(longText) + "\nEVCIS 1.0\nODTLACOK \"" + fingerprints[0] + "\"\nID_SPRAVY \"" + id + "\"\n" +
      "ODPOVED_NA \"\"\nV_DISKUSII null\n" +
      "R 2\nOD \"Eva\"\nREPLY_TO \"\"\nDATUM \"2003-01-13\"\nVEC \"RE: Tlač faktúr\"\n"
      "SPRAVA \"Skúste Ctrl+P.\\r\\n\"\nEVCIS 2.0\nODTLACOK \"" + fingerprints[1] + "\"\nID_SPRAVY \"\"\n" +
      "ODPOVED_NA \"" + id + "\"\nV_DISKUSII null\n";
  EXPECT_EQ(DbfreadDump(dir / "nezaradene.dbf"), expected);
  std::string texts;
  for (std::size_t i = 0; i < 2; ++i)
    texts += "R " + std::to_string(i + 1) + " " + std::to_string(posts[i].text.size()) + "\n" + posts[i].text + "\n";
  EXPECT_EQ(XBaseMemos(dir / "nezaradene.dbf"), texts);
}

// An earlier table that the start-up gave the added fields reads in other
// tools as it read before, with the fields blank, its deleted record still
// deleted, and a post stored since with them filled: one written by an
// earlier version of this program, and a dBASE III one of the dbf package,
// which reads it again as well.
TEST_F(PostTablesTest, AnEarlierTableGivenTheAddedFieldsReadsInOtherToolsAsBefore) {
  struct Case {
    const char* writer;
    bool dbase3;
  };
  for (const Case c : {Case{"an earlier version", false}, Case{"the dbf package", true}}) {
    SCOPED_TRACE(c.writer);
    closeAll();
    for (const char* ext : {".dbf", ".dbt", ".mdx"}) fs::remove(dir / (std::string("nezaradene") + ext));
    if (c.dbase3) {
      Tool(kPython + " " + kScripts + "dbf_write_db3.py " + (dir / "nezaradene").string() + " 2>&1");
    } else {
      TableDef earlierDef = UnsortedTableDef();
      earlierDef.fields.resize(6);
      TableCursor earlier(earlierDef);
      earlier.setFolder(dir.path());
      earlier.setTableName(kUnsortedTableName);
      earlier.createTable();
      earlier.open();
      add(earlier, {"Ján Novák", "jan@novak.sk", "12.1.2003", "Tlač faktúr",
                    "Dobrý deň,\r\n" + std::string(1500, 'x') + "\r\nkoniec"});
      add(earlier, {"Peter Malý", "p@x.sk", "13.1.2003", "RE: Tlač faktúr", "zmazaná odpoveď"});
      add(earlier, {"Eva", "", "", "", ""});
    }
    // Another dBASE tool deleted the second record.
    const fs::path dbf = dir / "nezaradene.dbf";
    std::string bytes = ReadFileBytes(dbf);
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    bytes[(at(8) | at(9) << 8) + (at(10) | at(11) << 8)] = '*';
    WriteFileBytes(dbf, bytes);

    const std::string readBefore = DbfreadDump(dbf), textsBefore = XBaseMemos(dbf);
    const std::string dbfBefore = c.dbase3 ? PythonDbfDump(dbf) : "";
    ASSERT_NE(readBefore.find("R 2\n"), std::string::npos) << readBefore;
    ASSERT_EQ(readBefore.find("R 3\n"), std::string::npos) << readBefore;
    if (c.dbase3) {
      ASSERT_NE(dbfBefore.find("R 2 deleted\n"), std::string::npos) << dbfBefore;
    }
    reopen();
    ASSERT_TRUE(unsorted->hasField(kMessageIdField));
    const ImportedPost post{W("Zuzana Malá"), "z@x.sk", W("RE: Tlač"), "14.1.2003", W("Už ide.\r\n"), "<z1@x.sk>", ""};
    StorePost(*unsorted, post);
    closeAll();

    const std::string values =
        "OD \"Zuzana Malá\"\nREPLY_TO \"z@x.sk\"\nDATUM \"2003-01-14\"\nVEC \"RE: Tlač\"\n"
        "SPRAVA \"Už ide.\\r\\n\"\nEVCIS " +
        std::string(c.dbase3 ? "4" : "4.0") + "\nODTLACOK \"" + TextFingerprint(post.text) + "\"\nID_SPRAVY \"" +
        MessageIdHash(post.messageId) + "\"\nODPOVED_NA \"\"\nV_DISKUSII null\n";
    EXPECT_EQ(DbfreadDump(dbf), WithBlankAddedFields(readBefore) + "R 3\n" + values);
    EXPECT_EQ(XBaseMemos(dbf), textsBefore + "R 4 " + std::to_string(post.text.size()) + "\n" + post.text + "\n");
    if (c.dbase3) {
      EXPECT_EQ(PythonDbfDump(dbf), WithBlankAddedFields(dbfBefore) + "R 4\n" + values);
    }
  }
}

}  // namespace
}  // namespace tarabuk::test
