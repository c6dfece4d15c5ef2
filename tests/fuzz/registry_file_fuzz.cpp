// The registry file on any bytes: a text value written reads back as
// written, another value reads as before, and a refused write leaves the
// file as it was.
#include <optional>
#include <string>

#include "fuzz_target.h"
#include "platform/registry_file.h"
#include "store/text_order.h"

using namespace tarabuk;

namespace {

// The part of in up to the next NUL, taken from in.
std::string take(std::string_view& in) {
  const auto nul = in.find('\0');
  std::string part(in.substr(0, nul));
  in.remove_prefix(nul == std::string_view::npos ? in.size() : nul + 1);
  return part;
}

}  // namespace

FUZZ_TARGET(registry_file) {
  // The file, a key, a value name and the value, NUL between them.
  std::string_view in = input;
  const std::string bytes = take(in);
  const std::string key = take(in);
  const std::string name = take(in);
  const std::string value(in);
  const std::string path = fuzz::ScratchFolder() + "/Tarabuk.reg";
  fuzz::WriteScratchFile(path, bytes);
  RegistryFile registry(path);

  const std::string witnessKey = "\\Software\\Microsoft\\Outlook Express";
  const std::string witnessName = "Store Root";
  std::optional<std::string> witness;
  try {
    witness = registry.readString(witnessKey, witnessName);
  } catch (const RegistryError&) {
  }
  try {
    registry.writeString(key, name, value);
  } catch (const RegistryError&) {
    FUZZ_CHECK(fuzz::ReadScratchFile(path) == bytes);
    return;
  }
  FUZZ_CHECK(value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
  FUZZ_CHECK(registry.readString(key, name) == value);
  const auto trimmed = [](std::string k) {
    while (!k.empty() && k.front() == '\\') k.erase(0, 1);
    return k;
  };
  const bool same = EqualIgnoringCase(trimmed(key), trimmed(witnessKey)) && EqualIgnoringCase(name, witnessName);
  if (witness && !same) FUZZ_CHECK(registry.readString(witnessKey, witnessName) == *witness);
}
