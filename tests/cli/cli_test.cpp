// tarabuk-cli from the shell: import a realistic export, sort it, dump.
#include <gtest/gtest.h>

#include "support/dbx_writer.h"
#include "support/temp_dir.h"
#include "platform/registry_file.h"
#include "store/post_tables.h"
#include "store/record_number.h"
#include "store/table_cursor.h"
#include "util/cp1250.h"
#include "util/date.h"

namespace tarabuk::test {
namespace {

class CliTest : public ::testing::Test {
protected:
  std::string run(const std::string& arguments, int* code) {
    return RunCommand(std::string(TARABUK_CLI) + " --dir " + dir.path().string() + " --settings " +
                          (dir / "Tarabuk.ini").string() + " --date-format d.M.yyyy " + arguments + " 2>" +
                          (dir / "stderr.txt").string(),
                      code);
  }
  std::string errors() { return ReadFileBytes(dir / "stderr.txt"); }
  TempDir dir;
};

TEST_F(CliTest, ImportSortAndDump) {
  WriteFileBytes(dir / "Tarabuk.ini",
                 W("[Detekcia odpovede]\r\nPočet=1\r\n1=\"ODP:\"\r\n"
                   "[Pravidlá]\r\nPočet=2\r\n1=Účtovníctvo\r\nNadpis 1=\"faktúr\"\r\nTreeView 1=Účtovníctvo\r\n"
                   "2=Linux\r\nTelo 2=\"sane\"\r\nTreeView 2=Linux\r\n"));
  const std::string data = std::string(TARABUK_TEST_DATA) + "/export_slovak.txt";
  int code = -1;
  run("import-txt " + data, &code);
  EXPECT_EQ(code, 0) << errors();
  EXPECT_NE(errors().find("stored 4, already stored 1"), std::string::npos) << errors();
  run("import-txt " + data, &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(errors().find("stored 0, already stored 5"), std::string::npos) << errors();

  run("sort", &code);
  EXPECT_EQ(code, 0) << errors();
  EXPECT_NE(errors().find("Otázka: Idú sa priraďovať príspevy do diskusií.\n\nChcete pokračovať?"), std::string::npos)
      << errors();

  const std::string sorted = run("dump sorted --index VEC", &code);
  EXPECT_EQ(code, 0);
  const std::string line(70, '_');
  EXPECT_EQ(sorted,
            "{\"recno\":2,\"OD\":\"eva.kratka@gmail.com\",\"REPLY_TO\":\"eva.kratka@gmail.com\",\"DATUM\":\"2003-01-16\","
            "\"VEC\":\"Linux: ovládač pre skener\",\"SPRAVA\":\"Máte niekto skúsenosť so SANE?\\r\\r\","
            "\"DISKUSIA\":\"Linux\",\"OBLUBENE\":null,\"EVCIS\":2}\n"
            "{\"recno\":1,\"OD\":\"Ján Novák\",\"REPLY_TO\":\"jan.novak@post.sk\",\"DATUM\":\"2003-01-13\","
            "\"VEC\":\"Tlač faktúr z účtovníctva\",\"SPRAVA\":\"Dobrý deň,\\rako vytlačiť faktúru na ihličkovej "
            "tlačiarni?\\rĎakujem, Ján\\r\\r"
            "\\r" + line + "\\rPeter Malý, e-mail:peter.maly@t-com.sk\\r" + line +
            "\\r\\rSkúste v ovládači zapnúť voľbu \\\"Draft\\\".\\rPozdravujem,\\rPeter\\r"
            "\\r" + line + "\\rŠaňa Černý, e-mail:cerny@seznam.cz\\r" + line +
            "\\r\\rAhoj, mne to funguje bez problémov.\\rĽuboš\\r\\r\","
            "\"DISKUSIA\":\"Účtovníctvo\",\"OBLUBENE\":null,\"EVCIS\":1}\n");
  const std::string left = run("dump unsorted --filter \"not (REPLY_TO='*')\"", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(left, "");
}

TEST_F(CliTest, ImportFromOutlookExpress) {
  const auto store = dir / "Store";
  std::filesystem::create_directory(store);
  FolderIndexImage({{1, 0, "Konferencia", "Konferencia.dbx", {}, {}}}).save(store / "Folders.dbx");
  DbxMessage m;
  m.senderName = W("Ján Novák");
  m.senderAddress = "jan@x.sk";
  m.subject = "Re: Otázka";
  m.subject = W(m.subject);
  m.receivedTime = 126876240000000000ull;  // 21 January 2003, noon UTC
  m.text = W("Received: x\r\nX-PMFLAGS: 1\r\n\r\nahoj\r\n");
  MessageFileImage({m}).save(store / "Konferencia.dbx");
  RegistryFile(dir / "Tarabuk.reg").writeString("\\Software\\Microsoft\\Outlook Express", "Store Root", store.string());
  WriteFileBytes(dir / "Tarabuk.ini",
                 W("[Aplikácia]\r\nPracovať s Outlookom=1\r\n[Priečinky]\r\nPočet=1\r\n1=Konferencia\r\n"));
  int code = -1;
  run("--registry " + (dir / "Tarabuk.reg").string() + " import-oe", &code);
  EXPECT_EQ(code, 0) << errors();
  const std::string out = run("dump unsorted", &code);
  EXPECT_EQ(out, "{\"recno\":1,\"OD\":\"Ján Novák\",\"REPLY_TO\":\"jan@x.sk\",\"DATUM\":\"2003-01-21\","
                 "\"VEC\":\"RE: Otázka\",\"SPRAVA\":\"Ahoj\\r\\n\",\"EVCIS\":1,\"ODTLACOK\":\"01DD37CB7555782A\","
                 "\"ID_SPRAVY\":\"\",\"ODPOVED_NA\":\"\",\"V_DISKUSII\":null}\n");
  // Without the option the import folders are not listed and nothing is read.
  WriteFileBytes(dir / "Tarabuk.ini", "");
  run("import-oe", &code);
  EXPECT_EQ(code, 1);
}

// A command line program asks nothing: where Outlook's folder index cannot
// be read, it fails with the reason and leaves the settings as they are.
TEST_F(CliTest, ImportFromOutlookWithoutItsFolderIndexFailsAndChangesNoSetting) {
  const auto store = dir / "Store";
  std::filesystem::create_directory(store);
  RegistryFile(dir / "Tarabuk.reg").writeString("\\Software\\Microsoft\\Outlook Express", "Store Root", store.string());
  const std::string settings = W("[Aplikácia]\r\nPracovať s Outlookom=1\r\n[Priečinky]\r\nPočet=1\r\n1=Konferencia\r\n");
  WriteFileBytes(dir / "Tarabuk.ini", settings);
  for (const char* command : {"import-oe", "import-txt " TARABUK_TEST_DATA "/export_slovak.txt"}) {
    SCOPED_TRACE(command);
    int code = -1;
    run("--registry " + (dir / "Tarabuk.reg").string() + " " + command, &code);
    EXPECT_EQ(code, 1) << errors();
    EXPECT_NE(errors().find("Zoznam priečinkov Outlooku sa nedá prečítať"), std::string::npos) << errors();
    EXPECT_EQ(errors().find("Chcete zrušiť prácu s Outlookom?"), std::string::npos) << errors();
    EXPECT_EQ(ReadFileBytes(dir / "Tarabuk.ini"), settings);
  }
}

// What a command cannot read whole is said: a folder of tables that does not
// exist, a text line over 1 MB, an mbox message over 16 MB.
TEST_F(CliTest, WhatIsCutOrMissingIsSaid) {
  int code = -1;
  RunCommand(std::string(TARABUK_CLI) + " --dir " + (dir / "nie-je").string() + " dump unsorted 2>" +
                 (dir / "stderr.txt").string(),
             &code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(errors().find("Priečinok tabuliek " + (dir / "nie-je").string() + " neexistuje."), std::string::npos)
      << errors();
  EXPECT_FALSE(std::filesystem::exists(dir / "nie-je"));

  WriteFileBytes(dir / "long.txt", "Received: x\r\nDate: Mon, 12 Jan 2004 10:00\r\nFrom: a@b.sk\r\nSubject: dlhy\r\n\r\n" +
                                       std::string(1536 * 1024, 'x') + "\r\nkoniec\r\n");
  run("import-txt " + (dir / "long.txt").string(), &code);
  EXPECT_EQ(code, 0) << errors();
  EXPECT_NE(errors().find("stored 1, already stored 0, without a date 0, cut short 1"), std::string::npos) << errors();
  EXPECT_NE(errors().find("Príspevky uložené skrátené (riadok dlhší ako 1 MB): 1"), std::string::npos)
      << errors();

  WriteFileBytes(dir / "big.mbox", "From a@b.sk Mon Jan 12 10:00:00 2004\nFrom: a@b.sk\nDate: Mon, 12 Jan 2004 10:00\n"
                                   "Subject: velka\n\nzaciatok\n" + std::string(17u << 20, 'y') + "\n");
  run("import-mbox " + (dir / "big.mbox").string(), &code);
  EXPECT_NE(errors().find("cut short 1"), std::string::npos) << errors();
  EXPECT_NE(errors().find("Správy dlhšie ako 16 MB, z ktorých sa prečítal len začiatok: 1"), std::string::npos)
      << errors();
}

// The record numbers in the JSON lines that a command printed.
std::vector<int> recnos(const std::string& lines) {
  std::vector<int> out;
  for (std::size_t at = lines.find("{\"recno\":"); at != std::string::npos; at = lines.find("{\"recno\":", at + 1))
    out.push_back(std::stoi(lines.substr(at + 9)));
  return out;
}

TEST_F(CliTest, SearchPostsAndDiscussions) {
  WriteFileBytes(dir / "Tarabuk.ini",
                 W("[Detekcia odpovede]\r\nPočet=2\r\n1=\"ODP:\"\r\n2=\"RE:\"\r\n"
                   "[Pravidlá]\r\nPočet=2\r\n1=Účtovníctvo\r\nNadpis 1=\"faktúr\"\r\nTreeView 1=Účtovníctvo\r\n"
                   "2=Linux\r\nTelo 2=\"sane\"\r\nTreeView 2=Linux\r\n"));
  int code = -1;
  run("import-txt " + std::string(TARABUK_TEST_DATA) + "/export_slovak.txt", &code);
  ASSERT_EQ(code, 0) << errors();
  struct Case {
    const char* arguments;
    std::vector<int> found;
  };
  // 1 Ján Novák's question, 2 Peter Malý's "Re:", 3 Šaňa Černý's "Odp:", 4 Eva's question.
  const Case unsortedCases[] = {
      {"search unsorted --subject tlač", {1}},  // questions, as the program starts
      {"search unsorted --subject tlač --kind replies", {2, 3}},
      {"search unsorted --from PETER --kind all", {2}},
      {"search unsorted --from seznam.cz --kind all", {3}},
      {"search unsorted --text ovládači --kind all --dates 14.1.2003 14.1.2003", {2}},
  };
  for (const auto& c : unsortedCases) {
    EXPECT_EQ(recnos(run(c.arguments, &code)), c.found) << c.arguments;
    EXPECT_EQ(code, 0) << errors();
  }
  const std::string one = run("search unsorted --from novák", &code);
  EXPECT_EQ(one.substr(0, 40), "{\"recno\":1,\"OD\":\"Ján Novák\",\"REPLY_TO\"");

  run("sort", &code);
  ASSERT_EQ(code, 0) << errors();
  // 1 "Tlač faktúr" in Účtovníctvo with both replies appended, 2 Eva's in Linux.
  const Case sortedCases[] = {
      {"search sorted --text ovládač", {1}},
      {"search sorted --subject ovládač", {2}},
      {"search sorted --text sane --folder Linux", {2}},
      {"search sorted --text sane --folder Účtovníctvo", {}},
      {"search sorted --from a --dates 13.1.2003 15.1.2003", {1}},
      {"search sorted --from a --dates 16.1.2003 16.1.2003", {2}},
      {"search sorted --text cerny@seznam", {1}},  // a replier's address in its block
      {"search sorted --from eva --subject skener", {2}},
  };
  for (const auto& c : sortedCases) {
    EXPECT_EQ(recnos(run(c.arguments, &code)), c.found) << c.arguments;
    EXPECT_EQ(code, 0) << errors();
  }
  EXPECT_EQ(run("search sorted --text ovladac", &code), "");
  EXPECT_EQ(code, 0);
  EXPECT_NE(errors().find("Správa: Žiadne diskusie neboli nájdené."), std::string::npos) << errors();
  EXPECT_EQ(run("search unsorted --text ahoj --kind all", &code), "");  // attached posts are not found
  EXPECT_NE(errors().find("Správa: Žiadne príspevky neboli nájdené."), std::string::npos) << errors();

  for (const char* bad : {"search", "search both --text a", "search sorted", "search sorted --kind all --text a",
                          "search unsorted --folder Linux --text a", "search unsorted --kind some --text a",
                          "search unsorted --text a --dates 1.1.2003", "search unsorted --text a --dates 1.1.2003 x",
                          "search unsorted --text", "search unsorted --texts a"}) {
    run(bad, &code);
    EXPECT_EQ(code, 2) << bad;
  }
}

// A folder whose name ends in "*" is searched alone, not with the folders
// whose names it begins.
TEST_F(CliTest, SearchInAFolderEndingInAStar) {
  {
    SetShortDateFormat(DateFormat("d.M.yyyy"));
    TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
    OpenPostTables(sorted, unsorted, dir.path());
    for (const char* folder : {"Tla*", "Tlačiarne", "Tla", "tla*"}) {
      sorted.insert();
      sorted.setFieldText("OD", "Jan");
      sorted.setFieldDateText("DATUM", "1.2.2003");
      sorted.setFieldText("VEC", W("Tlač"));
      sorted.setFieldText("SPRAVA", W("ovládač"));
      sorted.setFieldText("DISKUSIA", W(folder));
      PostWithRecordNumber(sorted, "EVCIS");
    }
  }
  WriteFileBytes(dir / "Tarabuk.ini", "");
  int code = -1;
  EXPECT_EQ(recnos(run("search sorted --text ovládač --folder \"Tla*\"", &code)), (std::vector<int>{1, 4}));
  EXPECT_EQ(code, 0) << errors();
  EXPECT_EQ(recnos(run("search sorted --text ovládač --folder Tla", &code)), std::vector<int>{3});
  EXPECT_EQ(recnos(run("search sorted --text ovládač --folder \"T*\"", &code)), std::vector<int>{});
}

TEST_F(CliTest, UsageAndErrors) {
  int code = -1;
  run("", &code);
  EXPECT_EQ(code, 2);
  run("frobnicate", &code);
  EXPECT_EQ(code, 2);
  run("dump", &code);
  EXPECT_EQ(code, 2);
  run("dump unsorted --filter \"VEC='open\"", &code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(errors().find("Chyba: Neplatný filter"), std::string::npos) << errors();
  run("import-txt " + (dir / "missing.txt").string(), &code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(errors().find("Chyba: Súbor sa nepodarilo otvoriť!\n("), std::string::npos) << errors();
  run("sort", &code);  // no rules
  EXPECT_EQ(code, 1);
  EXPECT_NE(errors().find("Tarabuk: Pred zaradením príspevkov"), std::string::npos) << errors();
}

}  // namespace
}  // namespace tarabuk::test
