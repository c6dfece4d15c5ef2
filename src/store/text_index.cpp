#include "store/text_index.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <algorithm>
#include <cstdio>

#include "store/binary_io.h"
#include "store/memo_reader.h"
#include "store/table.h"
#include "util/fault_point.h"
#include "store/post_tables.h"

namespace fs = std::filesystem;

namespace tarabuk {
namespace {

// Size and time: a file put in the table's place by another program has a
// time of its own. The inode is left out, so that the tables copied with
// their times and their index (a backup put back) keep the index.
void statInto(const fs::path& path, std::uint64_t& size, std::uint64_t& timeNs) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
  size = static_cast<std::uint64_t>(st.st_size);
  timeNs = TimeNs(st.st_mtim);
}

std::optional<TextIndexHeader> readHeader(const File& f) {
  unsigned char bytes[kTextIndexHeaderBytes];
  const std::size_t n = f.readAt(0, bytes, sizeof bytes);
  return DecodeTextIndexHeader(bytes, n, f.size());
}

void writeHeader(File& f, const TextIndexHeader& h) {
  unsigned char bytes[kTextIndexHeaderBytes];
  EncodeTextIndexHeader(h, bytes);
  f.writeAt(0, bytes, sizeof bytes);
}

// A read-only mapping of the whole file for one search.
class Mapping {
public:
  explicit Mapping(const File& f) : size_(f.size()) {
    if (size_ == 0) return;
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, f.fd(), 0);
    if (p != MAP_FAILED) data_ = static_cast<const unsigned char*>(p);
  }
  ~Mapping() {
    if (data_) ::munmap(const_cast<unsigned char*>(data_), size_);
  }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  const unsigned char* data() const { return data_; }
  std::uint64_t size() const { return size_; }

private:
  std::uint64_t size_;
  const unsigned char* data_ = nullptr;
};

// NAME.tsi.PID.tmp of a program that died while it made the index anew;
// one whose program still runs is its own.
void removeLeftovers(const fs::path& index) {
  const std::string prefix = index.filename().string() + ".";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(index.parent_path().empty() ? "." : index.parent_path(), ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 || !name.ends_with(".tmp"))
      continue;
    const std::string pid = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9) continue;
    if (::kill(static_cast<pid_t>(std::stol(pid)), 0) == 0 || errno != ESRCH) continue;
    FaultPoint();
    fs::remove(e.path(), ec);
  }
}

}  // namespace

TextIndex::TextIndex(Table& table) : table_(table) {}
TextIndex::~TextIndex() = default;

fs::path TextIndex::PathOf(const fs::path& dbf) {
  fs::path p = dbf;
  p.replace_extension(".tsi");
  return p;
}

bool TextIndex::usable() const { return body_ >= 0 && subject_ >= 0 && from_ >= 0 && replyTo_ >= 0; }

TextIndexStamp TextIndex::stampNow() const {
  TextIndexStamp s;
  statInto(table_.files().dbf, s.dbfSize, s.dbfTimeNs);
  statInto(table_.files().dbt, s.dbtSize, s.dbtTimeNs);
  s.records = table_.rowCount();
  s.edits = table_.editsSeen();
  return s;
}

void TextIndex::rowsReloaded() {
  const auto memo = [&](const char* name) {
    const int f = table_.fieldIndex(name);
    return f >= 0 && table_.fields()[static_cast<std::size_t>(f)].type == FieldType::Memo ? f : -1;
  };
  const auto text = [&](const char* name) {
    const int f = table_.fieldIndex(name);
    return f >= 0 && table_.fields()[static_cast<std::size_t>(f)].type == FieldType::Character ? f : -1;
  };
  body_ = memo(post_field::kText);
  subject_ = text(post_field::kSubject);
  from_ = text(post_field::kSender);
  replyTo_ = text(post_field::kAddress);
  state_ = State::Unknown;
  changed_.clear();
  if (usable()) base_ = stampNow();
}

void TextIndex::rowChanged(std::uint32_t row, const std::vector<FieldValue>&) {
  if (usable()) changed_.push_back(row);
}

void TextIndex::check() {
  state_ = State::Stale;
  std::error_code ec;
  const fs::path path = PathOf(table_.files().dbf);
  if (!fs::is_regular_file(path, ec)) return;
  const File f(path.string(), File::Mode::Read);
  const auto header = readHeader(f);
  if (!header || !header->whole || header->stamp != base_ || header->rows != base_.records) return;
  file_ = *header;
  state_ = State::Current;
}

void TextIndex::forgetNoted() {
  std::sort(changed_.begin(), changed_.end());
  changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
}

void TextIndex::addRows(std::uint32_t chunk, const std::vector<std::uint32_t>& rows, std::uint64_t* words) {
  const std::uint32_t first = chunk * kRowsPerChunk;
  const std::uint32_t end = std::min(first + kRowsPerChunk, table_.rowCount());
  std::vector<BlockSignature> signatures(kBlocksPerChunk);
  const std::uint64_t* blocks[kBlocksPerChunk] = {};
  MemoReader body(table_, body_);
  auto add = [&](std::uint32_t row) {
    const std::uint32_t b = (row - first) / kRowsPerBlock;
    BlockSignature& s = signatures[b];
    if (s.empty()) s.assign(kSignatureWords, 0);
    blocks[b] = s.data();
    AddTextPieces(TextColumn::Body, body.text(row), s.data());
    AddTextPieces(TextColumn::Subject, table_.text(row, subject_), s.data());
    AddTextPieces(TextColumn::Sender, table_.text(row, from_), s.data());
    AddTextPieces(TextColumn::Sender, table_.text(row, replyTo_), s.data());
  };
  // The noted rows of this chunk and those new to the file, read in the
  // order their texts lie in the memo file (grown discussions lie at its
  // end), so that it is read front to back.
  const std::uint32_t fresh = std::max(first, std::min(file_.rows, end));
  std::vector<std::uint32_t> todo;
  for (auto it = std::lower_bound(rows.begin(), rows.end(), first); it != rows.end() && *it < fresh; ++it)
    todo.push_back(*it);
  for (std::uint32_t row = fresh; row < end; ++row) todo.push_back(row);
  std::stable_sort(todo.begin(), todo.end(), [&](std::uint32_t a, std::uint32_t b) {
    return table_.memoBlock(a, body_) < table_.memoBlock(b, body_);
  });
  for (const std::uint32_t row : todo) add(row);
  AddToChunk(blocks, words);
}

bool TextIndex::update() {
  const fs::path path = PathOf(table_.files().dbf);
  File f(path.string(), File::Mode::ReadWrite);
  if (!f.lockWaiting(true, 2)) return false;
  const auto onDisk = readHeader(f);
  const TextIndexStamp now = stampNow();
  if (!onDisk) return false;
  if (onDisk->whole != file_.whole || onDisk->rows != file_.rows || onDisk->stamp != file_.stamp) {
    // Another program of ours wrote it meanwhile: it holds what it saw.
    if (!onDisk->whole || onDisk->stamp != now || onDisk->rows != now.records) return false;
    file_ = *onDisk;
    changed_.clear();
    return true;
  }
  forgetNoted();
  std::vector<std::uint32_t> chunks;
  for (const std::uint32_t r : changed_)
    if (r < file_.rows && (chunks.empty() || chunks.back() != r / kRowsPerChunk)) chunks.push_back(r / kRowsPerChunk);
  const std::uint32_t had = TextIndexChunks(file_.rows), have = TextIndexChunks(table_.rowCount());
  for (std::uint32_t c = file_.rows / kRowsPerChunk; c < have; ++c) chunks.push_back(c);
  std::sort(chunks.begin(), chunks.end());
  chunks.erase(std::unique(chunks.begin(), chunks.end()), chunks.end());

  TextIndexHeader header = file_;
  header.whole = false;
  if (!chunks.empty()) writeHeader(f, header);
  std::vector<std::uint64_t> words(kChunkWords);
  for (const std::uint32_t c : chunks) {
    std::fill(words.begin(), words.end(), 0);
    if (c < had) f.readExact(TextIndexChunkOffset(c), words.data(), kChunkBytes);
    addRows(c, changed_, words.data());
    f.writeAt(TextIndexChunkOffset(c), words.data(), kChunkBytes);
  }
  if (!chunks.empty()) f.sync();
  header.whole = true;
  header.rows = table_.rowCount();
  header.stamp = now;
  writeHeader(f, header);
  file_ = header;
  changed_.clear();
  return true;
}

bool TextIndex::rebuild() {
  if (table_.readOnly()) return false;
  const fs::path path = PathOf(table_.files().dbf);
  removeLeftovers(path);
  const fs::path temp = path.string() + "." + std::to_string(::getpid()) + ".tmp";
  // Made from the rows as they are; rows changed meanwhile are noted anew.
  changed_.clear();
  file_ = TextIndexHeader{};
  TextIndexHeader header;
  header.stamp = stampNow();
  try {
    File out(temp.string(), File::Mode::Create);
    writeHeader(out, header);
    std::vector<std::uint64_t> words(kChunkWords);
    const std::uint32_t chunks = TextIndexChunks(table_.rowCount());
    for (std::uint32_t c = 0; c < chunks; ++c) {
      std::fill(words.begin(), words.end(), 0);
      addRows(c, changed_, words.data());
      out.writeAt(TextIndexChunkOffset(c), words.data(), kChunkBytes);
    }
    out.sync();
    header.whole = true;
    header.rows = table_.rowCount();
    writeHeader(out, header);
    out.sync();
    FaultPoint();
    if (::rename(temp.c_str(), path.c_str()) != 0) throw StoreError("rename");
  } catch (...) {
    std::error_code ec;
    fs::remove(temp, ec);
    state_ = State::Stale;
    return false;
  }
  file_ = header;
  state_ = State::Current;
  return true;
}

void TextIndex::commit() noexcept {
  if (!usable() || table_.readOnly() || table_.keepsWrites()) return;
  // What others wrote is taken in at the next write or search.
  if (table_.othersEdited() || table_.othersAppended()) return;
  try {
    if (state_ == State::Unknown) check();
    if (state_ != State::Current) return;
    if (changed_.empty() && file_.rows == table_.rowCount() && file_.stamp == stampNow()) return;
    if (!update()) state_ = State::Stale;
  } catch (...) {
    state_ = State::Stale;
  }
}

std::optional<std::vector<std::uint32_t>> TextIndex::candidateRows(const std::vector<Condition>& conditions) {
  if (!usable()) return std::nullopt;
  std::vector<std::uint32_t> bits;
  for (const Condition& c : conditions) AddSearchBits(c.column, c.upper, bits);
  if (bits.empty()) return std::nullopt;
  try {
    if (state_ == State::Unknown) check();
    if (state_ == State::Current && !table_.readOnly() && !table_.keepsWrites() &&
        (!changed_.empty() || file_.rows != table_.rowCount()) && !update())
      state_ = State::Stale;
    if (state_ == State::Stale && !rebuild()) return std::nullopt;
    const File f(PathOf(table_.files().dbf).string(), File::Mode::Read);
    const auto header = readHeader(f);
    if (!header || header->whole != file_.whole || header->rows != file_.rows || header->stamp != file_.stamp) {
      state_ = State::Stale;
      return std::nullopt;
    }
    const Mapping map(f);
    if (!map.data()) return std::nullopt;
    const std::uint32_t rows = table_.rowCount();
    std::vector<std::uint32_t> out;
    for (std::uint32_t c = 0, chunks = TextIndexChunks(file_.rows); c < chunks; ++c) {
      const auto* words = reinterpret_cast<const std::uint64_t*>(map.data() + TextIndexChunkOffset(c));
      std::uint64_t blocks = ~std::uint64_t{0};
      for (const std::uint32_t b : bits) blocks &= words[b];
      while (blocks) {
        const auto b = static_cast<std::uint32_t>(__builtin_ctzll(blocks));
        blocks &= blocks - 1;
        const std::uint32_t from = (c * kBlocksPerChunk + b) * kRowsPerBlock;
        for (std::uint32_t r = from, end = std::min(from + kRowsPerBlock, std::min(rows, file_.rows)); r < end; ++r)
          out.push_back(r);
      }
    }
    // Rows whose bits are not in the file yet are always looked at. The
    // blocks came in ascending order; only noted rows need a merge.
    forgetNoted();
    const auto indexed = static_cast<std::ptrdiff_t>(out.size());
    for (const std::uint32_t r : changed_)
      if (r < file_.rows) out.push_back(r);
    if (static_cast<std::ptrdiff_t>(out.size()) > indexed) {
      std::inplace_merge(out.begin(), out.begin() + indexed, out.end());
      out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    for (std::uint32_t r = file_.rows; r < rows; ++r) out.push_back(r);
    return out;
  } catch (...) {
    state_ = State::Stale;
    return std::nullopt;
  }
}

}  // namespace tarabuk
