#include "store/table_scan.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "store/store_error.h"
#include "util/cp1250.h"

namespace fs = std::filesystem;

namespace tarabuk {
namespace {

bool isNumber(FieldType t) { return t == FieldType::Float || t == FieldType::Numeric; }

// A field's bytes without the blanks and NULs around them, as DecodeField
// takes them.
std::string_view trimmed(const unsigned char* bytes, std::size_t n) {
  const auto* s = reinterpret_cast<const char*>(bytes);
  std::size_t b = 0, e = n;
  while (b < e && (s[b] == ' ' || s[b] == '\0')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
  return {s + b, e - b};
}

// A stored value as a line may show it: in quotes, control bytes as "?",
// a long one cut.
std::string quoted(std::string_view bytes) {
  constexpr std::size_t kShown = 40;
  std::string out = W("„");
  for (std::size_t i = 0; i < bytes.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  if (bytes.size() > kShown) out += "...";
  return out + W("“");
}

// 1 záznam, 2 záznamy, 5 záznamov.
std::string recordsText(std::uint32_t n) {
  return std::to_string(n) + W(n == 1 ? " záznam" : n >= 2 && n <= 4 ? " záznamy" : " záznamov");
}

std::string fileName(const fs::path& p) { return PathText(p.filename().string()); }

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

std::string DamageLine(const TableDamage& d) {
  std::string line = d.file;
  if (d.record > 0) {
    if (d.lastRecord > d.record)
      line += W(", záznamy ") + std::to_string(d.record) + W(" až ") + std::to_string(d.lastRecord);
    else
      line += W(", záznam ") + std::to_string(d.record);
  }
  line += ": " + d.what;
  // A line may quote bytes of a damaged file (a tag name, a field).
  for (auto& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return line;
}

std::string LossLine(const TableDamage& d) {
  TableDamage loss = d;
  loss.what = d.lost;
  return DamageLine(loss);
}

TableScan::TableScan(const fs::path& folder, std::string_view name, const TableDef& def,
                     std::string_view recordNumberField)
    : folder_(folder), base_(Table::BaseNameOf(name)), def_(def), files_(Table::FilesOf(folder, name)) {
  dbfName_ = fileName(files_.dbf);
  dbtName_ = fileName(files_.dbt);
  std::error_code ec;
  exists_ = fs::exists(files_.dbf, ec);
  if (!exists_) return;
  dbf_ = File(files_.dbf.string(), File::Mode::Read);
  const std::uint64_t size = dbf_.size();
  try {
    layout_ = ReadDbfHeader(dbf_);
  } catch (const StoreError& e) {
    // A file too short to hold one record of the table holds nothing a
    // repair could lose: it writes the table anew, empty.
    const DbfLayout fresh = NewDbfLayout(def_.fields, !def_.indexes.empty(), {});
    repairable_ = size < fresh.recordOffset(1);
    fileDamage(dbfName_, e.what(), repairable_ ? "" : W("tabuľka sa nedá opraviť: jej polia sa nedajú prečítať"));
    return;
  }
  readable_ = true;
  repairable_ = true;
  preamble_.resize(layout_.headerLength);
  dbf_.readExact(0, preamble_.data(), preamble_.size());
  checkFields();
  if (!recordNumberField.empty()) {
    recordNumberField_ = FieldNamed(layout_.fields, recordNumberField);
    if (recordNumberField_ >= 0 && !isNumber(layout_.fields[static_cast<std::size_t>(recordNumberField_)].type))
      recordNumberField_ = -1;
  }

  const std::uint64_t data = size > layout_.headerLength ? size - layout_.headerLength : 0;
  whole_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(layout_.recordCount, data / layout_.recordLength));
  present_ = whole_;
  if (whole_ < layout_.recordCount) {
    // A last record cut short counts when more than its deletion flag is
    // left of it (a lone byte there is the end-of-file mark).
    partialBytes_ = static_cast<std::size_t>(data - std::uint64_t{whole_} * layout_.recordLength);
    if (partialBytes_ > 1) ++present_;
    else partialBytes_ = 0;
    if (present_ < layout_.recordCount) {
      TableDamage d{dbfName_, present_ + 1, layout_.recordCount > present_ + 1 ? layout_.recordCount : 0,
                    W("za koncom súboru (hlavička uvádza ") + recordsText(layout_.recordCount) +
                        W(", súbor obsahuje ") + std::to_string(present_) + ")",
                    W("stratené, v súbore nie sú")};
      fileDamage_.push_back(std::move(d));
    }
  }
  if (layout_.hasMemo()) openMemoFile();
  findMemoStarts();
  if (layout_.hasMemo() && !memo_ && recordsWithTexts_ > 0)
    for (auto& d : fileDamage_)
      if (d.file == dbtName_ && d.lost.empty())
        d.lost = W("texty sú stratené (záznamov s textom: ") + std::to_string(recordsWithTexts_) + ")";
}

TableScan::~TableScan() = default;

void TableScan::fileDamage(const std::string& file, std::string what, std::string lost) {
  fileDamage_.push_back({file, 0, 0, std::move(what), std::move(lost)});
}

void TableScan::checkFields() {
  // As the open checks them: a field of another type or width would be
  // read as something it is not, so the engine refuses such a table.
  auto wrong = [&](const std::string& why) {
    fileDamage(dbfName_, why, W("tabuľka sa nedá opraviť: jej polia nie sú polia tabuľky ") + base_);
    repairable_ = false;
  };
  for (const auto& want : def_.fields) {
    const int i = FieldNamed(layout_.fields, want.name);
    if (i < 0) {
      if (!want.addedLater) wrong(W("chýba pole ") + want.name);
      continue;
    }
    const FieldDef& have = layout_.fields[static_cast<std::size_t>(i)];
    if (have.type != want.type && !(isNumber(have.type) && isNumber(want.type))) {
      wrong(W("pole ") + want.name + W(" má typ ") + static_cast<char>(have.type) + W(" namiesto ") +
            static_cast<char>(want.type));
      continue;
    }
    const bool widthFits = isNumber(want.type) ? have.width >= std::min(want.width, 10) : have.width == want.width;
    if (!widthFits)
      wrong(W("pole ") + want.name + W(" má šírku ") + std::to_string(have.width) + W(" namiesto ") +
            std::to_string(want.width));
  }
}

void TableScan::openMemoFile() {
  std::error_code ec;
  if (!fs::exists(files_.dbt, ec)) {
    fileDamage(dbtName_, W("súbor textov chýba"));
    return;
  }
  try {
    memo_ = std::make_unique<MemoFile>(files_.dbt.string(), layout_.dbase3Memo(), false);
    dbtBytes_ = File(files_.dbt.string(), File::Mode::Read);
  } catch (const StoreError& e) {
    memo_.reset();
    fileDamage(dbtName_, e.what());
    return;
  }
  memoLimit_ = memo_->nextFreeBlock();
  if (memo_->cut()) fileDamage(dbtName_, W("súbor je skrátený: jeho hlavička uvádza viac blokov, ako obsahuje"));
}

void TableScan::readRecords(
    const std::function<void(std::uint32_t row, const unsigned char* rec, std::size_t bytes)>& each) const {
  const std::uint32_t perRead = std::max<std::uint32_t>(1, (1u << 20) / layout_.recordLength);
  std::vector<unsigned char> buf(static_cast<std::size_t>(perRead) * layout_.recordLength);
  for (std::uint32_t first = 0; first < present_; first += perRead) {
    const std::uint32_t count = std::min(perRead, present_ - first);
    const std::size_t want = static_cast<std::size_t>(count) * layout_.recordLength;
    const std::size_t got = dbf_.readAt(layout_.recordOffset(first), buf.data(), want);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t at = static_cast<std::size_t>(i) * layout_.recordLength;
      if (at >= got) return;  // the file shrank since it was opened
      each(first + i, buf.data() + at, std::min<std::size_t>(layout_.recordLength, got - at));
    }
  }
}

void TableScan::findMemoStarts() {
  std::vector<int> memoFields;
  for (std::size_t f = 0; f < layout_.fields.size(); ++f)
    if (layout_.fields[f].type == FieldType::Memo) memoFields.push_back(static_cast<int>(f));
  if (memoFields.empty()) return;
  struct Start {
    std::uint32_t block, row;
    int field;
  };
  std::vector<Start> starts;
  FieldValue v;
  readRecords([&](std::uint32_t row, const unsigned char* rec, std::size_t bytes) {
    for (const int f : memoFields) {
      const auto& def = layout_.fields[static_cast<std::size_t>(f)];
      const std::size_t at = layout_.offsets[static_cast<std::size_t>(f)];
      if (at + static_cast<std::size_t>(def.width) > bytes) continue;
      DecodeField(def, rec + at, v);
      if (v.memoBlock == 0) continue;
      ++recordsWithTexts_;
      if (v.memoBlock < memoLimit_) starts.push_back({v.memoBlock, row, f});
    }
  });
  std::sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) {
    return a.block != b.block ? a.block < b.block : a.row != b.row ? a.row < b.row : a.field < b.field;
  });
  std::size_t first = 0;  // the first record naming the block of starts[i]
  for (std::size_t i = 0; i < starts.size(); ++i) {
    if (i > 0 && starts[i].block == starts[first].block) {
      sharers_.push_back({starts[i].row, starts[i].field, starts[first].row});
    } else {
      first = i;
      memoStarts_.push_back(starts[i].block);
    }
  }
  std::sort(sharers_.begin(), sharers_.end(),
            [](const Sharer& a, const Sharer& b) { return a.row != b.row ? a.row < b.row : a.field < b.field; });
}

std::uint64_t TableScan::memoEnd(std::uint32_t block) const {
  const auto next = std::upper_bound(memoStarts_.begin(), memoStarts_.end(), block);
  return next == memoStarts_.end() ? memo_->size() : std::uint64_t{*next} * MemoFile::kBlockSize;
}

std::string TableScan::salvage(std::uint32_t block, std::uint64_t end) const {
  // What lies in the text's own blocks, up to the first byte no text holds.
  // A dBASE IV text is taken only behind its block header: a block without
  // it may hold anything.
  const std::uint64_t offset = std::uint64_t{block} * MemoFile::kBlockSize;
  end = std::min(end, memo_->size());
  std::uint64_t from = offset;
  if (!layout_.dbase3Memo()) {
    unsigned char h[8];
    if (dbtBytes_.readAt(offset, h, 8) != 8 || h[0] != 0xFF || h[1] != 0xFF) return {};
    const std::uint32_t length = GetU32(h + 4);
    from = offset + 8;
    if (length >= 8) end = std::min(end, std::max(from, offset + length + 1));
  }
  if (from >= end) return {};
  std::string text(static_cast<std::size_t>(end - from), '\0');
  text.resize(dbtBytes_.readAt(from, text.data(), text.size()));
  const auto stop = text.find_first_of(std::string_view("\0\x1A", 2));
  if (stop != std::string::npos) text.resize(stop);
  if (!layout_.dbase3Memo() && !text.empty() && text.back() == '\x1F') text.pop_back();
  return text;
}

void TableScan::readMemo(int field, std::uint32_t block, ScannedRecord& out) const {
  FieldValue& v = out.values[static_cast<std::size_t>(field)];
  const std::string& name = layout_.fields[static_cast<std::size_t>(field)].name;
  const std::string where = W("text ") + name + W(" (blok ") + std::to_string(block) + W(" súboru ") + dbtName_ + ")";
  const std::uint32_t record = out.row + 1;
  if (block >= memoLimit_) {
    out.damage.push_back({dbfName_, record, 0, where + W(" je za koncom súboru"), W("text ") + name + W(" je stratený")});
    return;
  }
  std::string why;
  v.text = memo_->read(block, memoEnd(block), why);
  if (!why.empty()) {
    v.text = salvage(block, memoEnd(block));
    out.damage.push_back({dbfName_, record, 0, where + W(" je poškodený: ") + why,
                          v.text.empty() ? W("text ") + name + W(" je stratený")
                                         : W("z textu ") + name + W(" sa zachovalo ") + std::to_string(v.text.size()) +
                                               W(" znakov")});
  }
  const auto shared = std::lower_bound(sharers_.begin(), sharers_.end(), Sharer{out.row, field, 0},
                                       [](const Sharer& a, const Sharer& b) {
                                         return a.row != b.row ? a.row < b.row : a.field < b.field;
                                       });
  if (shared != sharers_.end() && shared->row == out.row && shared->field == field)
    out.damage.push_back({dbfName_, record, 0, where + W(" patrí aj záznamu ") + std::to_string(shared->firstRow + 1), ""});
}

void TableScan::scanRecord(std::uint32_t row, const unsigned char* rec, std::size_t bytes, bool withTexts,
                           ScannedRecord& out) const {
  const std::uint32_t record = row + 1;
  out.row = row;
  out.damage.clear();
  out.values.assign(layout_.fields.size(), {});
  out.bytes.assign(rec, rec + bytes);
  out.mended.assign(layout_.fields.size(), 0);
  out.deleted = rec[0] == '*';
  if (rec[0] != '*' && rec[0] != ' ')
    out.damage.push_back({dbfName_, record, 0,
                          W("značka zmazania je ") + quoted({reinterpret_cast<const char*>(rec), 1}) +
                              W(" namiesto medzery alebo hviezdičky"),
                          ""});
  // Where the file ends inside the record: the fields left blank, and a
  // text field cut short.
  std::vector<std::string> blank;
  std::string cutField, shortened;
  for (std::size_t f = 0; f < layout_.fields.size(); ++f) {
    const FieldDef& def = layout_.fields[f];
    FieldValue& v = out.values[f];
    const std::size_t at = layout_.offsets[f], width = static_cast<std::size_t>(def.width);
    const bool restoresNumber = static_cast<int>(f) == recordNumberField_;
    if (def.type == FieldType::Memo) out.mended[f] = 1;
    if (at + width > bytes) {
      out.mended[f] = 1;
      if (cutField.empty()) cutField = def.name;
      if (def.type == FieldType::Character && at < bytes) {
        v.text = StoredText({reinterpret_cast<const char*>(rec + at), bytes - at}, width);
        shortened = def.name;
      } else if (restoresNumber) {
        v.number = record;
      } else {
        blank.push_back(def.name);
      }
      if (def.type == FieldType::Memo) v.memoLoaded = true;
      continue;
    }
    const unsigned char* bytesOf = rec + at;
    const std::string_view raw = trimmed(bytesOf, width);
    auto wrong = [&](const std::string& what, const std::string& lost) {
      out.mended[f] = 1;
      out.damage.push_back({dbfName_, record, 0, W("pole ") + def.name + " " + quoted(raw) + " " + what, lost});
    };
    const std::string emptied = W("pole ") + def.name + W(" bude prázdne");
    DecodeField(def, bytesOf, v);
    switch (def.type) {
      case FieldType::Character: break;
      case FieldType::Date:
        // Some dBASE tools write an unset date as zeros.
        if (!raw.empty() && v.day == 0 && raw != "00000000") wrong(W("nie je dátum"), emptied);
        break;
      case FieldType::Float:
      case FieldType::Numeric:
        if (!raw.empty() && !v.number) {
          if (restoresNumber) {
            v.number = record;
            wrong(W("nie je číslo"), "");
          } else {
            wrong(W("nie je číslo"), emptied);
          }
        }
        break;
      case FieldType::Logical:
        if (bytesOf[0] != '\0' && !std::strchr(" ?TtFfYyNn", static_cast<char>(bytesOf[0])))
          wrong(W("nie je logická hodnota"), emptied);
        break;
      case FieldType::Memo:
        v.memoLoaded = true;
        if (!raw.empty() && !std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; })) {
          wrong(W("nie je číslo bloku"), W("text ") + def.name + W(" je stratený"));
          v.memoBlock = 0;
        } else if (withTexts && memo_) {
          readMemo(static_cast<int>(f), v.memoBlock, out);
        }
        break;
    }
  }
  if (!cutField.empty()) {
    std::string lost;
    if (!shortened.empty()) lost = W("pole ") + shortened + W(" je skrátené");
    if (!blank.empty())
      lost += (lost.empty() ? "" : ", ") +
              (blank.size() == 1 ? W("pole ") + blank[0] + W(" bude prázdne")
                                 : W("polia ") + joined(blank) + W(" budú prázdne"));
    out.damage.insert(out.damage.begin(),
                      {dbfName_, record, 0, W("záznam je skrátený: súbor končí v poli ") + cutField, lost});
  }
}

void TableScan::forEachRecord(const std::function<void(const ScannedRecord&)>& each, bool withTexts) const {
  if (!readable_) return;
  ScannedRecord record;
  readRecords([&](std::uint32_t row, const unsigned char* rec, std::size_t bytes) {
    scanRecord(row, rec, bytes, withTexts, record);
    each(record);
  });
}

}  // namespace tarabuk
