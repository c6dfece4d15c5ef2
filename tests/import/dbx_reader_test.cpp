#include "import/dbx_reader.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "import/store_root.h"
#include "support/dbx_writer.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"
#include "util/cp1250.h"
#include "platform/registry_file.h"

namespace tarabuk::test {
namespace {

namespace fs = std::filesystem;

// --- Store root and paths -------------------------------------------------

TEST(StoreRoot, MainValueFirstThenTheDefaultIdentity) {
  const std::string oe = "[HKEY_CURRENT_USER\\Software\\Microsoft\\Outlook Express]\r\n";
  const std::string ids = "[HKEY_CURRENT_USER\\Identities]\r\n\"Default User ID\"=\"{A1}\"\r\n";
  const std::string idRoot =
      "[HKEY_CURRENT_USER\\Identities\\{A1}\\Software\\Microsoft\\Outlook Express\\5.0]\r\n"
      "\"Store Root\"=\"%UserProfile%\\\\Identita\"\r\n";
  struct Case {
    const char* name;
    std::string file;
    const char* expected;
  } cases[] = {
      {"main value set: identities not read", oe + "\"Store Root\"=\"D:\\\\Pošta\"\r\n" + ids + idRoot,
       "D:\\Pošta"},
      {"main value empty", oe + "\"Store Root\"=\"\"\r\n" + ids + idRoot, "%UserProfile%\\Identita"},
      {"main value missing", ids + idRoot, "%UserProfile%\\Identita"},
      {"identity without its key", oe + ids, ""},
      {"no default identity", idRoot, ""},
      {"nothing at all", "", ""},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir / "Tarabuk.reg", c.file);
    EXPECT_EQ(cp1250ToUtf8(ReadStoreRoot(RegistryFile(dir / "Tarabuk.reg"))), c.expected);
  }
  EXPECT_FALSE(RegistryFile(dir / "Tarabuk.reg").hasKey("\\Software\\Microsoft\\Outlook Express"));
}

TEST(StoreRoot, StoreFilePaths) {
  TempDir dir;
  WriteFileBytes(dir / "Folders.dbx", "");
  const std::string root = dir.path().string();
  EXPECT_EQ(StoreFilePath("", "folders.dbx"), fs::path("/folders.dbx"));
  EXPECT_EQ(StoreFilePath("/x/Store", "Inbox.dbx"), fs::path("/x/Store/Inbox.dbx"));
  EXPECT_EQ(StoreFilePath("/x/Store\\", "Inbox.dbx"), fs::path("/x/Store/Inbox.dbx"));
  EXPECT_EQ(StoreFilePath("\\x\\Store", "Inbox.dbx"), fs::path("/x/Store/Inbox.dbx"));
  // A store copied from Windows keeps its own spelling.
  EXPECT_EQ(StoreFilePath(root, "folders.dbx"), dir / "Folders.dbx");
  EXPECT_EQ(StoreFilePath(root, "FOLDERS.DBX"), dir / "Folders.dbx");
  EXPECT_EQ(StoreFilePath(root + "\\", "Inbox.dbx"), dir / "Inbox.dbx");
  EXPECT_EQ(StoreFilePath(W("/x/Pošta"), "Inbox.dbx"), fs::path("/x/Pošta/Inbox.dbx"));
}

// --- Reading store files --------------------------------------------------

class DbxReaderTest : public ::testing::Test {
 protected:
  std::string root() const { return dir.path().string(); }

  std::vector<std::string> subjects(const std::string& file) {
    const auto list = ReadStoreFile(root(), file);
    EXPECT_TRUE(list);
    std::vector<std::string> out;
    if (list)
      for (const auto& m : list->messages) out.push_back(m.subject);
    return out;
  }

  TempDir dir;
};

std::vector<DbxMessage> numbered(int count) {
  std::vector<DbxMessage> out;
  for (int i = 0; i < count; ++i) {
    DbxMessage m;
    m.subject = "s" + std::to_string(i);
    m.text = "Subject: s" + std::to_string(i) + "\r\n\r\ntext " + std::to_string(i) + "\r\n";
    out.push_back(m);
  }
  return out;
}

std::vector<std::string> names(std::initializer_list<int> order) {
  std::vector<std::string> out;
  for (const int i : order) out.push_back("s" + std::to_string(i));
  return out;
}

TEST_F(DbxReaderTest, FolderIndexGivesFolderRecordsInTreeOrder) {
  const std::vector<DbxFolder> folders = {
      {0, 0xFFFFFFFF, "Outlook Express", "", 0x20, {}},  // flags only (id 6): listed
      {1, 0, W("Doručená pošta"), "Inbox.dbx", 0x04, {}},
      {2, 0, "Debata", "Debata.dbx", std::nullopt, {}},  // file name only (id 3)
      {3, 0, "Bez súboru", "", std::nullopt, {DbxProperty::Number(0x07, 5)}},  // neither: dropped
      {4, 1, W("Účty"), "Ucty.dbx", 0x04, {}},
      {5, 1, "Konferencia", "konferencia.dbx", 0x04, {}},
      {6, 1, "Archív", "Archiv.dbx", 0x04, {DbxProperty::Direct(0x83, 7)}},
  };
  const auto img = FolderIndexImage(folders, {2, false});
  ASSERT_GT(img.nodes.size(), 2u);
  img.save(dir / "Folders.dbx");

  const auto list = ReadStoreFile(root(), "folders.dbx");
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->messages.empty());
  ASSERT_EQ(list->folders.size(), 6u);
  const std::vector<std::size_t> listed = {0, 1, 2, 4, 5, 6};
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const auto& want = folders[listed[i]];
    const auto& got = list->folders[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.index, want.index);
    EXPECT_EQ(got.parentIndex, want.parentIndex & 0xFFFFFF);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.fileName, want.fileName);
  }

  // Only the exact name reads folder records; any other reads the same file
  // as message records, one for every record the walk meets.
  const auto asMessages = ReadStoreFile(root(), "Folders.dbx");
  ASSERT_TRUE(asMessages);
  EXPECT_TRUE(asMessages->folders.empty());
  ASSERT_EQ(asMessages->messages.size(), folders.size());
  for (std::size_t i = 0; i < folders.size(); ++i) {
    EXPECT_EQ(asMessages->messages[i].index, folders[i].index);
    EXPECT_EQ(asMessages->messages[i].recordPosition, img.records[i]);
  }
}

TEST_F(DbxReaderTest, MessageRecordFieldsFromTheirProperties) {
  DbxMessage full;
  full.text = "From: a\r\n\r\nbody\r\n";
  full.subject = W("Re: Otázka");
  full.senderName = W("Ján Novák");
  full.senderAddress = "jan@novak.sk";
  full.receiverName = "Konferencia";
  full.messageId = "<1@x>";
  full.sentTime = FileTimeUtc(2003, 1, 12, 8);
  full.receivedTime = FileTimeUtc(2003, 1, 12, 9);
  full.extra = {DbxProperty::Text(0x1B, "00000001"), DbxProperty::Text(0x1A, "Mail"),
                DbxProperty::Text(0x09, "Jan <jan@novak.sk>"), DbxProperty::Text(0x0A, "<0@x>"),
                DbxProperty::Text(0x0B, "news:1"), DbxProperty::Text(0x14, "k@x.sk")};
  DbxMessage direct = full;
  direct.directTextPosition = true;
  direct.extra.clear();
  DbxMessage bare;  // no text, no time, no names
  DbxMessage twice;
  twice.subject = "first";
  twice.extra = {DbxProperty::Text(0x08, "second")};  // the later one counts
  const auto img = MessageFileImage({full, direct, bare, twice});
  img.save(dir / "Inbox.dbx");

  const auto list = ReadStoreFile(root(), "inbox.dbx");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->messages.size(), 4u);
  const auto& m = list->messages[0];
  EXPECT_EQ(m.index, 1u);
  EXPECT_EQ(m.flags, 0x81u);
  EXPECT_EQ(m.accountRegistryKey, "00000001");
  EXPECT_EQ(m.accountName, "Mail");
  EXPECT_EQ(m.messageId, "<1@x>");
  EXPECT_EQ(m.sentTime, full.sentTime);
  EXPECT_EQ(m.receivedTime, full.receivedTime);
  EXPECT_EQ(m.subject, full.subject);
  EXPECT_EQ(m.senderName, full.senderName);
  EXPECT_EQ(m.senderAddressAndName, "Jan <jan@novak.sk>");
  EXPECT_EQ(m.receiverName, "Konferencia");
  EXPECT_EQ(m.senderAddress, "jan@novak.sk");
  EXPECT_EQ(m.repliedToMessageId, "<0@x>");
  EXPECT_EQ(m.newsgroupArticle, "news:1");
  EXPECT_EQ(m.messageSize, full.text.size());
  EXPECT_EQ(m.textPosition, static_cast<std::int32_t>(img.blocks[0][0]));
  EXPECT_EQ(m.recordPosition, img.records[0]);
  EXPECT_EQ(ReadMessageText(root(), "Inbox.dbx", m.textPosition), full.text);

  EXPECT_EQ(list->messages[1].textPosition, static_cast<std::int32_t>(img.blocks[1][0]));
  EXPECT_EQ(ReadMessageText(root(), "Inbox.dbx", list->messages[1].textPosition), full.text);

  const auto& b = list->messages[2];
  EXPECT_EQ(b.textPosition, 0);
  EXPECT_EQ(b.receivedTime, 0u);
  EXPECT_EQ(b.subject, "");
  EXPECT_EQ(b.recordPosition, img.records[2]);
  EXPECT_EQ(ReadMessageText(root(), "Inbox.dbx", b.textPosition), "");
  EXPECT_FALSE(FileTimeToLocalDate(b.receivedTime));

  EXPECT_EQ(list->messages[3].subject, "second");
}

TEST_F(DbxReaderTest, DeepTreeIsReadInItemOrder) {
  const auto img = MessageFileImage(numbered(300), {3, false});
  ASSERT_GT(img.nodes.size(), 50u);  // several tree segments
  img.save(dir / "Inbox.dbx");
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) expected.push_back("s" + std::to_string(i));
  EXPECT_EQ(subjects("Inbox.dbx"), expected);
}

// The header word at 48 names the last tree segment; what starts it need
// not be the root. The walk starts at the root kept at 228 and falls back to
// the word at 48 only when no node stands at 228.
TEST_F(DbxReaderTest, WalkStartsAtTheRootAndFallsBackToTheLastTreeSegment) {
  // 5 items, 2 per node: a root (item 2) over two leaves (0 1 and 3 4),
  // stored leaves first, so the left leaf starts the tree segment.
  auto img = MessageFileImage(numbered(5), {2, false});
  ASSERT_EQ(img.nodes.size(), 3u);
  ASSERT_EQ(img.lastTreeSegment, img.nodes[0].pos);
  ASSERT_NE(img.lastTreeSegment, img.root);
  img.save(dir / "Inbox.dbx");
  EXPECT_EQ(subjects("Inbox.dbx"), names({0, 1, 2, 3, 4}));

  // A freed node at the start of the last segment is never read.
  MessageFileImage(numbered(5), {2, true}).save(dir / "Freed.dbx");
  EXPECT_EQ(subjects("Freed.dbx"), names({0, 1, 2, 3, 4}));

  // No node at 228: from the left leaf, up through its parent link.
  struct Case {
    const char* name;
    std::uint32_t root;
  } cases[] = {{"zero", 0}, {"past the end", 0x7FFFFFF0}, {"negative", 0x80000010}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = img.bytes;
    PutU32(bytes, 228, c.root);
    WriteFileBytes(dir / "Inbox.dbx", bytes);
    EXPECT_EQ(subjects("Inbox.dbx"), names({2, 3, 4, 0, 1}));
  }
}

TEST_F(DbxReaderTest, NodesAreWalkedOnceRecordsAsOftenAsNamed) {
  const auto img = MessageFileImage(numbered(5), {2, false});
  const auto& left = img.nodes[0];
  const auto& right = img.nodes[1];
  const auto& top = img.nodes[2];
  ASSERT_EQ(top.pos, img.root);
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    std::vector<std::string> expected;
  } cases[] = {
      {"node reached through two links", [&](std::string& b) { PutU32(b, left.pos + 8, right.pos); },
       names({3, 4, 0, 1, 2})},
      {"record named twice", [&](std::string& b) { PutU32(b, right.pos + 24 + 12, img.records[0]); },
       names({0, 1, 2, 3, 0})},
      {"child links back to the root", [&](std::string& b) { PutU32(b, right.pos + 8, top.pos); },
       names({0, 1, 2, 3, 4})},
      {"node links to itself", [&](std::string& b) {
         PutU32(b, left.pos + 8, left.pos);
         PutU32(b, left.pos + 12, left.pos);
         PutU32(b, left.pos + 24 + 4, left.pos);
       },
       names({0, 1, 2, 3, 4})},
      {"entry with no record", [&](std::string& b) { PutU32(b, top.pos + 24, 0); }, names({0, 1, 3, 4})},
      {"negative links", [&](std::string& b) {
         PutU32(b, top.pos + 8, 0xFFFFFFF0);
         PutU32(b, top.pos + 24 + 4, 0x80000000);
       },
       names({2})},
      {"node not where it says", [&](std::string& b) { PutU32(b, right.pos, right.pos + 4); },
       names({0, 1, 2})},
      {"record not where it says", [&](std::string& b) { PutU32(b, img.records[1], 7); }, names({0, 2, 3, 4})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = img.bytes;
    c.damage(bytes);
    WriteFileBytes(dir / "Inbox.dbx", bytes);
    EXPECT_EQ(subjects("Inbox.dbx"), c.expected);
  }
}

TEST_F(DbxReaderTest, NoItemsGiveAnEmptyListNotNone) {
  const auto img = MessageFileImage(numbered(3));
  for (const std::uint32_t count : {0u, 0xFFFFFFFFu}) {
    std::string bytes = img.bytes;
    PutU32(bytes, 196, count);
    WriteFileBytes(dir / "Inbox.dbx", bytes);
    const auto list = ReadStoreFile(root(), "Inbox.dbx");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->messages.empty());
    EXPECT_EQ(ReadMessageText(root(), "Inbox.dbx", static_cast<std::int32_t>(img.blocks[0][0])), "");
  }
  MessageFileImage({}).save(dir / "Empty.dbx");
  const auto empty = ReadStoreFile(root(), "Empty.dbx");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->messages.empty());
  WriteFileBytes(dir / "Short.dbx", "\xCF\xAD\x12\xFE");
  ASSERT_TRUE(ReadStoreFile(root(), "Short.dbx"));
}

// --- The open test ----------------------------------------------------------

TEST_F(DbxReaderTest, FileThatCannotBeReadNowGivesNoList) {
  FolderIndexImage({{1, 0, "Inbox", "Inbox.dbx", 0, {}}}).save(dir / "folders.dbx");
  EXPECT_FALSE(ReadStoreFile(root(), "Inbox.dbx"));  // missing
  EXPECT_FALSE(ReadStoreFile("", "folders.dbx"));    // no store root
  fs::create_directory(dir / "Adresar.dbx");
  EXPECT_FALSE(ReadStoreFile(root(), "Adresar.dbx"));
  EXPECT_THROW(ReadMessageText(root(), "Inbox.dbx", 100), DbxError);
  {
    // The reader opens the file at its first text, and again after a failure.
    MessageTextReader texts(root(), "Inbox.dbx");
    EXPECT_EQ(texts.read(0), "");
    EXPECT_THROW(texts.read(100), DbxError);
    const auto img = MessageFileImage(numbered(1));
    img.save(dir / "Inbox.dbx");
    EXPECT_EQ(texts.read(static_cast<std::int32_t>(img.blocks[0][0])), numbered(1)[0].text);
    fs::remove(dir / "Inbox.dbx");
  }

  const std::string path = (dir / "folders.dbx").string();
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock fl{};
  fl.l_whence = SEEK_SET;
  fl.l_type = F_RDLCK;  // another reader: still readable
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
  EXPECT_TRUE(ReadStoreFile(root(), "folders.dbx"));
  fl.l_type = F_WRLCK;  // a writer, even on one byte of it
  fl.l_start = 300;
  fl.l_len = 1;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
  EXPECT_FALSE(ReadStoreFile(root(), "folders.dbx"));
  ::close(fd);
  const auto list = ReadStoreFile(root(), "folders.dbx");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->folders.size(), 1u);
}

TEST_F(DbxReaderTest, WriteLockOfAnotherProcessBlocksTheFolderIndexOnly) {
  const auto img = MessageFileImage(numbered(2));
  img.save(dir / "Folders.dbx");
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const std::string path = (dir / "Folders.dbx").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Stands for Outlook Express holding its file: a classic write lock.
    const int fd = ::open(path.c_str(), O_RDWR);
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const char ok = (fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0) ? 'y' : 'n';
    (void)!::write(ready[1], &ok, 1);
    char c;
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  EXPECT_FALSE(ReadStoreFile(root(), "folders.dbx"));
  // Reading a message's text shares the file with the writer.
  EXPECT_EQ(ReadMessageText(root(), "Folders.dbx", static_cast<std::int32_t>(img.blocks[1][0])),
            numbered(2)[1].text);
  EXPECT_EQ(MessageTextReader(root(), "Folders.dbx").read(static_cast<std::int32_t>(img.blocks[1][0])),
            numbered(2)[1].text);
  (void)!::write(done[1], "x", 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
  EXPECT_TRUE(ReadStoreFile(root(), "folders.dbx"));
}

// --- Message texts ----------------------------------------------------------

TEST_F(DbxReaderTest, TextBlocks) {
  DbxMessage m;
  m.text = std::string(512, 'a') + std::string(512, 'b') + std::string(100, 'c');
  const auto img = MessageFileImage({m});
  const auto& blocks = img.blocks[0];
  ASSERT_EQ(blocks.size(), 3u);
  const std::uint32_t b0 = blocks[0], b1 = blocks[1], b2 = blocks[2];
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    std::int64_t start;
    std::string expected;
  } cases[] = {
      {"whole chain", [](std::string&) {}, b0, m.text},
      {"n = 300 with a NUL at 100", [&](std::string& b) {
         PutU32(b, b1 + 8, 300);
         b[b1 + 16 + 100] = '\0';
       },
       b0, std::string(512, 'a') + std::string(100, 'b') + std::string(100, 'c')},
      {"n = 600 gives at most 512", [&](std::string& b) {
         PutU32(b, b0 + 8, 600);
         PutU32(b, b0 + 12, 0);
         b.replace(b1, 200, std::string(200, 'x'));  // what would follow the 512 bytes
       },
       b0, std::string(512, 'a')},
      {"n = 0", [&](std::string& b) { PutU32(b, b1 + 8, 0); }, b0, std::string(512, 'a') + std::string(100, 'c')},
      {"chain that loops", [&](std::string& b) { PutU32(b, b2 + 12, b0); }, b0, m.text},
      {"chain into itself", [&](std::string& b) { PutU32(b, b0 + 12, b0); }, b0, std::string(512, 'a')},
      {"next block past the end", [&](std::string& b) { PutU32(b, b0 + 12, 0x7FFFFF00); }, b0,
       std::string(512, 'a')},
      {"block not where it says", [&](std::string& b) { PutU32(b, b1, b1 + 16); }, b0, std::string(512, 'a')},
      {"start not at a block", [](std::string&) {}, b0 + 16, ""},
      {"start past the end", [](std::string&) {}, 0x7FFFFFFF, ""},
      {"start 0", [](std::string&) {}, 0, ""},
      {"start negative", [](std::string&) {}, -528, ""},
      {"last block cut off by the end of the file", [&](std::string& b) { b.resize(b2 + 16 + 40); }, b0,
       std::string(512, 'a') + std::string(512, 'b') + std::string(40, 'c')},
      {"block head cut off", [&](std::string& b) { b.resize(b2 + 10); }, b0,
       std::string(512, 'a') + std::string(512, 'b')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = img.bytes;
    c.damage(bytes);
    WriteFileBytes(dir / "Inbox.dbx", bytes);
    EXPECT_EQ(ReadMessageText(root(), "Inbox.dbx", static_cast<std::int32_t>(c.start)), c.expected);
    MessageTextReader texts(root(), "Inbox.dbx");
    EXPECT_EQ(texts.read(static_cast<std::int32_t>(c.start)), c.expected);
    EXPECT_EQ(texts.read(static_cast<std::int32_t>(c.start)), c.expected);
  }
}

// One reader for every text of a folder, in any order, across more of the
// file than it keeps at once; and a long chain that comes back to itself.
TEST_F(DbxReaderTest, OneReaderReadsEveryTextOfAFile) {
  auto msgs = numbered(300);
  msgs[7].text = std::string(100 * 512, 'L');
  const auto img = MessageFileImage(msgs);
  std::string bytes = img.bytes;
  const auto& chain = img.blocks[7];
  ASSERT_EQ(chain.size(), 100u);
  PutU32(bytes, chain.back() + 12, chain[10]);
  WriteFileBytes(dir / "Inbox.dbx", bytes);
  const auto list = ReadStoreFile(root(), "Inbox.dbx");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->messages.size(), 300u);
  std::vector<std::size_t> order(300);
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i % 2 ? i : 299 - i;
  MessageTextReader texts(root(), "Inbox.dbx");
  for (const std::size_t i : order) {
    const auto position = list->messages[i].textPosition;
    const std::string text = texts.read(position);
    EXPECT_EQ(text, ReadMessageText(root(), "Inbox.dbx", position)) << i;
    EXPECT_EQ(text, msgs[std::stoul(list->messages[i].subject.substr(1))].text) << i;
  }
}

// --- Damaged stores ---------------------------------------------------------

// Each damage leaves a file that reads cleanly: no crash, no hang, nothing
// read from outside the file, and what is still whole is still read.
TEST_F(DbxReaderTest, DamagedStoresFailCleanly) {
  auto msgs = numbered(5);
  msgs[1].subject = "abcdef";
  const auto img = MessageFileImage(msgs, {2, false});
  const auto r1 = img.records[1];
  const std::uint32_t r1Length = GetU32(img.bytes, r1 + 4);
  const std::uint32_t r1Count = static_cast<unsigned char>(img.bytes[r1 + 10]);
  const std::size_t size = img.bytes.size();
  const std::vector<std::string> all = {"s0", "abcdef", "s2", "s3", "s4"};
  auto only = [&](std::initializer_list<int> items) {
    std::vector<std::string> out;
    for (const int i : items) out.push_back(all[i]);
    return out;
  };
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    std::vector<std::string> expected;  // subjects
  } cases[] = {
      {"cut inside the header", [](std::string& b) { b.resize(150); }, {}},
      {"cut before the root word", [](std::string& b) { b.resize(230); }, {}},
      // The root is gone and the right leaf's entries with it: from the left
      // leaf at 48, whose parent is no longer there.
      {"cut inside the tree", [&](std::string& b) { b.resize(img.nodes[1].pos + 30); }, only({0, 1})},
      {"cut inside the records", [&](std::string& b) { b.resize(img.records[3] + 20); }, {}},
      {"cut one byte short", [&](std::string& b) { b.resize(size - 1); }, all},
      {"root and segment words past the end", [](std::string& b) {
         PutU32(b, 228, 0x7FFFFFF0);
         PutU32(b, 48, 0xFFFFFFF0);
       },
       {}},
      {"node claims more entries than the file holds", [&](std::string& b) {
         PutU32(b, img.root + 16, 0xFFFFFF00);
       },
       only({0, 1})},  // the root is no node: from the left leaf, which cannot reach it
      {"entry names a record past the end", [&](std::string& b) { PutU32(b, img.nodes[1].pos + 24, 0x7FFFFFF0); },
       only({0, 1, 2, 4})},
      {"record claims more data than the file holds", [&](std::string& b) { PutU32(b, r1 + 4, 0x7FFFFFF0); },
       only({0, 2, 3, 4})},
      {"record's table longer than the record", [&](std::string& b) { b[r1 + 10] = static_cast<char>(0xFF); },
       only({0, 2, 3, 4})},
      {"text cut by the end of its data area", [&](std::string& b) {
         // The subject is the only text: "abcdef" and its NUL, padded to 8.
         PutU32(b, r1 + 4, r1Length - 4);
       },
       {"s0", "abcd", "s2", "s3", "s4"}},
      {"property pointing outside the data area", [&](std::string& b) {
         for (std::uint32_t i = 0; i < r1Count; ++i)
           if (static_cast<unsigned char>(b[r1 + 12 + 4 * i]) == 0x08) PutU32(b, r1 + 12 + 4 * i, 0x08 | (0xFFFF << 8));
       },
       {"s0", "", "s2", "s3", "s4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = img.bytes;
    c.damage(bytes);
    WriteFileBytes(dir / "Inbox.dbx", bytes);
    const auto list = ReadStoreFile(root(), "Inbox.dbx");
    ASSERT_TRUE(list);
    std::vector<std::string> got;
    for (const auto& m : list->messages) {
      got.push_back(m.subject);
      EXPECT_NO_THROW(ReadMessageText(root(), "Inbox.dbx", m.textPosition));
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(DbxReaderTest, TextPositionPointingOutsideTheRecordIsNone) {
  DbxMessage m = numbered(1)[0];
  const auto img = MessageFileImage({m});
  std::string bytes = img.bytes;
  const auto q = img.records[0];
  const unsigned count = static_cast<unsigned char>(bytes[q + 10]);
  for (unsigned i = 0; i < count; ++i)
    if (static_cast<unsigned char>(bytes[q + 12 + 4 * i]) == 0x04) PutU32(bytes, q + 12 + 4 * i, 0x04 | (0x7FFF << 8));
  WriteFileBytes(dir / "Inbox.dbx", bytes);
  const auto list = ReadStoreFile(root(), "Inbox.dbx");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->messages.size(), 1u);
  EXPECT_EQ(list->messages[0].textPosition, 0);
}

// --- File times -------------------------------------------------------------


TEST(FileTimeToLocalDate, LocalTimeByTheRulesOfThatDay) {
  const TimeZone bratislava("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    const char* name;
    std::uint64_t time;
    LocalDateTime expected;
  } cases[] = {
      {"winter, across midnight", FileTimeUtc(2003, 1, 12, 23, 30, 5), {2003, 1, 13, 0, 30, 5, 0}},
      {"summer", FileTimeUtc(2003, 7, 1, 22, 15), {2003, 7, 2, 0, 15, 0, 0}},
      {"milliseconds", FileTimeUtc(2004, 2, 29, 10) + 1'234'567, {2004, 2, 29, 11, 0, 0, 123}},
      {"before 1970", FileTimeUtc(1969, 12, 31, 23, 59, 59), {1970, 1, 1, 0, 59, 59, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = FileTimeToLocalDate(c.time);
    ASSERT_TRUE(d);
    EXPECT_EQ((std::vector<int>{d->year, d->month, d->day, d->hour, d->minute, d->second, d->millisecond}),
              (std::vector<int>{c.expected.year, c.expected.month, c.expected.day, c.expected.hour,
                                c.expected.minute, c.expected.second, c.expected.millisecond}));
  }
  EXPECT_FALSE(FileTimeToLocalDate(0));  // a message without a time has no date
  EXPECT_FALSE(FileTimeToLocalDate(UINT64_MAX));
}

}  // namespace
}  // namespace tarabuk::test
