#include "support/dbx_writer.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "support/temp_dir.h"

namespace tarabuk::test {
namespace {

constexpr std::uint32_t kHeaderSize = 0x24BC;
constexpr std::uint32_t kMessageInfoSize = 0x618;
constexpr std::uint32_t kFolderInfoSize = 0x108;
constexpr std::uint32_t kVariableSegment = 0xC000;
constexpr std::uint32_t kTreeSegment = 0x3E1C;
constexpr std::uint32_t kMessageSegment = 0xF780;
constexpr std::uint32_t kNodeSize = 0x27C;
constexpr std::uint32_t kBlockSize = 0x210;
constexpr std::uint32_t kBlockText = 0x200;
constexpr int kMaxEntries = (kNodeSize - 24) / 12;  // 51

std::string u32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::string u64(std::uint64_t v) { return u32(static_cast<std::uint32_t>(v)) + u32(static_cast<std::uint32_t>(v >> 32)); }

// The bytes of one item record at pos.
std::string recordBytes(std::uint32_t pos, std::vector<DbxProperty> props) {
  std::stable_sort(props.begin(), props.end(),
                   [](const DbxProperty& a, const DbxProperty& b) { return (a.id & 0x7F) < (b.id & 0x7F); });
  std::string table, data;
  for (const auto& p : props) {
    std::uint32_t value = p.direct;
    if (p.id < 0x80) {
      value = static_cast<std::uint32_t>(data.size());
      data += p.data;
    }
    if (value > 0xFFFFFF) throw std::logic_error("property value beyond 24 bits");
    table += u32(p.id | (value << 8));
  }
  while (data.size() % 4) data += '\0';
  const auto length = static_cast<std::uint32_t>(table.size() + data.size());
  std::string head = u32(pos) + u32(length);
  head += std::string(2, '\0');                    // object length, not always set
  head += static_cast<char>(props.size());
  head += '\x01';                                  // changes of the object
  return head + table + data;
}

// Grows the file in segments of one kind; objects go one after another.
class Segments {
 public:
  Segments(std::string& file, std::uint32_t length) : file_(file), length_(length) {}

  std::uint32_t place(std::uint32_t size) {
    if (start_ == 0 || used_ + size > length_) {
      start_ = static_cast<std::uint32_t>(file_.size());
      file_.append(std::max(length_, size), '\0');
      used_ = 0;
    }
    const std::uint32_t pos = start_ + used_;
    used_ += (size + 3) & ~3u;
    return pos;
  }

  std::uint32_t last() const { return start_; }
  std::uint32_t used() const { return used_; }

 private:
  std::string& file_;
  std::uint32_t length_;
  std::uint32_t start_ = 0;
  std::uint32_t used_ = 0;
};

struct Shape {
  std::vector<std::uint32_t> records;  // of the entries
  int firstChild = -1;
  std::vector<int> children;           // of the entries, -1 for none
  int parent = -1;
  std::uint8_t id = 0;
  std::uint32_t below = 0;             // items in the subtree
};

std::uint64_t capacity(int height, int m) {
  std::uint64_t c = static_cast<std::uint64_t>(m);
  for (int h = 1; h < height; ++h) c = m + (m + 1) * c;
  return c;
}

// A tree holding items[lo, hi) in order: first child, then entry by entry
// its item and its child.
int shape(std::vector<Shape>& nodes, const std::vector<std::uint32_t>& items, std::size_t lo, std::size_t hi,
          int m, int parent, std::uint8_t id) {
  const std::size_t n = hi - lo;
  if (n == 0) return -1;
  const int index = static_cast<int>(nodes.size());
  nodes.push_back({});
  nodes[index].parent = parent;
  nodes[index].id = id;
  nodes[index].below = static_cast<std::uint32_t>(n);
  int height = 1;
  while (capacity(height, m) < n) ++height;
  if (height == 1) {
    nodes[index].records.assign(items.begin() + lo, items.begin() + hi);
    nodes[index].children.assign(n, -1);
    return index;
  }
  const std::uint64_t chunk = capacity(height - 1, m);
  const std::size_t c = static_cast<std::size_t>((n + 1 + chunk) / (chunk + 1));  // subtrees
  const std::size_t rest = n - (c - 1);
  std::size_t at = lo;
  for (std::size_t i = 0; i < c; ++i) {
    const std::size_t size = rest / c + (i < rest % c ? 1 : 0);
    const int child = shape(nodes, items, at, at + size, m, index, static_cast<std::uint8_t>(i));
    at += size;
    if (i == 0) {
      nodes[index].firstChild = child;
    } else {
      nodes[index].children.push_back(child);
    }
    if (i + 1 < c) nodes[index].records.push_back(items[at++]);
  }
  return index;
}

void postOrder(const std::vector<Shape>& nodes, int i, std::vector<int>& out) {
  if (i < 0) return;
  postOrder(nodes, nodes[i].firstChild, out);
  for (const int c : nodes[i].children) postOrder(nodes, c, out);
  out.push_back(i);
}

void putHeaderWord(std::string& file, std::uint32_t at, std::uint32_t v) { PutU32(file, at, v); }


// The common part: header, records, tree. textBlocks places the messages'
// texts and gives each record's text position property.
DbxImage build(bool folderIndex, std::vector<std::vector<DbxProperty>> records,
               const std::vector<std::string>& texts, const std::vector<bool>& direct,
               std::vector<DbxProperty> freedRecord, const DbxOptions& options) {
  const int m = std::clamp(options.entriesPerNode, 1, kMaxEntries);
  DbxImage img;
  std::string& file = img.bytes;
  file.assign(kHeaderSize, '\0');
  const std::string signature = std::string("\xCF\xAD\x12\xFE", 4) +
                                (folderIndex ? std::string("\xC6\xFD\x74\x6F", 4) : std::string("\xC5\xFD\x74\x6F", 4)) +
                                std::string("\x66\xE3\xD1\x11\x9A\x4E\x00\xC0\x4F\xA3\x09\xD4", 12) + u32(5) + u32(5);
  file.replace(0, signature.size(), signature);
  const std::uint32_t infoSize = folderIndex ? kFolderInfoSize : kMessageInfoSize;
  putHeaderWord(file, 0x1C, infoSize);
  std::string info(infoSize, '\0');
  if (folderIndex) {
    info.replace(0, 8, u64(FileTimeUtc(2003, 1, 1)));
    info.replace(8, 4, u32(1));
  } else {
    info.replace(0, 4, u32(1));
    info[4] = '\x03';  // a local folder
  }
  file += info;

  // Message texts.
  Segments messageSegments(file, kMessageSegment);
  img.blocks.resize(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto& t = texts[i];
    const std::size_t count = (t.size() + kBlockText - 1) / kBlockText;
    for (std::size_t b = 0; b < count; ++b) img.blocks[i].push_back(messageSegments.place(kBlockSize));
    for (std::size_t b = 0; b < count; ++b) {
      const std::uint32_t pos = img.blocks[i][b];
      const std::string chunk = t.substr(b * kBlockText, kBlockText);
      const std::uint32_t next = b + 1 < count ? img.blocks[i][b + 1] : 0;
      file.replace(pos, 16, u32(pos) + u32(kBlockText) + u32(static_cast<std::uint32_t>(chunk.size())) + u32(next));
      file.replace(pos + 16, chunk.size(), chunk);
    }
    if (count > 0) {
      const std::uint32_t first = img.blocks[i][0];
      if (direct[i] && first <= 0xFFFFFF) records[i].push_back(DbxProperty::Direct(0x84, first));
      else records[i].push_back(DbxProperty::Number(0x04, first));
      if (t.size() <= 0xFFFFFF) records[i].push_back(DbxProperty::Direct(0x91, static_cast<std::uint32_t>(t.size())));
    }
  }

  // Item records.
  Segments variable(file, kVariableSegment);
  auto placeRecord = [&](const std::vector<DbxProperty>& props) {
    const std::uint32_t size = static_cast<std::uint32_t>(recordBytes(0, props).size());
    const std::uint32_t pos = variable.place(size);
    const std::string bytes = recordBytes(pos, props);
    file.replace(pos, bytes.size(), bytes);
    return pos;
  };
  for (const auto& props : records) img.records.push_back(placeRecord(props));
  if (options.freedNodeFirst) img.freedRecord = placeRecord(freedRecord);

  // The tree.
  std::vector<Shape> shapes;
  const int rootShape = shape(shapes, img.records, 0, img.records.size(), m, -1, 0);
  std::vector<int> order;
  postOrder(shapes, rootShape, order);
  const std::size_t total = order.size() + (options.freedNodeFirst ? 1 : 0);
  const std::size_t perSegment = kTreeSegment / kNodeSize;
  const std::size_t lastStart = total == 0 ? 0 : (total - 1) / perSegment * perSegment;
  std::vector<std::uint32_t> slots;
  Segments tree(file, kTreeSegment);
  for (std::size_t i = 0; i < total; ++i) slots.push_back(tree.place(kNodeSize));
  std::vector<std::uint32_t> posOf(shapes.size());
  std::size_t slot = 0;
  for (const int s : order) {
    if (options.freedNodeFirst && slot == lastStart) ++slot;
    posOf[s] = slots[slot++];
  }
  auto nodeBytes = [&](std::uint32_t pos, std::uint32_t parent, std::uint32_t firstChild, std::uint8_t id,
                       std::uint32_t belowFirst, const std::vector<std::uint32_t>& recs,
                       const std::vector<std::uint32_t>& kids, const std::vector<std::uint32_t>& belowKids) {
    std::string node = u32(pos) + u32(0) + u32(firstChild) + u32(parent);
    node += static_cast<char>(id);
    node += static_cast<char>(recs.size());
    node += std::string(2, '\0');
    node += u32(belowFirst);
    for (std::size_t e = 0; e < recs.size(); ++e) node += u32(recs[e]) + u32(kids[e]) + u32(belowKids[e]);
    file.replace(pos, node.size(), node);
  };
  for (const int s : order) {
    const Shape& sh = shapes[s];
    DbxNodeInfo info;
    info.pos = posOf[s];
    info.parent = sh.parent >= 0 ? posOf[sh.parent] : 0;
    info.firstChild = sh.firstChild >= 0 ? posOf[sh.firstChild] : 0;
    info.records = sh.records;
    std::vector<std::uint32_t> below;
    for (const int c : sh.children) {
      info.children.push_back(c >= 0 ? posOf[c] : 0);
      below.push_back(c >= 0 ? shapes[c].below : 0);
    }
    nodeBytes(info.pos, info.parent, info.firstChild, sh.id, sh.firstChild >= 0 ? shapes[sh.firstChild].below : 0,
              info.records, info.children, below);
    img.nodes.push_back(std::move(info));
  }
  if (options.freedNodeFirst) {
    img.freedNode = slots[lastStart];
    nodeBytes(img.freedNode, 0, 0, 0, 0, {img.freedRecord}, {0}, {0});
  }
  img.root = rootShape >= 0 ? posOf[rootShape] : 0;
  img.lastTreeSegment = tree.last();

  // The header's segment fields, counts and pointers.
  putHeaderWord(file, 0x24, variable.last());
  putHeaderWord(file, 0x28, kVariableSegment);
  putHeaderWord(file, 0x2C, variable.used());
  putHeaderWord(file, 0x30, tree.last());
  putHeaderWord(file, 0x34, kTreeSegment);
  putHeaderWord(file, 0x38, tree.used());
  if (!folderIndex) {
    putHeaderWord(file, 0x3C, messageSegments.last());
    putHeaderWord(file, 0x40, kMessageSegment);
    putHeaderWord(file, 0x44, messageSegments.used());
  }
  putHeaderWord(file, 0x5C, static_cast<std::uint32_t>(records.size()));
  putHeaderWord(file, 0x64, 1);
  if (folderIndex) {
    putHeaderWord(file, 0x68, 1);
    putHeaderWord(file, 0x74, 3);
    putHeaderWord(file, 0x78, 2);
  }
  putHeaderWord(file, 0x7C, static_cast<std::uint32_t>(file.size()));
  putHeaderWord(file, 0x80, folderIndex ? 3 : 2);
  putHeaderWord(file, 0xC4, static_cast<std::uint32_t>(records.size()));
  putHeaderWord(file, 0xE4, img.root);
  return img;
}

}  // namespace

DbxProperty DbxProperty::Direct(std::uint8_t id, std::uint32_t value) { return {id, value, {}}; }
DbxProperty DbxProperty::Text(std::uint8_t id, const std::string& text) { return {id, 0, text + '\0'}; }
DbxProperty DbxProperty::Number(std::uint8_t id, std::uint32_t value) { return {id, 0, u32(value)}; }
DbxProperty DbxProperty::Time(std::uint8_t id, std::uint64_t fileTime) { return {id, 0, u64(fileTime)}; }

void DbxImage::save(const std::filesystem::path& path) const { WriteFileBytes(path, bytes); }

DbxImage MessageFileImage(const std::vector<DbxMessage>& messages, const DbxOptions& options) {
  std::vector<std::vector<DbxProperty>> records;
  std::vector<std::string> texts;
  std::vector<bool> direct;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const auto& msg = messages[i];
    std::vector<DbxProperty> p;
    p.push_back(DbxProperty::Direct(0x80, static_cast<std::uint32_t>(i + 1)));
    p.push_back(DbxProperty::Direct(0x81, 0x81));  // body downloaded, read
    if (msg.sentTime) p.push_back(DbxProperty::Time(0x02, msg.sentTime));
    auto text = [&](std::uint8_t id, const std::string& s) {
      if (!s.empty()) p.push_back(DbxProperty::Text(id, s));
    };
    text(0x07, msg.messageId);
    text(0x08, msg.subject);
    text(0x0D, msg.senderName);
    text(0x0E, msg.senderAddress);
    if (msg.receivedTime) p.push_back(DbxProperty::Time(0x12, msg.receivedTime));
    text(0x13, msg.receiverName);
    text(0x14, msg.receiverAddress);
    p.insert(p.end(), msg.extra.begin(), msg.extra.end());
    records.push_back(std::move(p));
    texts.push_back(msg.text);
    direct.push_back(msg.directTextPosition);
  }
  return build(false, std::move(records), texts, direct,
               {DbxProperty::Direct(0x80, 0xFFFF), DbxProperty::Text(0x08, "freed")}, options);
}

DbxImage FolderIndexImage(const std::vector<DbxFolder>& folders, const DbxOptions& options) {
  std::vector<std::vector<DbxProperty>> records;
  for (const auto& f : folders) {
    std::vector<DbxProperty> p;
    p.push_back(DbxProperty::Direct(0x80, f.index));
    p.push_back(DbxProperty::Direct(0x81, f.parentIndex & 0xFFFFFF));
    if (!f.name.empty()) p.push_back(DbxProperty::Text(0x02, f.name));
    if (!f.fileName.empty()) p.push_back(DbxProperty::Text(0x03, f.fileName));
    if (f.flags) p.push_back(DbxProperty::Number(0x06, *f.flags));
    p.insert(p.end(), f.extra.begin(), f.extra.end());
    records.push_back(std::move(p));
  }
  return build(true, std::move(records), {}, {},
               {DbxProperty::Direct(0x80, 0xFFFF), DbxProperty::Text(0x02, "freed"),
                DbxProperty::Text(0x03, "freed.dbx")},
               options);
}

std::uint64_t FileTimeUtc(int year, int month, int day, int hour, int minute, int second) {
  // Days from 1601-01-01 by the proleptic Gregorian calendar.
  auto daysFromCivil = [](int y, int mo, int d) {
    y -= mo <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + doe;  // days since 0000-03-01
  };
  const std::int64_t days = daysFromCivil(year, month, day) - daysFromCivil(1601, 1, 1);
  const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  return static_cast<std::uint64_t>(seconds) * 10'000'000ULL;
}

void PutU32(std::string& bytes, std::uint64_t pos, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[pos + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetU32(const std::string& bytes, std::uint64_t pos) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(bytes[pos + i])) << (8 * i);
  return v;
}

}  // namespace tarabuk::test
