#pragma once
// Filters the program composes, as objects: the comparisons of the filter
// language with their constants as values (a day as a day, a text as the
// whole text), made into a Filter without writing a text and parsing it
// back. The text they say the same as is still at hand for the cursor's
// filter text.
#include <memory>
#include <string>
#include <vector>

#include "store/field.h"
#include "util/date.h"

namespace tarabuk {

class DateFormat;
class Filter;

class FilterTerm {
public:
  // The whole text, letter case aside; a "*" in it is a character.
  static FilterTerm TextIs(std::string field, std::string text);
  // The field begins with prefix, letter case aside.
  static FilterTerm TextBegins(std::string field, std::string prefix);
  static FilterTerm DayIs(std::string field, Date day);
  static FilterTerm DayFrom(std::string field, Date day);   // that day or later
  static FilterTerm DayUntil(std::string field, Date day);  // that day or earlier
  static FilterTerm IsTrue(std::string field);
  static FilterTerm NumberIs(std::string field, double value);
  static FilterTerm Not(FilterTerm term);
  static FilterTerm All(std::vector<FilterTerm> parts);  // AND
  static FilterTerm Any(std::vector<FilterTerm> parts);  // OR

  // The filter over these fields; throws a StoreError for a field they lack.
  Filter build(const std::vector<FieldDef>& fields) const;
  // The same filter in the filter language, dates in the given format.
  std::string text(const DateFormat& dates) const;

  enum class Kind { TextIs, TextBegins, DayIs, DayFrom, DayUntil, IsTrue, NumberIs, Not, All, Any };
  Kind kind() const { return kind_; }
  const std::string& field() const { return field_; }
  const std::string& value() const { return value_; }
  std::int32_t day() const { return day_; }
  double number() const { return number_; }
  const std::vector<FilterTerm>& parts() const { return parts_; }

private:
  FilterTerm(Kind kind, std::string field) : kind_(kind), field_(std::move(field)) {}
  Kind kind_;
  std::string field_;
  std::string value_;
  std::int32_t day_ = 0;
  double number_ = 0;
  std::vector<FilterTerm> parts_;
};

}  // namespace tarabuk
