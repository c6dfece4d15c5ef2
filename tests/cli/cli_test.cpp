// tarabuk-cli from the shell: import a realistic export, sort it, dump.
#include <gtest/gtest.h>

#include "support/dbx_writer.h"
#include "support/temp_dir.h"
#include "platform/registry_file.h"
#include "util/cp1250.h"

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
                 "\"VEC\":\"RE: Otázka\",\"SPRAVA\":\"Ahoj\\r\\n\",\"EVCIS\":1}\n");
  // Without the option the import folders are not listed and nothing is read.
  WriteFileBytes(dir / "Tarabuk.ini", "");
  run("import-oe", &code);
  EXPECT_EQ(code, 1);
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
