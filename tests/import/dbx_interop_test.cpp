// Our picture of the store format against Debian's undbx: stores written by
// the test writer are extracted by undbx, message by message, and undbx must
// find every message with the text our reader finds and the writer stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "import/dbx_reader.h"
#include "support/dbx_writer.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"

namespace tarabuk::test {
namespace {

namespace fs = std::filesystem;

const std::string kUndbx = "/usr/bin/undbx";

std::string messageText(int i, std::size_t bodyLength) {
  std::string text = "From: \"Odosielatel " + std::to_string(i) + "\" <o" + std::to_string(i) +
                     "@example.sk>\r\nTo: konferencia@example.sk\r\nSubject: " + W("Otázka č. ") +
                     std::to_string(i) + "\r\nDate: Sun, 12 Jan 2003 10:00:00 +0100\r\n\r\n";
  const std::string line = W("Žltý kôň úpel ďábelské ódy. ") + std::to_string(i) + "\r\n";
  while (text.size() < bodyLength) text += line;
  return text.substr(0, std::max(bodyLength, text.find("\r\n\r\n") + 4));
}

std::vector<DbxMessage> messages(int count, int offset) {
  // Lengths around the block size, where a chain is most easily got wrong.
  const std::size_t lengths[] = {180, 511, 512, 513, 1024, 1500, 4000, 300};
  std::vector<DbxMessage> out;
  for (int i = 0; i < count; ++i) {
    DbxMessage m;
    const int n = offset + i;
    m.text = messageText(n, lengths[i % std::size(lengths)]);
    m.subject = W("Otázka č. ") + std::to_string(n);
    m.senderName = "Odosielatel " + std::to_string(n);
    m.senderAddress = "o" + std::to_string(n) + "@example.sk";
    m.receiverName = "Konferencia";
    m.receiverAddress = "konferencia@example.sk";
    m.messageId = "<" + std::to_string(n) + "@example.sk>";
    m.sentTime = FileTimeUtc(2003, 1, 12, 9, 0, n % 60);
    m.receivedTime = FileTimeUtc(2003, 1, 12, 9, 5, n % 60);
    m.directTextPosition = n % 2 == 0;
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<std::string> emlTexts(const fs::path& dir) {
  std::vector<std::string> texts;
  if (!fs::is_directory(dir)) return texts;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".eml") texts.push_back(ReadFileBytes(e.path()));
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST(DbxInterop, UndbxExtractsEveryMessageWithTheSameText) {
  ASSERT_TRUE(fs::exists(kUndbx)) << "undbx is installed by the set-up script";
  TempDir dir;
  const fs::path store = dir / "store";
  fs::create_directories(store);
  struct Folder {
    std::string file;
    std::vector<DbxMessage> messages;
    DbxOptions options;
  };
  // Many small nodes (several tree segments), one node, and a file whose last
  // tree segment starts with a freed node.
  const std::vector<Folder> folders = {
      {"Inbox.dbx", messages(130, 0), {3, false}},
      {"Debata.dbx", messages(7, 500), {51, false}},
      {"Stare.dbx", messages(12, 900), {2, true}},
  };
  std::vector<DbxFolder> index = {{0, 0xFFFFFFFF, "Outlook Express", "", 0x20, {}}};
  for (std::size_t i = 0; i < folders.size(); ++i) {
    MessageFileImage(folders[i].messages, folders[i].options).save(store / folders[i].file);
    index.push_back({static_cast<std::uint32_t>(i + 1), 0, folders[i].file.substr(0, folders[i].file.size() - 4),
                     folders[i].file, 0x04, {}});
  }
  FolderIndexImage(index, {2, false}).save(store / "Folders.dbx");

  int code = -1;
  const fs::path out = dir / "out";
  fs::create_directories(out);
  const std::string log = RunCommand(kUndbx + " " + store.string() + " " + out.string() + " 2>&1", &code);
  ASSERT_EQ(code, 0) << log;

  const std::string root = utf8ToCp1250(store.string());
  for (const auto& f : folders) {
    SCOPED_TRACE(f.file);
    std::vector<std::string> written;
    for (const auto& m : f.messages) written.push_back(m.text);
    std::sort(written.begin(), written.end());

    const auto list = ReadStoreFile(root, f.file);
    ASSERT_TRUE(list);
    std::vector<std::string> ours;
    for (const auto& m : list->messages) ours.push_back(ReadMessageText(root, f.file, m.textPosition));
    std::sort(ours.begin(), ours.end());

    const auto theirs = emlTexts(out / f.file.substr(0, f.file.size() - 4));
    EXPECT_EQ(theirs.size(), written.size()) << log;
    EXPECT_TRUE(theirs == written) << log;
    EXPECT_TRUE(ours == written);
  }

  // The folder index is no message file to undbx; to us it lists the folders.
  const auto list = ReadStoreFile(root, "folders.dbx");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->folders.size(), index.size());
  for (std::size_t i = 0; i < index.size(); ++i) EXPECT_EQ(list->folders[i].fileName, index[i].fileName);
}

}  // namespace
}  // namespace tarabuk::test
