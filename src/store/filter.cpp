#include "store/filter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "store/store_error.h"
#include "store/table.h"
#include "store/text_test.h"
#include "util/cp1250.h"
#include "util/date.h"
#include "util/text.h"

namespace tarabuk {
namespace {

template <class T>
bool compareOrdered(Filter::Op op, const T& a, const T& b) {
  switch (op) {
    case Filter::Op::Eq: return a == b;
    case Filter::Op::Ne: return a != b;
    case Filter::Op::Ge: return a >= b;
    case Filter::Op::Le: return a <= b;
    case Filter::Op::Gt: return a > b;
    case Filter::Op::Lt: return a < b;
  }
  return false;
}

std::vector<std::uint32_t> unite(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::vector<std::uint32_t> out;
  out.reserve(a.size() + b.size());
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// Keeps the rows that list holds too; both are in record order.
void keepCommon(std::vector<std::uint32_t>& rows, const std::vector<std::uint32_t>& list) {
  auto kept = rows.begin();
  if (list.size() / 16 > rows.size()) {
    // A long list: each row looked for, from where the last one was.
    auto from = list.begin();
    for (const auto r : rows) {
      from = std::lower_bound(from, list.end(), r);
      if (from == list.end()) break;
      if (*from == r) *kept++ = r;
    }
  } else {
    auto l = list.begin();
    for (const auto r : rows) {
      while (l != list.end() && *l < r) ++l;
      if (l == list.end()) break;
      if (*l == r) *kept++ = r;
    }
  }
  rows.erase(kept, rows.end());
}

// Gives a comparison the constant that stood between apostrophes: a text
// upper-cased (a prefix without its "*"), or a date in the short date format.
// Returns why the field cannot take it, "" when it can.
std::string SetTextConstant(Filter::Node& n, std::string value, const std::vector<FieldDef>& fields,
                            const DateFormat& dates, Filter::Constants constants) {
  switch (n.type) {
    case FieldType::Character: {
      if (constants == Filter::Constants::Prefixes && value.size() >= 2 && value.back() == '*' &&
          (n.op == Filter::Op::Eq || n.op == Filter::Op::Ne)) {
        n.prefix = true;
        value.pop_back();
      } else {
        value.resize(TrimBlanksRight(value).size());
      }
      // Upper-cased in place: the constant is the caller's own copy.
      for (char& c : value) c = static_cast<char>(kUpperCaseCE[static_cast<unsigned char>(c)]);
      n.text = std::move(value);
      return {};
    }
    case FieldType::Date: {
      if (!TrimBlanksRight(value).empty()) {
        const auto d = dates.parse(value);
        if (!d) return "„" + cp1250ToUtf8(value) + "“ nie je dátum";
        n.day = d->dayNumber();
      }
      return {};
    }
    default: return "pole " + cp1250ToUtf8(fields[static_cast<std::size_t>(n.field)].name) + " sa nedá porovnať s textom";
  }
}

}  // namespace

std::string FilterQuote(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

class FilterParser {
  static bool isAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  }

public:
  FilterParser(std::string_view text, const std::vector<FieldDef>& fields, const DateFormat& dates,
               Filter::Constants constants, Filter& out)
      : text_(text), fields_(fields), dates_(dates), constants_(constants), out_(out) {}

  void run() {
    out_.nodes_.reserve(8);
    skipBlanks();
    if (pos_ == text_.size()) return;  // a blank filter selects everything
    out_.root_ = parseOr();
    skipBlanks();
    if (pos_ != text_.size()) fail("za koncom výrazu nasleduje ďalší text");
  }

private:
  using Node = Filter::Node;

  [[noreturn]] void fail(const std::string& utf8Why) {
    // A text of many thousand characters would fill the error box.
    constexpr std::size_t kShown = 200;
    const std::string shown =
        text_.size() <= kShown ? std::string(text_) : std::string(text_.substr(0, kShown)) + "...";
    throw StoreError(W("Neplatný filter „") + shown + W("“: ") + W(utf8Why) +
                     W(" (znak ") + std::to_string(pos_ + 1) + ").");
  }

  void skipBlanks() {
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= 32) ++pos_;
  }

  // The word at the current place, without moving.
  std::string_view peekWord() {
    skipBlanks();
    std::size_t e = pos_;
    while (e < text_.size() &&
           (isAsciiAlnum(text_[e]) || text_[e] == '_'))
      ++e;
    return text_.substr(pos_, e - pos_);
  }

  int add(Node n) {
    out_.nodes_.push_back(std::move(n));
    return static_cast<int>(out_.nodes_.size() - 1);
  }

  int join(Node::Kind kind, int first, int (FilterParser::*next)(), std::string_view keyword) {
    std::vector<int> parts{first};
    while (SameName(peekWord(), keyword)) {
      pos_ += keyword.size();
      parts.push_back((this->*next)());
    }
    if (parts.size() == 1) return first;
    Node n{};
    n.kind = kind;
    n.children = std::move(parts);
    return add(std::move(n));
  }

  int parseOr() { return join(Node::Kind::Or, parseAnd(), &FilterParser::parseAnd, "OR"); }
  int parseAnd() { return join(Node::Kind::And, parseUnary(), &FilterParser::parseUnary, "AND"); }

  // Each "not" and each parenthesis nests the parse and the evaluation one
  // level deeper on the stack; no filter the program builds comes near this.
  static constexpr int kMaxDepth = 200;

  struct Nesting {
    explicit Nesting(FilterParser& p) : parser(p) {
      if (++parser.depth_ > kMaxDepth)
        parser.fail("výraz je vnorený hlbšie ako " + std::to_string(kMaxDepth) + " úrovní");
    }
    ~Nesting() { --parser.depth_; }
    FilterParser& parser;
  };

  int parseUnary() {
    skipBlanks();
    if (pos_ == text_.size()) fail("výraz končí predčasne");
    if (SameName(peekWord(), "NOT")) {
      pos_ += 3;
      const Nesting nesting(*this);
      Node n{};
      n.kind = Node::Kind::Not;
      n.children = {parseUnary()};
      return add(std::move(n));
    }
    if (text_[pos_] == '(') {
      ++pos_;
      const Nesting nesting(*this);
      const int inner = parseOr();
      skipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != ')') fail("chýba zátvorka „)“");
      ++pos_;
      return inner;
    }
    return parseComparison();
  }

  int parseComparison() {
    const std::string_view name = peekWord();
    if (name.empty()) fail("očakáva sa názov poľa");
    const int field = FieldNamed(fields_, name);
    if (field < 0) fail("neznáme pole „" + cp1250ToUtf8(name) + "“");
    pos_ += name.size();
    Node n{};
    n.kind = Node::Kind::Compare;
    n.field = field;
    n.type = fields_[field].type;
    n.op = parseOperator();
    skipBlanks();
    if (pos_ >= text_.size()) fail("chýba hodnota za operátorom");
    auto fieldName = [&] { return cp1250ToUtf8(fields_[field].name); };
    if (text_[pos_] == '\'') {
      const std::string why = SetTextConstant(n, parseQuoted(), fields_, dates_, constants_);
      if (!why.empty()) fail(why);
    } else if (SameName(peekWord(), "TRUE") || SameName(peekWord(), "FALSE")) {
      if (n.type != FieldType::Logical) fail("pole " + fieldName() + " nie je logické");
      if (n.op != Filter::Op::Eq && n.op != Filter::Op::Ne) fail("logické pole sa porovnáva len = a <>");
      n.truth = SameName(peekWord(), "TRUE");
      pos_ += peekWord().size();
    } else {
      if (n.type != FieldType::Float && n.type != FieldType::Numeric)
        fail("pole " + fieldName() + " sa nedá porovnať s číslom");
      n.number = parseNumber();
    }
    if (n.type == FieldType::Memo) fail("text správy sa nedá použiť vo filtri");
    return add(std::move(n));
  }

  Filter::Op parseOperator() {
    skipBlanks();
    auto next = [&](std::size_t k) { return pos_ + k < text_.size() ? text_[pos_ + k] : '\0'; };
    const char a = next(0), b = next(1);
    if (a == '=') { pos_ += 1; return Filter::Op::Eq; }
    if (a == '<' && b == '>') { pos_ += 2; return Filter::Op::Ne; }
    if (a == '>' && b == '=') { pos_ += 2; return Filter::Op::Ge; }
    if (a == '<' && b == '=') { pos_ += 2; return Filter::Op::Le; }
    if (a == '>') { pos_ += 1; return Filter::Op::Gt; }
    if (a == '<') { pos_ += 1; return Filter::Op::Lt; }
    fail("očakáva sa operátor =, <>, >= alebo <=");
  }

  // A text between apostrophes; two apostrophes inside stand for one.
  std::string parseQuoted() {
    std::string value;
    ++pos_;
    for (;;) {
      const std::size_t quote = text_.find('\'', pos_);
      if (quote == std::string_view::npos) {
        pos_ = text_.size();
        fail("text nie je ukončený apostrofom");
      }
      value.append(text_.substr(pos_, quote - pos_));
      pos_ = quote + 1;
      if (pos_ < text_.size() && text_[pos_] == '\'') {
        value += '\'';
        ++pos_;
        continue;
      }
      return value;
    }
  }

  double parseNumber() {
    std::size_t e = pos_;
    if (e < text_.size() && (text_[e] == '-' || text_[e] == '+')) ++e;
    const std::size_t digits = e;
    while (e < text_.size() && ((text_[e] >= '0' && text_[e] <= '9') || text_[e] == '.')) ++e;
    if (e == digits) fail("očakáva sa hodnota: text v apostrofoch, True alebo číslo");
    const std::string number(text_.substr(pos_, e - pos_));
    char* end = nullptr;
    const double v = std::strtod(number.c_str(), &end);
    if (!end || *end != '\0') fail("„" + number + "“ nie je číslo");
    pos_ = e;
    return v;
  }

  std::string_view text_;
  const std::vector<FieldDef>& fields_;
  const DateFormat& dates_;
  Filter::Constants constants_;
  Filter& out_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

Filter Filter::Parse(std::string_view text, const std::vector<FieldDef>& fields, const DateFormat& dates,
                     Constants constants) {
  Filter f;
  FilterParser(text, fields, dates, constants, f).run();
  f.indexNumberSets();
  for (Node& n : f.nodes_) n.lookupKey = equalityKey(n);
  f.orderConjunctions();
  return f;
}

void Filter::orderConjunctions() {
  // Texts are read from the table file, the other fields from memory: a
  // record that fails on a date is never read from the file.
  auto cost = [&](int c) {
    const Node& n = nodes_[static_cast<std::size_t>(c)];
    if (n.kind != Node::Kind::Compare) return 2;
    return n.type == FieldType::Character ? 1 : 0;
  };
  // A conjunction has a few parts: an insertion sort, which keeps the
  // order of equal ones and takes no buffer.
  for (Node& n : nodes_) {
    if (n.kind != Node::Kind::And) continue;
    auto& c = n.children;
    for (std::size_t i = 1; i < c.size(); ++i)
      for (std::size_t j = i; j > 0 && cost(c[j]) < cost(c[j - 1]); --j) std::swap(c[j], c[j - 1]);
  }
}

Filter Filter::AllEqual(std::initializer_list<Equality> terms, const std::vector<FieldDef>& fields,
                        const DateFormat& dates, Constants constants) {
  Filter f;
  f.nodes_.reserve(terms.size() + 1);
  Node all{};
  all.kind = Node::Kind::And;
  std::vector<int>& parts = all.children;
  parts.reserve(terms.size());
  for (const Equality& t : terms) {
    const int field = FieldNamed(fields, t.field);
    if (field < 0) throw StoreError(W("Neplatný filter: neznáme pole „") + std::string(t.field) + W("“."));
    Node n{};
    n.kind = Node::Kind::Compare;
    n.field = field;
    n.type = fields[static_cast<std::size_t>(field)].type;
    n.op = Op::Eq;
    const std::string why = SetTextConstant(n, std::string(t.constant), fields, dates, constants);
    if (!why.empty()) throw StoreError(W("Neplatný filter: ") + W(why) + ".");
    n.lookupKey = equalityKey(n);
    parts.push_back(static_cast<int>(f.nodes_.size()));
    f.nodes_.push_back(std::move(n));
  }
  if (parts.size() == 1) {
    f.root_ = parts[0];
  } else if (!parts.empty()) {
    f.root_ = static_cast<int>(f.nodes_.size());
    f.nodes_.push_back(std::move(all));
  }
  f.orderConjunctions();
  return f;
}

void Filter::indexNumberSets() {
  for (Node& n : nodes_) {
    if (n.kind != Node::Kind::Or) continue;
    int field = -1;
    std::vector<double> numbers;
    numbers.reserve(n.children.size());
    for (const int c : n.children) {
      const Node& term = nodes_[static_cast<std::size_t>(c)];
      const bool numberEquality = term.kind == Node::Kind::Compare && term.op == Op::Eq &&
                                  (term.type == FieldType::Float || term.type == FieldType::Numeric);
      if (!numberEquality || (field >= 0 && term.field != field)) {
        field = -1;
        break;
      }
      field = term.field;
      numbers.push_back(term.number);
    }
    if (field < 0) continue;
    std::sort(numbers.begin(), numbers.end());
    n.setField = field;
    n.numberSet = std::move(numbers);
  }
}

bool Filter::matches(const Table& table, std::uint32_t row) const {
  return root_ < 0 || eval(root_, table, row);
}

bool Filter::eval(int index, const Table& table, std::uint32_t row) const {
  const Node& n = nodes_[static_cast<std::size_t>(index)];
  switch (n.kind) {
    case Node::Kind::Not: return !eval(n.children[0], table, row);
    case Node::Kind::And:
      for (const int c : n.children)
        if (!eval(c, table, row)) return false;
      return true;
    case Node::Kind::Or: {
      if (n.setField >= 0) {
        const auto v = table.number(row, n.setField);
        return v && std::binary_search(n.numberSet.begin(), n.numberSet.end(), *v);
      }
      for (const int c : n.children)
        if (eval(c, table, row)) return true;
      return false;
    }
    case Node::Kind::Compare: break;
  }
  switch (n.type) {
    case FieldType::Character: {
      if (n.cacheSlot >= 0 && n.cacheVersion == table.testCacheVersion())
        return table.cachedTestMatches(n.cacheSlot, row) == (n.op == Op::Eq);
      const std::string_view value = table.text(row, n.field);
      if (n.prefix) return PrefixEquals(value, n.text) == (n.op == Op::Eq);
      return compareOrdered(n.op, CompareUpper(TrimBlanksRight(value), n.text), 0);
    }
    case FieldType::Date: return compareOrdered(n.op, table.day(row, n.field), n.day);
    case FieldType::Logical: return (table.logical(row, n.field) == 1) == n.truth ? n.op == Op::Eq : n.op == Op::Ne;
    case FieldType::Float:
    case FieldType::Numeric: {
      const auto v = table.number(row, n.field);
      if (!v) return n.op == Op::Ne;
      return compareOrdered(n.op, *v, n.number);
    }
    case FieldType::Memo: return false;
  }
  return false;
}

bool Filter::cacheable(const Node& n) {
  return n.kind == Node::Kind::Compare && n.type == FieldType::Character && (n.op == Op::Eq || n.op == Op::Ne);
}

bool Filter::readsEveryRecord() const {
  // The first comparison of the tree is evaluated for every row; the parts
  // of a conjunction that read no text stand first.
  if (root_ < 0) return false;
  const Node* n = &nodes_[static_cast<std::size_t>(root_)];
  while (n->kind != Node::Kind::Compare) n = &nodes_[static_cast<std::size_t>(n->children.front())];
  return n->type == FieldType::Character;
}

void Filter::useTestCache(Table& table, bool wholePass) const {
  // Making the tests reads the texts of every record, which costs little
  // more than the pass when that reads a text of every record too; a filter
  // that reads few (a range of days first) only uses those cached already.
  if (wholePass && readsEveryRecord()) {
    std::vector<TextTest> tests;
    for (const Node& n : nodes_)
      if (cacheable(n)) tests.push_back({n.field, n.text, n.prefix});
    if (!tests.empty()) table.cacheTextTests(tests);
  }
  // Asked for after every test is made: making one may put out another.
  for (const Node& n : nodes_) {
    if (!cacheable(n)) continue;
    n.cacheSlot = table.cachedTest(n.field, n.text, n.prefix);
    n.cacheVersion = table.testCacheVersion();
  }
}

std::optional<std::vector<std::uint32_t>> Filter::candidates(Table& table) const {
  if (root_ < 0) return std::nullopt;
  return candidatesOf(root_, table);
}

std::optional<TextTest> Filter::wholeTextEquality() const {
  if (root_ < 0) return std::nullopt;
  const Node& n = nodes_[static_cast<std::size_t>(root_)];
  if (n.kind != Node::Kind::Compare || n.type != FieldType::Character || !n.lookupKey) return std::nullopt;
  return TextTest{n.field, n.text, false};
}

std::optional<std::uint64_t> Filter::equalityKey(const Node& n) {
  if (n.kind != Node::Kind::Compare || n.op != Op::Eq || n.prefix) return std::nullopt;
  switch (n.type) {
    case FieldType::Character: return Table::TextKey(n.text);
    case FieldType::Date: return Table::DayKey(n.day);
    case FieldType::Float:
    case FieldType::Numeric: return Table::NumberKey(n.number);
    case FieldType::Logical:
      if (!n.truth) return std::nullopt;
      return Table::LogicalKey(1);
    case FieldType::Memo: return std::nullopt;
  }
  return std::nullopt;
}

// How many rows candidatesOf would give at most, without building the list:
// a conjunction only builds the list of its narrowest part.
std::optional<std::size_t> Filter::candidateCount(int index, Table& table) const {
  const Node& n = nodes_[static_cast<std::size_t>(index)];
  switch (n.kind) {
    case Node::Kind::Not: return std::nullopt;
    case Node::Kind::And: {
      std::optional<std::size_t> best;
      for (const int c : n.children) {
        const auto count = candidateCount(c, table);
        if (count && (!best || *count < *best)) best = count;
      }
      return best;
    }
    case Node::Kind::Or: {
      std::size_t sum = 0;
      for (const int c : n.children) {
        const auto count = candidateCount(c, table);
        if (!count) return std::nullopt;
        sum += *count;
      }
      return sum;
    }
    case Node::Kind::Compare: break;
  }
  if (!n.lookupKey) return std::nullopt;
  return table.rowsWithKey(n.field, *n.lookupKey).size();
}

std::optional<std::vector<std::uint32_t>> Filter::candidatesOf(int index, Table& table) const {
  const Node& n = nodes_[static_cast<std::size_t>(index)];
  switch (n.kind) {
    case Node::Kind::Not: return std::nullopt;
    case Node::Kind::And: {
      int narrowest = -1;
      std::size_t best = 0;
      // The parts a lookup answers, shortest list first.
      std::vector<std::pair<std::size_t, int>> lookups;
      for (const int c : n.children) {
        const auto count = candidateCount(c, table);
        if (count && (narrowest < 0 || *count < best)) {
          narrowest = c;
          best = *count;
        }
        if (count && nodes_[static_cast<std::size_t>(c)].lookupKey) lookups.emplace_back(*count, c);
      }
      if (narrowest < 0) return std::nullopt;
      std::sort(lookups.begin(), lookups.end());
      // A row must be in every part's list, so the narrowest list shrinks to
      // the rows the other lookups hold too, the shorter lists first: the
      // duplicate test then tests one record, not every post of the day.
      auto rows = candidatesOf(narrowest, table);
      for (const auto& [count, c] : lookups) {
        if (c == narrowest || rows->empty()) continue;
        const Node& part = nodes_[static_cast<std::size_t>(c)];
        keepCommon(*rows, table.rowsWithKey(part.field, *part.lookupKey));
      }
      return rows;
    }
    case Node::Kind::Or: {
      if (n.setField >= 0) {
        // A result list: the rows of each number straight from the lookup.
        std::vector<std::uint32_t> all;
        all.reserve(n.numberSet.size());
        for (const double v : n.numberSet) {
          const auto& rows = table.rowsWithKey(n.setField, Table::NumberKey(v));
          all.insert(all.end(), rows.begin(), rows.end());
        }
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
      }
      // Merging term by term would cost the square of the terms for a
      // result list of 100 000 records; the parts are joined once instead.
      std::vector<std::vector<std::uint32_t>> parts;
      parts.reserve(n.children.size());
      std::size_t total = 0;
      for (const int c : n.children) {
        auto rows = candidatesOf(c, table);
        if (!rows) return std::nullopt;
        total += rows->size();
        parts.push_back(std::move(*rows));
      }
      if (parts.size() == 2) return unite(parts[0], parts[1]);
      std::vector<std::uint32_t> all;
      all.reserve(total);
      for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
      std::sort(all.begin(), all.end());
      all.erase(std::unique(all.begin(), all.end()), all.end());
      return all;
    }
    case Node::Kind::Compare: break;
  }
  if (!n.lookupKey) return std::nullopt;
  return table.rowsWithKey(n.field, *n.lookupKey);
}

}  // namespace tarabuk
