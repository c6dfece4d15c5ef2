#include "store/table_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <system_error>

#include "store/collation.h"
#include "store/file_swap.h"
#include "store/mdx_file.h"
#include "store/post_tables.h"
#include "store/production_index.h"
#include "store/store_error.h"
#include "util/cp1250.h"
#include "util/fnv_hash.h"
#include "util/date.h"

namespace fs = std::filesystem;

namespace tarabuk {
namespace {

// A hash of one record's key in one tag: the file's pairs and the records'
// are compared by it, so that no key is held.
std::uint64_t pairHash(std::uint32_t record, std::string_view key) {
  return MixHashBits(Fnv1a(key, kFnvBasis ^ (record * 0x9E3779B97F4A7C15ull)));
}

struct KeyPart {
  int field;
  FieldType type;
  std::size_t width;  // in the key
};

// A record's key as dBASE builds it and the engine writes it: text fields
// padded to their width, dates as YYYYMMDD, blanks when unset.
void keyOf(const std::vector<KeyPart>& parts, const std::vector<FieldValue>& values, std::string& key) {
  key.clear();
  for (const auto& p : parts) {
    const FieldValue& v = values[static_cast<std::size_t>(p.field)];
    if (p.type == FieldType::Date) {
      if (v.day > 0) {
        const Date d = Date::fromDayNumber(v.day);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
        key.append(buf, 8);
      } else {
        key.append(8, ' ');
      }
    } else {
      const std::string_view text = StoredText(v.text, p.width);
      key.append(text);
      key.append(p.width - text.size(), ' ');
    }
  }
}

// The engine's order of two keys of a tag: texts by the Slovak collation
// without regard to letter case, unset dates first, then record numbers.
class KeyOrder {
public:
  explicit KeyOrder(std::vector<KeyPart> parts) : parts_(std::move(parts)) {}
  // Whether (record, key) may follow the pair before it.
  bool follows(std::uint32_t record, std::string_view key) {
    std::vector<std::string> sortKeys;
    std::size_t at = 0;
    for (const auto& p : parts_) {
      std::string_view part = key.substr(std::min(at, key.size()), p.width);
      at += p.width;
      if (p.type == FieldType::Date) {
        sortKeys.emplace_back(part.find_first_not_of(' ') == std::string_view::npos ? std::string() : "1" + std::string(part));
      } else {
        while (!part.empty() && (part.back() == ' ' || part.back() == '\0')) part.remove_suffix(1);
        sortKeys.push_back(SlovakSortKey(part));
      }
    }
    const bool ok = !previous_ || previous_->first < sortKeys ||
                    (previous_->first == sortKeys && previous_->second < record);
    previous_.emplace(std::move(sortKeys), record);
    return ok;
  }

private:
  std::vector<KeyPart> parts_;
  std::optional<std::pair<std::vector<std::string>, std::uint32_t>> previous_;
};

// A fault of one tag, counted, with the first record it was seen at.
struct Fault {
  std::uint32_t count = 0;
  std::uint32_t first = 0;
  void add(std::uint32_t record) {
    if (count++ == 0) first = record;
  }
};

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class IndexCheck {
public:
  IndexCheck(const TableScan& scan, std::vector<TableDamage>& out)
      : scan_(scan), out_(out), mdxName_(PathText(scan.files().mdx.filename().string())) {
    for (const auto& index : scan.definition().indexes) {
      std::vector<KeyPart> parts;
      for (const auto& name : index.fields) {
        const int f = FieldNamed(scan.layout().fields, name);
        if (f < 0) {
          usable_ = false;
          break;
        }
        const auto& def = scan.layout().fields[static_cast<std::size_t>(f)];
        parts.push_back({f, def.type, def.type == FieldType::Date ? 8u : static_cast<std::size_t>(def.width)});
      }
      parts_.push_back(std::move(parts));
    }
    expected_.assign(parts_.size(), std::vector<std::uint64_t>(scan.present(), 0));
    live_.assign(scan.present(), 0);
  }

  // Called with every record in record order.
  void add(const ScannedRecord& r) {
    if (!usable_ || r.deleted) return;
    live_[r.row] = 1;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      keyOf(parts_[i], r.values, key_);
      expected_[i][r.row] = pairHash(r.row + 1, key_);
    }
  }

  void run() {
    const auto& indexes = scan_.definition().indexes;
    if (indexes.empty() || !usable_) return;
    const fs::path& mdx = scan_.files().mdx;
    std::error_code ec;
    if (!fs::exists(mdx, ec)) {
      // Only a table whose header says it has one misses it: a table of
      // another dBASE tool gets its index file with its first change here.
      if (scan_.layout().productionIndex) damage(W("súbor indexu chýba"));
      return;
    }
    // An index file older than the table is one the engine does not take
    // (it builds its indexes anew and writes the file with its next
    // change): the table of a program that has it open is newer than its
    // index until it closes. Only a file that claims to be current must
    // match.
    const auto mdxTime = fs::last_write_time(mdx, ec);
    const bool current = !ec && mdxTime >= fs::last_write_time(scan_.files().dbf, ec) && !ec;

    std::vector<int> ofTag;  // the definition's index of each tag of the file, -1 for none
    std::vector<std::vector<char>> seen;
    std::vector<Fault> foreign, twice, wrongKey, disorder;
    std::vector<KeyOrder> orders;
    bool tagsRead = false;
    const MdxKeyCheck keys = [&](std::size_t tag, std::uint32_t record, std::string_view key) {
      if (!tagsRead || !current || tag >= ofTag.size() || ofTag[tag] < 0) return true;
      const auto i = static_cast<std::size_t>(ofTag[tag]);
      if (record == 0 || record > scan_.present() || !live_[record - 1]) {
        foreign[i].add(record);
      } else if (seen[i][record - 1]) {
        twice[i].add(record);
      } else {
        seen[i][record - 1] = 1;
        if (pairHash(record, key) != expected_[i][record - 1]) wrongKey[i].add(record);
      }
      if (!orders[i].follows(record, key)) disorder[i].add(record);
      return true;
    };
    // The tags are known only from the file itself: read it once for them,
    // then once more with the keys.
    MdxInfo info;
    try {
      info = readMdx(mdx);
    } catch (const MdxError& e) {
      damage(e.what());
      return;
    }
    if (upper(info.dataFileName) != upper(scan_.baseName().substr(0, 16)))
      damage(W("súbor indexu patrí tabuľke ") + info.dataFileName);
    for (const auto& tag : info.tags) {
      int found = -1;
      for (std::size_t i = 0; i < indexes.size(); ++i)
        if (SameName(tag.name, indexes[i].name)) found = static_cast<int>(i);
      ofTag.push_back(found);
      if (found < 0) damage(W("značka ") + tag.name + W(" nepatrí k tabuľke"));
    }
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      const auto tag = std::find(ofTag.begin(), ofTag.end(), static_cast<int>(i));
      if (tag == ofTag.end()) {
        damage(W("chýba značka ") + indexes[i].name);
        continue;
      }
      const std::string want = IndexExpression(indexes[i], scan_.layout().fields);
      const std::string& have = info.tags[static_cast<std::size_t>(tag - ofTag.begin())].expression;
      if (upper(have) != upper(want))
        damage(W("značka ") + indexes[i].name + W(" má kľúč ") + have + W(" namiesto ") + want);
    }
    if (!current) return;
    const std::size_t n = indexes.size();
    seen.assign(n, std::vector<char>(scan_.present(), 0));
    foreign.assign(n, {});
    twice.assign(n, {});
    wrongKey.assign(n, {});
    disorder.assign(n, {});
    for (std::size_t i = 0; i < n; ++i) orders.emplace_back(parts_[i]);
    tagsRead = true;
    try {
      readMdx(mdx, false, &keys);
    } catch (const MdxError& e) {
      damage(e.what());
      return;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (std::find(ofTag.begin(), ofTag.end(), static_cast<int>(i)) == ofTag.end()) continue;
      Fault missing;
      for (std::uint32_t r = 0; r < scan_.present(); ++r)
        if (live_[r] && !seen[i][r]) missing.add(r + 1);
      const std::string tag = W("značka ") + indexes[i].name + ": ";
      report(tag, missing, W("chýba záznam "), W(" záznamov chýba, prvý je "));
      report(tag, foreign[i], W("odkazuje na záznam, ktorý v tabuľke nie je: "),
             W(" odkazov na záznamy, ktoré v tabuľke nie sú, prvý na "));
      report(tag, twice[i], W("záznam je v nej dvakrát: "), W(" záznamov je v nej dvakrát, prvý je "));
      report(tag, wrongKey[i], W("kľúč nezodpovedá záznamu "), W(" kľúčov nezodpovedá záznamom, prvý je kľúč záznamu "));
      report(tag, disorder[i], W("kľúče nie sú v poradí pri zázname "), W(" kľúčov nie je v poradí, prvý pri zázname "));
    }
  }

private:
  void damage(std::string what) { out_.push_back({mdxName_, 0, 0, std::move(what), ""}); }
  void report(const std::string& tag, const Fault& f, const std::string& one, const std::string& many) {
    if (f.count == 0) return;
    damage(tag + (f.count == 1 ? one + std::to_string(f.first)
                               : std::to_string(f.count) + many + std::to_string(f.first)));
  }

  const TableScan& scan_;
  std::vector<TableDamage>& out_;
  std::string mdxName_;
  bool usable_ = true;
  std::vector<std::vector<KeyPart>> parts_;
  // Per index, per record: the hash of its key; every live record.
  std::vector<std::vector<std::uint64_t>> expected_;
  std::vector<char> live_;
  std::string key_;
};

}  // namespace

TableCheck CheckScannedTable(const TableScan& scan) {
  TableCheck out;
  out.table = scan.baseName();
  out.exists = scan.exists();
  if (!out.exists) return out;
  out.records = scan.present();
  out.repairable = scan.repairable();
  out.damage = scan.fileDamage();
  // A swap of the files that a kill cut short after its new files counted:
  // the next open of the table takes them.
  if (SwapCommitted(scan.folder(), scan.baseName()))
    out.damage.push_back({PathText(scan.baseName()) + ".pack", 0, 0,
                          W("výmena súborov tabuľky sa nedokončila; dokončí ju najbližšie otvorenie tabuľky"), ""});
  if (!scan.readable()) return out;
  std::vector<TableDamage> index;
  IndexCheck check(scan, index);
  scan.forEachRecord([&](const ScannedRecord& r) {
    out.damage.insert(out.damage.end(), r.damage.begin(), r.damage.end());
    check.add(r);
  });
  if (scan.repairable()) check.run();
  out.damage.insert(out.damage.end(), index.begin(), index.end());
  return out;
}

TableCheck CheckTable(const fs::path& folder, std::string_view name, const TableDef& def,
                      std::string_view recordNumberField, double wait) {
  const auto files = Table::FilesOf(folder, name);
  std::error_code ec;
  File lock;
  if (fs::exists(files.dbf, ec)) {
    lock = File(files.dbf.string(), File::Mode::Read);
    if (!lock.lockWaiting(false, wait))
      throw Table::Locked(W("Tabuľku ") + PathText(files.dbf.string()) + W(" má iný program len pre seba."));
    // Other programs' writes wait while the files are read, so that none
    // is seen half done (a text grown in place, its record not yet).
    lock.lockHeaderShared();
  }
  const TableScan scan(folder, name, def, recordNumberField);
  return CheckScannedTable(scan);
}

std::vector<TableCheck> CheckPostTables(const fs::path& folder, double wait) {
  return {CheckTable(folder, kSortedTableName, SortedTableDef(), kRecordNumberField, wait),
          CheckTable(folder, kUnsortedTableName, UnsortedTableDef(), kRecordNumberField, wait)};
}

}  // namespace tarabuk
