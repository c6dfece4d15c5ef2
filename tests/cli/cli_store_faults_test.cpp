// tarabuk-cli when the disk refuses writes: a full disk, a read-only medium,
// an index file that cannot be written at the end. Reading goes on, a failed
// write is an error with exit status 1, and nothing stored before is lost.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "util/cp1250.h"

namespace fs = std::filesystem;

namespace tarabuk::test {
namespace {

const std::string kExport = std::string(TARABUK_TEST_DATA) + "/export_slovak.txt";

class CliStoreFaultsTest : public ::testing::Test {
protected:
  void SetUp() override {
    WriteFileBytes(dir / "Tarabuk.ini",
                   W("[Detekcia odpovede]\r\nPočet=1\r\n1=\"ODP:\"\r\n"
                     "[Pravidlá]\r\nPočet=1\r\n1=Linux\r\nTelo 1=\"sane\"\r\nTreeView 1=Linux\r\n"));
  }
  // The command line for the tables in folder; stderr goes to the file err.
  std::string cli(const fs::path& folder, const std::string& arguments, const std::string& err) {
    return std::string(TARABUK_CLI) + " --dir " + folder.string() + " --settings " + (dir / "Tarabuk.ini").string() +
           " --date-format d.M.yyyy " + arguments + " 2>" + (dir / err).string();
  }
  std::string run(const fs::path& folder, const std::string& arguments, int* code) {
    return RunCommand(cli(folder, arguments, "stderr.txt"), code);
  }
  std::string errors(const std::string& err = "stderr.txt") { return ReadFileBytes(dir / err); }
  TempDir dir;
};

// The index file of the sorted table cannot be replaced when the run ends:
// the run fails with the reason instead of reporting its success.
TEST_F(CliStoreFaultsTest, AnIndexWriteThatFailsAtTheEndIsAnError) {
  int code = -1;
  run(dir.path(), "import-txt " + kExport, &code);
  ASSERT_EQ(code, 0) << errors();
  fs::create_directory(dir / "zaradene.mdx.tmp");  // where the new index file would be written
  run(dir.path(), "sort", &code);
  EXPECT_EQ(code, 1) << errors();
  EXPECT_NE(errors().find("zaradene.mdx"), std::string::npos) << errors();
  EXPECT_EQ(errors().find("discussions created"), std::string::npos) << errors();
  // The discussions are stored all the same, and the next run writes the index.
  fs::remove(dir / "zaradene.mdx.tmp");
  const std::string sorted = run(dir.path(), "dump sorted", &code);
  EXPECT_EQ(code, 0) << errors();
  EXPECT_NE(sorted.find("\"DISKUSIA\":\"Linux\""), std::string::npos) << sorted;
}

// A small file system of its own, filled up and then made read-only, in a
// mount namespace of the test's own (where the system allows one).
TEST_F(CliStoreFaultsTest, AFullDiskAndAReadOnlyMediumStillRead) {
  int code = -1;
  RunCommand("unshare -rm true 2>/dev/null", &code);
  if (code != 0) GTEST_SKIP() << "no mount namespace for a small file system";
  const fs::path tables = dir / "tables", mnt = dir / "mnt";
  fs::create_directories(tables);
  fs::create_directories(mnt);
  run(tables, "import-txt " + kExport, &code);
  ASSERT_EQ(code, 0) << errors();
  const std::string before = run(tables, "dump unsorted", &code);
  ASSERT_EQ(code, 0);
  ASSERT_FALSE(before.empty());
  WriteFileBytes(dir / "more.txt",
                 "Received: x\r\nDate: 1 Feb 2003 10:00:00 +0100\r\nFrom: a@b.sk\r\nSubject: nová\r\n\r\n" +
                     std::string(20000, 'n') + "\r\n");

  auto step = [&](const std::string& name, const std::string& arguments) {
    return cli(mnt, arguments, name + ".err") + " >" + (dir / (name + ".out")).string() + "; echo " + name +
           "=$? >>" + (dir / "codes").string() + "\n";
  };
  const std::string script =
      "mount -t tmpfs -o size=256k tmpfs " + mnt.string() + " || exit 3\n" + "cp " + tables.string() + "/* " +
      mnt.string() + "/\n" +
      // An index file older than its table: stale, as another tool leaves it.
      "touch -d 2001-01-01 " + mnt.string() + "/nezaradene.mdx\n" + "head -c 10000000 /dev/zero >" + mnt.string() +
      "/fill 2>/dev/null\n" + step("full_dump", "dump unsorted") +
      step("full_import", "import-txt " + (dir / "more.txt").string()) + "rm " + mnt.string() + "/fill\n" +
      step("freed_dump", "dump unsorted") + "mount -o remount,ro " + mnt.string() + " || exit 4\n" +
      step("ro_dump", "dump unsorted") + step("ro_import", "import-txt " + (dir / "more.txt").string());
  WriteFileBytes(dir / "script.sh", script);
  RunCommand("unshare -rm sh " + (dir / "script.sh").string(), &code);
  if (code == 3) GTEST_SKIP() << "no tmpfs in the mount namespace";
  ASSERT_EQ(code, 0);
  const std::string codes = ReadFileBytes(dir / "codes");
  auto out = [&](const std::string& name) { return ReadFileBytes(dir / (name + ".out")); };
  auto err = [&](const std::string& name) { return ReadFileBytes(dir / (name + ".err")); };

  // Full: reading needs no write, storing fails with the reason.
  EXPECT_NE(codes.find("full_dump=0"), std::string::npos) << codes << err("full_dump");
  EXPECT_EQ(out("full_dump"), before);
  EXPECT_NE(codes.find("full_import=1"), std::string::npos) << codes << err("full_import");
  EXPECT_NE(err("full_import").find("Chyba"), std::string::npos) << err("full_import");
  // Space again: every post stored before is there, unchanged.
  EXPECT_NE(codes.find("freed_dump=0"), std::string::npos) << codes << err("freed_dump");
  EXPECT_EQ(out("freed_dump").substr(0, before.size()), before);
  // Read-only: browsing works with a notice, storing is refused.
  EXPECT_NE(codes.find("ro_dump=0"), std::string::npos) << codes << err("ro_dump");
  EXPECT_EQ(out("ro_dump"), out("freed_dump"));
  EXPECT_NE(err("ro_dump").find("sa dá len čítať"), std::string::npos) << err("ro_dump");
  EXPECT_NE(codes.find("ro_import=1"), std::string::npos) << codes << err("ro_import");
  EXPECT_NE(err("ro_import").find("nedá zapisovať"), std::string::npos) << err("ro_import");
}

}  // namespace
}  // namespace tarabuk::test
