#include "store/filter_terms.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "store/filter.h"
#include "store/store_error.h"
#include "util/cp1250.h"
#include "util/text.h"

namespace tarabuk {

FilterTerm FilterTerm::TextIs(std::string field, std::string text) {
  FilterTerm t(Kind::TextIs, std::move(field));
  t.value_ = std::move(text);
  return t;
}

FilterTerm FilterTerm::TextBegins(std::string field, std::string prefix) {
  FilterTerm t(Kind::TextBegins, std::move(field));
  t.value_ = std::move(prefix);
  return t;
}

FilterTerm FilterTerm::DayIs(std::string field, Date day) {
  FilterTerm t(Kind::DayIs, std::move(field));
  t.day_ = day.dayNumber();
  return t;
}

FilterTerm FilterTerm::DayFrom(std::string field, Date day) {
  FilterTerm t(Kind::DayFrom, std::move(field));
  t.day_ = day.dayNumber();
  return t;
}

FilterTerm FilterTerm::DayUntil(std::string field, Date day) {
  FilterTerm t(Kind::DayUntil, std::move(field));
  t.day_ = day.dayNumber();
  return t;
}

FilterTerm FilterTerm::IsTrue(std::string field) { return FilterTerm(Kind::IsTrue, std::move(field)); }

FilterTerm FilterTerm::NumberIs(std::string field, double value) {
  FilterTerm t(Kind::NumberIs, std::move(field));
  t.number_ = value;
  return t;
}

FilterTerm FilterTerm::Not(FilterTerm term) {
  FilterTerm t(Kind::Not, {});
  t.parts_.push_back(std::move(term));
  return t;
}

FilterTerm FilterTerm::All(std::vector<FilterTerm> parts) {
  FilterTerm t(Kind::All, {});
  t.parts_ = std::move(parts);
  return t;
}

FilterTerm FilterTerm::Any(std::vector<FilterTerm> parts) {
  FilterTerm t(Kind::Any, {});
  t.parts_ = std::move(parts);
  return t;
}

namespace {

std::string numberText(double v) {
  char buf[64];
  if (v == std::floor(v) && std::fabs(v) < 1e15)
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
  else
    std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

}  // namespace

std::string FilterTerm::text(const DateFormat& dates) const {
  auto quoted = [](const std::string& v) { return "'" + FilterQuote(v) + "'"; };
  auto joined = [&](const char* word, Kind other) {
    std::string out;
    for (const auto& p : parts_) {
      if (!out.empty()) out += word;
      // Parentheses wherever AND and OR meet.
      out += p.kind_ == other ? "(" + p.text(dates) + ")" : p.text(dates);
    }
    return out;
  };
  switch (kind_) {
    case Kind::TextIs: return field_ + "=" + quoted(value_);
    case Kind::TextBegins: return field_ + "=" + quoted(value_ + "*");
    case Kind::DayIs: return field_ + "=" + quoted(dates.format(Date::fromDayNumber(day_)));
    case Kind::DayFrom: return field_ + ">=" + quoted(dates.format(Date::fromDayNumber(day_)));
    case Kind::DayUntil: return field_ + "<=" + quoted(dates.format(Date::fromDayNumber(day_)));
    case Kind::IsTrue: return field_ + "=True";
    case Kind::NumberIs: return field_ + "=" + numberText(number_);
    case Kind::Not: return "not (" + parts_.front().text(dates) + ")";
    case Kind::All: return joined(" AND ", Kind::Any);
    case Kind::Any: return joined(" OR ", Kind::All);
  }
  return {};
}

Filter FilterTerm::build(const std::vector<FieldDef>& fields) const {
  Filter f;
  std::function<int(const FilterTerm&)> add = [&](const FilterTerm& t) -> int {
    Filter::Node n{};
    if (t.kind_ == Kind::Not || t.kind_ == Kind::All || t.kind_ == Kind::Any) {
      n.kind = t.kind_ == Kind::Not ? Filter::Node::Kind::Not
               : t.kind_ == Kind::All ? Filter::Node::Kind::And
                                      : Filter::Node::Kind::Or;
      for (const auto& p : t.parts_) n.children.push_back(add(p));
    } else {
      const int field = FieldNamed(fields, t.field_);
      if (field < 0) throw StoreError(W("Neplatný filter: neznáme pole „") + t.field_ + W("“."));
      n.kind = Filter::Node::Kind::Compare;
      n.field = field;
      n.type = fields[static_cast<std::size_t>(field)].type;
      n.op = t.kind_ == Kind::DayFrom ? Filter::Op::Ge : t.kind_ == Kind::DayUntil ? Filter::Op::Le : Filter::Op::Eq;
      auto expect = [&](bool ok) {
        if (!ok)
          throw StoreError(W("Neplatný filter: pole ") + t.field_ + W(" sa nedá porovnať s touto hodnotou."));
      };
      switch (t.kind_) {
        case Kind::TextIs:
        case Kind::TextBegins: {
          expect(n.type == FieldType::Character);
          std::string v = t.kind_ == Kind::TextIs ? std::string(TrimBlanksRight(t.value_)) : t.value_;
          for (char& c : v) c = static_cast<char>(kUpperCaseCE[static_cast<unsigned char>(c)]);
          n.text = std::move(v);
          n.prefix = t.kind_ == Kind::TextBegins;
          break;
        }
        case Kind::DayIs:
        case Kind::DayFrom:
        case Kind::DayUntil:
          expect(n.type == FieldType::Date);
          n.day = t.day_;
          break;
        case Kind::IsTrue:
          expect(n.type == FieldType::Logical);
          n.truth = true;
          break;
        case Kind::NumberIs:
          expect(n.type == FieldType::Float || n.type == FieldType::Numeric);
          n.number = t.number_;
          break;
        default: break;
      }
    }
    f.nodes_.push_back(std::move(n));
    return static_cast<int>(f.nodes_.size()) - 1;
  };
  f.root_ = add(*this);
  f.indexNumberSets();
  for (Filter::Node& n : f.nodes_) n.lookupKey = Filter::equalityKey(n);
  f.orderConjunctions();
  return f;
}

}  // namespace tarabuk
