#include "store/mdx_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "store/field.h"
#include "store/mdx_layout.h"
#include "util/cp1250.h"
#include "util/path_text.h"
#include "util/system_error_text.h"
#include "util/unique_fd.h"

namespace tarabuk {

using namespace mdx_layout;
namespace fs = std::filesystem;


namespace {

class MdxReader {
public:
  explicit MdxReader(const fs::path& path) : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_.get() < 0)
      throw MdxError(W("Indexový súbor ") + PathText(path_) + W(" sa nedá otvoriť: ") +
                     SystemErrorText(errno));
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0)
      throw MdxError(W("Indexový súbor ") + PathText(path_) + W(" sa nedá čítať: ") +
                     SystemErrorText(errno));
    size_ = static_cast<std::uint64_t>(st.st_size);
  }

  MdxInfo read(bool withKeys, const MdxKeyCheck* check) {
    if (size_ < kHeaderBytes) {
      if (size_ == 0 || !looksLikeMdx()) foreign();
      damaged(W("je kratší ako jeho hlavička"));
    }
    std::vector<unsigned char> head(kHeaderBytes);
    readAt(0, head.data(), head.size());
    namespace fh = file_header;
    if (head[fh::kVersion] != kVersion) foreign();

    MdxInfo info;
    info.dataFileName = fixedText(&head[fh::kDataFileName], kMaxDataFileName);
    const std::uint32_t factor = GetU16(&head[fh::kPagesPerBlock]);
    blockSize_ = GetU16(&head[fh::kBlockSize]);
    if (factor < 1 || factor > 64 || blockSize_ != factor * kPage)
      damaged(W("veľkosť bloku ") + num(blockSize_) + W(" nesedí s počtom strán ") + num(factor));
    info.blockSize = static_cast<int>(blockSize_);
    pagesPerBlock_ = factor;
    if (head[fh::kEntryLength] != kEntryLength)
      damaged(W("dĺžka položky zoznamu značiek je ") + num(head[fh::kEntryLength]));
    const std::uint32_t tagCount = GetU16(&head[fh::kTagCount]);
    if (tagCount > kMaxTags) damaged(W("počet značiek je ") + num(tagCount));
    pageCount_ = GetU32(&head[fh::kPageCount]);
    if (pageCount_ < kHeaderPages || static_cast<std::uint64_t>(pageCount_) * kPage > size_)
      damaged(W("hlavička uvádza ") + num(pageCount_) + W(" strán, súbor ich má ") +
              num(size_ / kPage));
    used_.assign(pageCount_, false);

    // Tag headers first, so no tree may claim one of their pages.
    struct Entry {
      std::uint32_t headerPage;
      std::string name;
    };
    std::vector<Entry> entries;
    for (std::uint32_t t = 0; t < tagCount; ++t) {
      const unsigned char* e = &head[kTagTable + t * kEntryLength];
      Entry entry{GetU32(e + tag_entry::kHeaderPage), fixedText(e + tag_entry::kName, tag_entry::kNameLength)};
      if (entry.name.empty()) damaged(W("značka č. ") + num(t + 1) + W(" nemá názov"));
      checkBlock(entry.headerPage, W("hlavička značky ") + entry.name);
      if (used_[entry.headerPage])
        damaged(W("značky ") + entry.name + W(" a inej značky majú spoločnú hlavičku"));
      used_[entry.headerPage] = true;
      entries.push_back(std::move(entry));
    }

    std::vector<unsigned char> block(blockSize_);
    for (const Entry& entry : entries) {
      readBlock(entry.headerPage, block.data());
      MdxTagInfo tag;
      tag.name = entry.name;
      namespace th = tag_header;
      tag.keyType = static_cast<char>(block[th::kKeyType]);
      tag.keyLength = GetU16(&block[th::kKeyLength]);
      const std::uint32_t item = GetU16(&block[th::kItemLength]);
      if (tag.keyType != 'C' && tag.keyType != 'D' && tag.keyType != 'N')
        damaged(W("značka ") + tag.name + W(" má neznámy typ kľúča"));
      if (tag.keyLength < 1 || item < static_cast<std::uint32_t>(tag.keyLength) + 4 ||
          item > blockSize_ - 12)
        damaged(W("značka ") + tag.name + W(" má kľúč dĺžky ") +
                num(static_cast<std::uint64_t>(tag.keyLength)) + W(" v položke dĺžky ") + num(item));
      tag.unique = block[th::kUnique] != 0 || (block[th::kKeyFormat] & kUniqueFormat) != 0;
      const std::size_t limit = std::min<std::size_t>(blockSize_, kExpressionAt + kMaxExpression + 1);
      const unsigned char* exprBegin = &block[th::kExpression];
      const unsigned char* exprEnd =
          std::find(exprBegin, static_cast<const unsigned char*>(block.data() + limit),
                    static_cast<unsigned char>(0));
      if (exprEnd == block.data() + limit || exprEnd == exprBegin)
        damaged(W("značka ") + tag.name + W(" nemá výraz kľúča"));
      tag.expression.assign(reinterpret_cast<const char*>(exprBegin),
                            static_cast<std::size_t>(exprEnd - exprBegin));
      const std::size_t tagIndex = info.tags.size();
      const bool accepted = walk(GetU32(&block[th::kRootPage]), item, tag, withKeys, check, tagIndex);
      info.tags.push_back(std::move(tag));
      if (!accepted) {
        info.keysAccepted = false;
        return info;
      }
    }
    return info;
  }

private:
  [[noreturn]] void damaged(const std::string& what) const {
    throw MdxError(W("Indexový súbor ") + PathText(path_) + W(" je poškodený: ") + what + ".");
  }
  [[noreturn]] void foreign() const {
    throw MdxError(W("Súbor ") + PathText(path_) + W(" nie je index dBASE IV (.mdx)."));
  }

  // A short file that at least starts like an index is a cut one; anything
  // else is some other file.
  bool looksLikeMdx() {
    unsigned char first = 0;
    return readSome(0, &first, 1) == 1 && first == kVersion;
  }

  std::size_t readSome(std::uint64_t offset, unsigned char* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t r = ::pread(fd_.get(), out + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        throw MdxError(W("Indexový súbor ") + PathText(path_) + W(" sa nedá čítať: ") +
                       SystemErrorText(errno));
      }
      if (r == 0) break;
      done += static_cast<std::size_t>(r);
    }
    return done;
  }

  void readAt(std::uint64_t offset, unsigned char* out, std::size_t n) {
    if (readSome(offset, out, n) != n) damaged(W("končí skôr, ako má"));
  }

  void checkBlock(std::uint32_t page, const std::string& what) const {
    if (page < kHeaderPages || static_cast<std::uint64_t>(page) + pagesPerBlock_ > pageCount_)
      damaged(what + W(" ukazuje na stranu ") + num(page) + W(" mimo súboru"));
  }

  // Blocks come from a few large reads: a walk runs through the leaves in
  // file order and through each interior level in its own order, so each
  // stream keeps a window of its own.
  void readBlock(std::uint32_t page, unsigned char* out) {
    const std::uint64_t offset = static_cast<std::uint64_t>(page) * kPage;
    Window* use = nullptr;
    for (auto& w : windows_)
      if (offset >= w.at && offset + blockSize_ <= w.at + w.size) use = &w;
    if (!use) {
      use = &*std::min_element(windows_.begin(), windows_.end(),
                               [](const Window& a, const Window& b) { return a.used < b.used; });
      use->bytes.resize(kWindowBytes);
      use->at = offset;
      const std::uint64_t left = size_ - std::min(size_, offset);
      use->size = readSome(offset, use->bytes.data(),
                           static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, left)));
      if (use->size < blockSize_) damaged(W("končí skôr, ako má"));
    }
    use->used = ++clock_;
    std::memcpy(out, use->bytes.data() + (offset - use->at), blockSize_);
  }

  // Walks the tree depth first, left to right, so the leaves' records come
  // out in key order. Every block may be reached once only: a second visit is
  // a loop or a shared block, and either way the tree is damaged.
  // False when check turned a key down.
  bool walk(std::uint32_t root, std::uint32_t item, MdxTagInfo& tag, bool withKeys, const MdxKeyCheck* check,
            std::size_t tagIndex) {
    const std::uint32_t capacity = itemsPerBlock(blockSize_, item);
    std::vector<unsigned char> block(blockSize_);
    std::vector<std::pair<std::uint32_t, int>> pending{{root, 1}};
    const std::string where = W("strom značky ") + tag.name;
    int leafDepth = 0;
    while (!pending.empty()) {
      const auto [page, depth] = pending.back();
      pending.pop_back();
      checkBlock(page, where);
      if (used_[page]) damaged(where + W(" sa na strane ") + num(page) + W(" zacyklí alebo kríži"));
      used_[page] = true;
      readBlock(page, block.data());
      const std::uint32_t count = GetU32(&block[tree_block::kKeyCount]);
      if (count > capacity)
        damaged(where + W(" má na strane ") + num(page) + " " + num(count) + W(" kľúčov"));
      const std::uint32_t last = GetU32(&block[tree_block::kFirstItem + count * item]);
      if (last == 0) {
        if (leafDepth == 0) leafDepth = depth;
        if (depth != leafDepth) damaged(where + W(" má listy v rôznej hĺbke"));
        for (std::uint32_t i = 0; i < count; ++i) {
          const unsigned char* p = &block[tree_block::kFirstItem + i * item];
          const std::uint32_t record = GetU32(p);
          if (record == 0) damaged(where + W(" má na strane ") + num(page) + W(" záznam číslo 0"));
          tag.records.push_back(record);
          if (check && !(*check)(tagIndex, record,
                                 std::string_view(reinterpret_cast<const char*>(p + tree_block::kItemKey),
                                                  static_cast<std::size_t>(tag.keyLength))))
            return false;
          if (withKeys)
            tag.keys.emplace_back(reinterpret_cast<const char*>(p + tree_block::kItemKey),
                                  static_cast<std::size_t>(tag.keyLength));
        }
      } else {
        if (leafDepth != 0 && depth >= leafDepth) damaged(where + W(" má listy v rôznej hĺbke"));
        pending.emplace_back(last, depth + 1);
        for (std::uint32_t i = count; i-- > 0;) pending.emplace_back(GetU32(&block[tree_block::kFirstItem + i * item]), depth + 1);
      }
    }
    tag.levels = leafDepth;
    return true;
  }

  // A NUL-padded name; trailing blanks dropped as well.
  static std::string fixedText(const unsigned char* p, std::size_t n) {
    std::size_t len = 0;
    while (len < n && p[len] != 0) ++len;
    while (len > 0 && p[len - 1] == ' ') --len;
    return std::string(reinterpret_cast<const char*>(p), len);
  }

  fs::path path_;
  UniqueFd fd_;
  std::uint64_t size_ = 0;
  std::uint32_t blockSize_ = 0;
  std::uint32_t pagesPerBlock_ = 0;
  std::uint32_t pageCount_ = 0;
  std::vector<bool> used_;
  struct Window {
    std::uint64_t at = 0;
    std::size_t size = 0;
    std::uint64_t used = 0;
    std::vector<unsigned char> bytes;
  };
  static constexpr std::size_t kWindowBytes = 256 * 1024;
  std::array<Window, 4> windows_;
  std::uint64_t clock_ = 0;
};

}  // namespace

MdxInfo readMdx(const fs::path& path, bool withKeys, const MdxKeyCheck* check) {
  MdxReader reader(path);
  return reader.read(withKeys, check);
}

}  // namespace tarabuk
