#include "store/mdx_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "store/field.h"
#include "store/mdx_layout.h"
#include "util/atomic_file.h"
#include "util/cp1250.h"
#include "util/fnv_hash.h"
#include "util/system_error_text.h"
#include "util/unique_fd.h"
#include "util/path_text.h"

namespace tarabuk {

using namespace mdx_layout;

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- writing

[[noreturn]] void badTag(const fs::path& path, const std::string& tag, const std::string& why) {
  throw MdxError(W("Značka indexu „") + tag + W("“ sa nedá zapísať do súboru ") + PathText(path) +
                 ": " + why + ".");
}

bool validTagName(const std::string& name) {
  if (name.empty() || name.size() > 10) return false;
  auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [&](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return letter(c) || (c >= '0' && c <= '9') || c == '_';
  });
}

// A tag's keys in its order, whichever way it holds them.
bool byRecord(const MdxTag& tag) { return !tag.records.empty(); }
std::size_t keyCount(const MdxTag& tag) { return byRecord(tag) ? tag.records.size() : tag.keys.size(); }
std::uint32_t recordAt(const MdxTag& tag, std::size_t k) {
  return byRecord(tag) ? tag.records[k] : tag.keys[k].record;
}
const char* keyAt(const MdxTag& tag, std::size_t k) {
  return byRecord(tag) ? tag.keysByRecord.data() + std::size_t{tag.records[k] - 1} * static_cast<std::size_t>(tag.keyLength)
                       : tag.keys[k].bytes.data();
}

void checkTags(const fs::path& path, const std::string& dataFileName,
               const std::vector<MdxTag>& tags) {
  if (dataFileName.empty() || dataFileName.size() > kMaxDataFileName ||
      dataFileName.find('\0') != std::string::npos)
    throw MdxError(W("Indexový súbor ") + PathText(path) +
                   W(" sa nedá zapísať: názov tabuľky musí mať 1 až 16 znakov."));
  if (tags.size() > kMaxTags)
    throw MdxError(W("Indexový súbor ") + PathText(path) +
                   W(" sa nedá zapísať: priveľa značiek (najviac 47)."));
  for (std::size_t t = 0; t < tags.size(); ++t) {
    const MdxTag& tag = tags[t];
    if (!validTagName(tag.name))
      badTag(path, tag.name,
             W("názov má mať 1 až 10 písmen, číslic alebo podčiarkovníkov a začínať písmenom"));
    for (std::size_t u = 0; u < t; ++u)
      if (SameName(tags[u].name, tag.name)) badTag(path, tag.name, W("názov sa opakuje"));
    if (tag.expression.empty() || tag.expression.size() > kMaxExpression ||
        tag.expression.find('\0') != std::string::npos)
      badTag(path, tag.name, W("výraz má mať 1 až 220 znakov"));
    if (tag.keyType != 'C') badTag(path, tag.name, W("zapisujú sa len znakové kľúče"));
    if (tag.keyLength < 1 || tag.keyLength > kMaxKeyLength)
      badTag(path, tag.name, W("dĺžka kľúča má byť 1 až 100"));
    const std::size_t held = tag.keysByRecord.size() / static_cast<std::size_t>(std::max(tag.keyLength, 1));
    for (std::size_t i = 0; i < tag.records.size(); ++i)
      if (tag.records[i] == 0 || tag.records[i] > held)
        badTag(path, tag.name, W("kľúč č. ") + num(i + 1) + W(" nemá číslo záznamu"));
    for (std::size_t i = 0; i < tag.keys.size() && !byRecord(tag); ++i) {
      const MdxKey& key = tag.keys[i];
      if (key.bytes.size() != static_cast<std::size_t>(tag.keyLength))
        badTag(path, tag.name,
               W("kľúč č. ") + num(i + 1) + W(" má ") + num(key.bytes.size()) +
                   W(" bajtov namiesto ") + num(static_cast<std::uint64_t>(tag.keyLength)));
      if (key.record == 0) badTag(path, tag.name, W("kľúč č. ") + num(i + 1) + W(" nemá číslo záznamu"));
    }
  }
}

// Splits `count` items into `parts` runs whose lengths differ by at most one;
// returns where each run ends.
std::vector<std::size_t> evenSplit(std::size_t count, std::size_t parts) {
  std::vector<std::size_t> ends(parts);
  const std::size_t base = count / parts, extra = count % parts;
  std::size_t at = 0;
  for (std::size_t i = 0; i < parts; ++i) {
    at += base + (i < extra ? 1 : 0);
    ends[i] = at;
  }
  return ends;
}

// One tag's tree laid out bottom-up: the leaves, then each interior level up
// to the root. Built whole from keys that are already in order, so every
// block but the last of a level is equally full and all leaves lie at one
// depth.
struct TreeLayout {
  // Per level, where each block's run of items (keys for leaves, blocks of
  // the level below otherwise) ends.
  std::vector<std::vector<std::size_t>> ends;
  std::size_t blockCount = 0;
};

TreeLayout layoutTree(std::size_t keyCount, std::uint32_t perBlock) {
  TreeLayout tree;
  std::size_t blocks = keyCount == 0 ? 1 : (keyCount + perBlock - 1) / perBlock;
  tree.ends.push_back(evenSplit(keyCount, blocks));
  tree.blockCount = blocks;
  // An interior block holds perBlock keys and one more child after them.
  while (blocks > 1) {
    const std::size_t children = blocks;
    blocks = (children + perBlock) / (perBlock + 1);
    tree.ends.push_back(evenSplit(children, blocks));
    tree.blockCount += blocks;
  }
  return tree;
}

[[noreturn]] void unwritable(const fs::path& path, int err) {
  throw MdxError(W("Indexový súbor ") + PathText(path) + W(" sa nedá zapísať: ") + SystemErrorText(err));
}

// One step of the replacing writer, its failure in this file's words.
template <typename Step>
auto guarded(const fs::path& path, Step step) {
  try {
    return step();
  } catch (const std::system_error& e) {
    unwritable(path, e.code().value());
  }
}

void putDate(unsigned char* p, const LocalDateTime& t) {
  p[0] = static_cast<unsigned char>(std::clamp(t.year - 1900, 0, 255));
  p[1] = static_cast<unsigned char>(t.month);
  p[2] = static_cast<unsigned char>(t.day);
}

// dBASE marks a tag whose expression is one field; a field name has the
// form of a tag name.
bool bareFieldName(const std::string& expression) { return validTagName(expression); }

// The tag threads: a binary tree of the tag names in table order, each link a
// 1-based entry number (0 for none).
struct Threads {
  std::vector<std::uint8_t> left, right, parent;
};

Threads nameTree(const std::vector<MdxTag>& tags) {
  Threads th;
  const std::size_t n = tags.size();
  th.left.assign(n, 0);
  th.right.assign(n, 0);
  th.parent.assign(n, 0);
  for (std::size_t i = 1; i < n; ++i) {
    std::size_t at = 0;
    for (;;) {
      auto& link = tags[i].name < tags[at].name ? th.left[at] : th.right[at];
      if (link == 0) {
        link = static_cast<std::uint8_t>(i + 1);
        th.parent[i] = static_cast<std::uint8_t>(at + 1);
        break;
      }
      at = link - 1u;
    }
  }
  return th;
}

}  // namespace

fs::path mdxTempPath(const fs::path& path) { return fs::path(path.string() + ".tmp"); }

void writeMdx(const fs::path& path, const std::string& dataFileName,
              const std::vector<MdxTag>& tags, const Clock& clock) {
  checkTags(path, dataFileName, tags);
  const LocalDateTime today = clock.now();

  // Pages first, so the header can name them before any block is built.
  std::vector<TreeLayout> trees;
  std::vector<std::uint32_t> headerPage;
  std::uint64_t pages = kHeaderPages;
  for (const MdxTag& tag : tags) {
    const auto perBlock = itemsPerBlock(kBlock, static_cast<std::uint32_t>(itemLength(tag.keyLength)));
    trees.push_back(layoutTree(keyCount(tag), perBlock));
    headerPage.push_back(static_cast<std::uint32_t>(pages));
    pages += kPagesPerBlock * (1 + trees.back().blockCount);
  }
  if (pages > 0xFFFFFFFFull)
    throw MdxError(W("Indexový súbor ") + PathText(path) + W(" sa nedá zapísať: priveľa kľúčov."));

  std::vector<unsigned char> head(kHeaderBytes, 0);
  namespace fh = file_header;
  head[fh::kVersion] = kVersion;
  putDate(&head[fh::kCreated], today);
  std::memcpy(&head[fh::kDataFileName], dataFileName.data(), dataFileName.size());
  PutU16(&head[fh::kPagesPerBlock], kPagesPerBlock);
  PutU16(&head[fh::kBlockSize], kBlock);
  head[fh::kProduction] = 1;
  head[fh::kTableEntries] = kTableEntries;
  head[fh::kEntryLength] = kEntryLength;
  PutU16(&head[fh::kTagCount], static_cast<std::uint32_t>(tags.size()));
  head[fh::kNextTagEntry] = static_cast<unsigned char>(tags.size() + 1);
  head[fh::kMarker] = kHeaderMarker;
  PutU32(&head[fh::kPageCount], static_cast<std::uint32_t>(pages));
  putDate(&head[fh::kUpdated], today);
  const Threads threads = nameTree(tags);
  if (!tags.empty()) head[fh::kTagTableInUse] = 1;
  for (std::size_t t = 0; t < tags.size(); ++t) {
    unsigned char* e = &head[kTagTable + t * kEntryLength];
    namespace te = tag_entry;
    PutU32(e + te::kHeaderPage, headerPage[t]);
    std::memcpy(e + te::kName, tags[t].name.data(), tags[t].name.size());
    e[te::kKeyFormat] = kKeyFormat;
    e[te::kLeftThread] = threads.left[t];
    e[te::kRightThread] = threads.right[t];
    e[te::kParentThread] = threads.parent[t];
    e[te::kReserved] = kTagEntryReserved;
    e[te::kKeyType] = static_cast<unsigned char>(tags[t].keyType);
  }

  auto file = guarded(path, [&] { return AtomicFileWriter::WithFixedTemp(path, mdxTempPath(path), 0644); });
  guarded(path, [&] { file.write(head.data(), head.size()); });

  std::vector<unsigned char> buf;
  for (std::size_t t = 0; t < tags.size(); ++t) {
    const MdxTag& tag = tags[t];
    const TreeLayout& tree = trees[t];
    const std::uint32_t item = static_cast<std::uint32_t>(itemLength(tag.keyLength));
    const std::uint32_t firstTreePage = headerPage[t] + kPagesPerBlock;
    buf.assign(kBlock * (1 + tree.blockCount), 0);

    // Blocks are numbered level by level from the leaves; for each block of
    // the level being written, `lastKey` is the index of the highest key
    // below it.
    std::size_t levelStart = 0;  // block number of the level's first block
    std::vector<std::size_t> lastKey, nextLastKey;
    for (std::size_t level = 0; level < tree.ends.size(); ++level) {
      const auto& ends = tree.ends[level];
      const std::size_t belowStart = level == 0 ? 0 : levelStart - tree.ends[level - 1].size();
      nextLastKey.assign(ends.size(), 0);
      std::size_t begin = 0;
      for (std::size_t b = 0; b < ends.size(); ++b) {
        unsigned char* blk = &buf[kBlock * (1 + levelStart + b)];
        const std::size_t end = ends[b];
        if (level == 0) {
          PutU32(blk + tree_block::kKeyCount, static_cast<std::uint32_t>(end - begin));
          unsigned char* p = blk + tree_block::kFirstItem;
          for (std::size_t k = begin; k < end; ++k, p += item) {
            PutU32(p, recordAt(tag, k));
            std::memcpy(p + tree_block::kItemKey, keyAt(tag, k), static_cast<std::size_t>(tag.keyLength));
          }
          nextLastKey[b] = end == 0 ? 0 : end - 1;
        } else {
          PutU32(blk + tree_block::kKeyCount, static_cast<std::uint32_t>(end - begin - 1));
          unsigned char* p = blk + tree_block::kFirstItem;
          for (std::size_t c = begin; c < end; ++c) {
            const auto childPage =
                static_cast<std::uint32_t>(firstTreePage + kPagesPerBlock * (belowStart + c));
            PutU32(p, childPage);
            if (c + 1 < end) {
              std::memcpy(p + tree_block::kItemKey, keyAt(tag, lastKey[c]), static_cast<std::size_t>(tag.keyLength));
              p += item;
            }
          }
          nextLastKey[b] = lastKey[end - 1];
        }
        begin = end;
      }
      lastKey.swap(nextLastKey);
      levelStart += ends.size();
    }

    const std::size_t leaves = tree.ends[0].size();
    unsigned char* h = buf.data();
    namespace th = tag_header;
    PutU32(h + th::kRootPage,
           static_cast<std::uint32_t>(firstTreePage + kPagesPerBlock * (tree.blockCount - 1)));
    PutU32(h + th::kTreePages, static_cast<std::uint32_t>(kPagesPerBlock * tree.blockCount));
    h[th::kKeyFormat] = kKeyFormat;
    h[th::kKeyType] = static_cast<unsigned char>(tag.keyType);
    h[th::kMarker] = kHeaderMarker;
    PutU16(h + th::kKeyLength, static_cast<std::uint32_t>(tag.keyLength));
    PutU16(h + th::kKeysPerBlock, itemsPerBlock(kBlock, item));
    PutU16(h + th::kSecondaryKeyType, 0);
    PutU16(h + th::kItemLength, item);
    h[th::kInUse] = 1;
    h[th::kUnique] = 0;
    std::memcpy(h + th::kExpression, tag.expression.data(), tag.expression.size());
    h[th::kHasKeys] = keyCount(tag) == 0 ? 0 : 1;
    PutU32(h + th::kFirstLeafPage, firstTreePage);
    PutU32(h + th::kLastLeafPage,
           static_cast<std::uint32_t>(firstTreePage + kPagesPerBlock * (leaves - 1)));
    putDate(h + th::kUpdated, today);
    h[th::kBareFieldName] = bareFieldName(tag.expression) ? 1 : 0;

    guarded(path, [&] { file.write(buf.data(), buf.size()); });
  }

  guarded(path, [&] { file.commit(); });
}

// ---------------------------------------------------------------- the stamp

namespace {

constexpr char kStampMagic[8] = {'T', 'A', 'R', 'A', 'B', 'U', 'K', '1'};
constexpr std::size_t kStampBytes = 8 + 4 * 8 + 2 * 4 + 8;

// A check over the stamp's fields, so that bytes another tool put there
// never read as a stamp.
std::uint64_t stampCheck(const unsigned char* fields, std::size_t n) { return Fnv1a(fields, n); }

}  // namespace

std::optional<MdxStamp> readMdxStamp(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  unsigned char b[kStampBytes];
  if (::pread(fd.get(), b, sizeof b, file_header::kStamp) != static_cast<ssize_t>(sizeof b)) return std::nullopt;
  if (std::memcmp(b, kStampMagic, 8) != 0) return std::nullopt;
  const std::size_t fields = kStampBytes - 8;
  if (GetU64(b + fields) != stampCheck(b, fields)) return std::nullopt;
  MdxStamp s;
  s.size = GetU64(b + 8);
  s.modifiedNs = GetU64(b + 16);
  s.device = GetU64(b + 24);
  s.inode = GetU64(b + 32);
  s.records = GetU32(b + 40);
  s.edits = GetU32(b + 44);
  return s;
}

bool writeMdxStamp(const fs::path& path, const MdxStamp& stamp) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  unsigned char b[kStampBytes];
  std::memcpy(b, kStampMagic, 8);
  PutU64(b + 8, stamp.size);
  PutU64(b + 16, stamp.modifiedNs);
  PutU64(b + 24, stamp.device);
  PutU64(b + 32, stamp.inode);
  PutU32(b + 40, stamp.records);
  PutU32(b + 44, stamp.edits);
  const std::size_t fields = kStampBytes - 8;
  PutU64(b + fields, stampCheck(b, fields));
  // The file's time says whether it is newer than its table, for every
  // reader: the stamp leaves it as it was.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return false;
  if (::pwrite(fd.get(), b, sizeof b, file_header::kStamp) != static_cast<ssize_t>(sizeof b)) return false;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  return ::futimens(fd.get(), times) == 0;
}

}  // namespace tarabuk
