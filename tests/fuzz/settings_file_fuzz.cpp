// The settings file on any bytes: untouched contents give their bytes back,
// a value written reads back as written, also from the bytes written, and
// every other setting reads as before.
#include <stdexcept>
#include <string>

#include "fuzz_target.h"
#include "settings/ini_file.h"
#include "store/text_order.h"
#include "util/cp1250.h"

using namespace tarabuk;

FUZZ_TARGET(settings_file) {
  // The file, then after a NUL: a byte choosing the section and key, and
  // the value to write.
  const auto nul = input.find('\0');
  const std::string_view bytes = input.substr(0, nul);
  std::string_view tail = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  static const std::string sections[] = {W("Aplikácia"), W("Pravidlá"), W("PRAVIDLÁ"), "x", W("Priečinky")};
  static const std::string keys[] = {"Verzia", W("Počet"), "1", W("Nadpis 1"), W("priečinok")};
  const unsigned choice = tail.empty() ? 0 : static_cast<unsigned char>(tail[0]);
  if (!tail.empty()) tail.remove_prefix(1);
  const std::string& section = sections[choice % 5];
  const std::string& key = keys[(choice / 5) % 5];
  const std::string& otherSection = sections[(choice / 25) % 5];
  const std::string& otherKey = keys[(choice / 125 + 1) % 5];
  const std::string value(tail.substr(0, 2000));

  IniContents ini(bytes);
  FUZZ_CHECK(ini.bytes() == bytes);
  const bool same = EqualIgnoringCase(section, otherSection) && EqualIgnoringCase(key, otherKey);
  const std::string witness = ini.readString(otherSection, otherKey, "?");
  try {
    ini.writeString(section, key, IniQuoted(value));
  } catch (const std::invalid_argument&) {
    FUZZ_CHECK(value.find_first_of("\r\n") != std::string::npos);
    FUZZ_CHECK(ini.bytes() == bytes);
    return;
  }
  FUZZ_CHECK(value.find_first_of("\r\n") == std::string::npos);
  FUZZ_CHECK(ini.readString(section, key, "?") == value);
  if (!same) FUZZ_CHECK(ini.readString(otherSection, otherKey, "?") == witness);
  const IniContents again(ini.bytes());
  FUZZ_CHECK(again.readString(section, key, "?") == value);
  if (!same) FUZZ_CHECK(again.readString(otherSection, otherKey, "?") == witness);
}
