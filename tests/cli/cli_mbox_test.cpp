// tarabuk-cli import-mbox: archives of a list and a mail program's folder,
// imported twice and sorted; and a file that Python's mailbox module wrote
// imports to the fields that module reads from it.
#include <gtest/gtest.h>

#include "support/gzip_bytes.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"

namespace tarabuk::test {
namespace {

const std::string kScripts = std::string(TARABUK_TEST_DATA) + "/scripts/";
const std::string kPython = "/usr/bin/python3";

class CliMboxTest : public ::testing::Test {
protected:
  std::string run(const std::string& arguments, int* code) {
    return RunCommand("TZ=Europe/Bratislava " + std::string(TARABUK_CLI) + " --dir " + dir.path().string() +
                          " --settings " + (dir / "Tarabuk.ini").string() + " --date-format d.M.yyyy " + arguments +
                          " 2>" + (dir / "stderr.txt").string(),
                      code);
  }
  std::string errors() { return ReadFileBytes(dir / "stderr.txt"); }
  TempDir dir;
};

std::string post(const std::string& sender, const std::string& date, const std::string& subject,
                 const std::string& body) {
  return "From " + sender + "  " + date + "\nFrom: " + sender + "\nDate: " + date + "\nSubject: " + subject +
         "\nContent-Type: text/plain; charset=utf-8\n\n" + body + "\n\n";
}

TEST_F(CliMboxTest, AMaildirFolderAndEmlFilesImportAsArchivesDo) {
  // One file per message: no "From " line.
  const auto message = [](const std::string& body) {
    return "From: eva@post.sk\nDate: Tue, 5 Mar 2024 12:00:00 +0100\nSubject: Re: [linux-sk] Tlač faktúr\n"
           "Content-Type: text/plain; charset=utf-8\n\n" + body + "\n";
  };
  std::filesystem::create_directories(dir / "Maildir" / "cur");
  std::filesystem::create_directories(dir / "Maildir" / "new");
  WriteFileBytes(dir / "Maildir" / "cur" / "1709636400.M1P1.host:2,S", message("Ctrl+P."));
  WriteFileBytes(dir / "Maildir" / "new" / "1709640000.M2P1.host", message("A ešte duplex."));
  WriteFileBytes(dir / "saved.eml", message("Ctrl+P."));
  int code = -1;
  run("import-mbox " + (dir / "Maildir").string() + " " + (dir / "saved.eml").string(), &code);
  EXPECT_EQ(code, 0) << errors();
  EXPECT_NE(errors().find("stored 2, already stored 1"), std::string::npos) << errors();
  run("import-mbox " + (dir / "Maildir").string(), &code);
  EXPECT_NE(errors().find("stored 0, already stored 2"), std::string::npos) << errors();
}

TEST_F(CliMboxTest, ArchivesImportOnceAndSortIntoDiscussions) {
  WriteFileBytes(dir / "Tarabuk.ini",
                 W("[Pravidlá]\r\nPočet=1\r\n1=Účtovníctvo\r\nNadpis 1=\"faktúr\"\r\nTreeView 1=Účtovníctvo\r\n"));
  WriteFileBytes(dir / "2024-March.txt.gz",
                 GzipBytes(post("jan.novak at post.sk", "Mon, 4 Mar 2024 12:00:00 +0100", "[linux-sk] Tlač faktúr",
                                "Ako?") +
                           post("eva at post.sk", "Tue, 5 Mar 2024 12:00:00 +0100", "Re: [linux-sk] Tlač faktúr",
                                "Ctrl+P.")));
  WriteFileBytes(dir / "2024-April.txt.gz",
                 GzipBytes(post("eva at post.sk", "Mon, 1 Apr 2024 12:00:00 +0200", "[linux-sk] Skener", "SANE?")));
  WriteFileBytes(dir / "Inbox",
                 post("peter@t-com.sk", "Wed, 6 Mar 2024 12:00:00 +0100", "RE: [linux-sk] Tlač faktúr", "Draft."));
  const std::string files = (dir / "2024-March.txt.gz").string() + " " + (dir / "2024-April.txt.gz").string() +
                            " " + (dir / "Inbox").string();
  int code = -1;
  run("import-mbox " + files, &code);
  EXPECT_EQ(code, 0) << errors();
  EXPECT_NE(errors().find("stored 4, already stored 0"), std::string::npos) << errors();
  run("import-mbox " + files, &code);
  EXPECT_EQ(code, 0) << errors();
  EXPECT_NE(errors().find("stored 0, already stored 4"), std::string::npos) << errors();

  run("sort", &code);
  EXPECT_EQ(code, 0) << errors();
  const std::string sorted = run("dump sorted", &code);
  const std::string line(70, '_');
  EXPECT_EQ(sorted, "{\"recno\":1,\"OD\":\"jan.novak@post.sk\",\"REPLY_TO\":\"jan.novak@post.sk\","
                    "\"DATUM\":\"2024-03-04\",\"VEC\":\"Tlač faktúr\",\"SPRAVA\":\"Ako?\\r\\n"
                    "\\r" + line + "\\reva@post.sk, e-mail:eva@post.sk\\r" + line + "\\r\\rCtrl+P.\\r\\n"
                    "\\r" + line + "\\rpeter@t-com.sk, e-mail:peter@t-com.sk\\r" + line + "\\r\\rDraft.\\r\\n\","
                    "\"DISKUSIA\":\"Účtovníctvo\",\"OBLUBENE\":null,\"EVCIS\":1}\n");

  run("import-mbox " + (dir / "Tarabuk.ini").string(), &code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(errors().find("Chyba: Súbor nie je poštový archív vo formáte mbox!"), std::string::npos) << errors();
}

TEST_F(CliMboxTest, ReadsWhatPythonsMailboxModuleWrites) {
  int code = -1;
  const auto mbox = dir / "python.mbox";
  const auto expected = dir / "expected.jsonl";
  std::string out = RunCommand("TZ=Europe/Bratislava " + kPython + " " + kScripts + "mbox_interop.py write " +
                                   mbox.string() + " " + expected.string(),
                               &code);
  ASSERT_EQ(code, 0) << out;
  run("import-mbox " + mbox.string(), &code);
  ASSERT_EQ(code, 0) << errors();
  WriteFileBytes(dir / "dump.jsonl", run("dump unsorted", &code));
  out = RunCommand(kPython + " " + kScripts + "mbox_interop.py compare " + expected.string() + " " +
                       (dir / "dump.jsonl").string(),
                   &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace tarabuk::test
