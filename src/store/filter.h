#pragma once
// The filter language of the table cursors: comparisons of a field with a
// constant, joined by AND, OR and not, with parentheses. Parsed once into a
// tree when the text is set, then evaluated per record; equality on a field
// is answered from the table's lookups, so a filter such as the importers'
// duplicate test costs the size of its answer, not of the table.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/field.h"
#include "store/text_test.h"

namespace tarabuk {

class DateFormat;
class Table;

// A value ready to stand between apostrophes in a filter text: an apostrophe
// inside is doubled, which the parser reads back as one.
std::string FilterQuote(std::string_view value);

class Filter {
public:
  // How an equality reads a text constant of two or more characters ending
  // in "*". The language as the user and the settings write it reads a
  // prefix ("VEC='RE: *'"). A filter the program composes around a stored
  // or typed text (a folder's name, a question's subject, the user's own
  // name) must select that text and no longer one, so there every constant
  // is the whole text, its "*" a character like any other. Either way an
  // equality is answered from the lookups when it compares whole texts.
  enum class Constants { Prefixes, Exact };

  // Throws a StoreError with the reason and the place when text is not a
  // valid filter for these fields. A blank text selects every record.
  static Filter Parse(std::string_view text, const std::vector<FieldDef>& fields,
                      const DateFormat& dates, Constants constants = Constants::Prefixes);

  // What Parse makes of "F1='c1' AND F2='c2' ...", the constants given as
  // they stand between the apostrophes, undoubled, and read by the same
  // rule: for a test made anew per record (the importers' duplicate test),
  // without writing and reading the text. Throws a StoreError as Parse does.
  struct Equality {
    std::string_view field, constant;
  };
  static Filter AllEqual(std::initializer_list<Equality> terms, const std::vector<FieldDef>& fields,
                         const DateFormat& dates, Constants constants = Constants::Prefixes);

  bool selectsAll() const { return nodes_.empty(); }
  bool matches(const Table& table, std::uint32_t row) const;
  // Lets the evaluation take the text comparisons of equality and prefix
  // from the table's per-row bitmap cache (TextTestCache) instead of reading
  // the texts each time; wholePass: the caller is about to test every row,
  // which may make the tests the table does not cache yet.
  void useTestCache(Table& table, bool wholePass) const;
  // The rows that can match, in record order, when lookups can tell; empty
  // when every row must be tested.
  std::optional<std::vector<std::uint32_t>> candidates(Table& table) const;
  // The whole filter as one text equality that the lookups answer (a
  // folder's view), whose candidates are its lookup list.
  std::optional<TextTest> wholeTextEquality() const;

  enum class Op { Eq, Ne, Ge, Le, Gt, Lt };
  struct Node {
    enum class Kind { Compare, Not, And, Or } kind;
    // Compare
    int field = -1;
    FieldType type = FieldType::Character;
    Op op = Op::Eq;
    std::string text;       // upper-cased text constant (prefix without its "*")
    bool prefix = false;
    std::int32_t day = 0;   // 0: the empty date
    double number = 0;
    bool truth = false;
    // Not, And, Or
    std::vector<int> children;
    // Or of equalities of one number field with constants (a search's
    // result list): the constants, sorted, so a record is tested by one
    // binary search instead of one comparison per term.
    int setField = -1;
    std::vector<double> numberSet;
    // An equality the table's lookups answer: the key it looks up.
    std::optional<std::uint64_t> lookupKey;
    // The table's cached test of this comparison, while the table's test
    // cache has this version.
    mutable int cacheSlot = -1;
    mutable std::uint64_t cacheVersion = 0;
  };

private:
  bool eval(int node, const Table& table, std::uint32_t row) const;
  std::optional<std::vector<std::uint32_t>> candidatesOf(int node, Table& table) const;
  std::optional<std::size_t> candidateCount(int node, Table& table) const;
  // The comparison is one the table can cache as a test.
  static bool cacheable(const Node& n);
  // Testing a row reads one of its texts whatever the other fields hold.
  bool readsEveryRecord() const;
  // The lookup key of an equality that the hash indexes answer.
  static std::optional<std::uint64_t> equalityKey(const Node& n);
  void indexNumberSets();
  // Puts the parts of each conjunction that read no text first.
  void orderConjunctions();
  std::vector<Node> nodes_;
  int root_ = -1;
  friend class FilterParser;
  friend class FilterTerm;
};

}  // namespace tarabuk
