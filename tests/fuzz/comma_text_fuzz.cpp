// Comma text on any bytes: what is read is sorted and holds no empty item,
// and a list that fits comes back whole through the settings file.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "settings/comma_text.h"
#include "settings/ini_file.h"
#include "store/text_order.h"
#include "util/cp1250.h"

using namespace tarabuk;

namespace {

void checkRead(const std::vector<std::string>& items) {
  for (const auto& item : items) FUZZ_CHECK(!item.empty());
  FUZZ_CHECK(std::is_sorted(items.begin(), items.end(), LessIgnoringCase));
}

}  // namespace

FUZZ_TARGET(comma_text) {
  checkRead(GetCommaText(input));

  // The input as a rule's keywords, one a line, as the rule editor keeps
  // them.
  std::vector<std::string> list;
  for (std::size_t at = 0; at <= input.size();) {
    const auto end = std::min(input.find_first_of("\r\n", at), input.size());
    list.emplace_back(input.substr(at, end - at));
    at = end + 1;
  }
  if (!CommaTextFits(list)) return;
  IniContents ini;
  ini.writeString(W("Pravidlá"), "Nadpis 1", SetCommaText(list));
  std::vector<std::string> back = GetCommaText(ini.readString(W("Pravidlá"), "Nadpis 1", ""));
  checkRead(back);
  std::sort(back.begin(), back.end());
  std::sort(list.begin(), list.end());
  FUZZ_CHECK(back == list);
}
