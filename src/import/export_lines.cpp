#include "import/export_lines.h"

#include "import/message_decoding.h"
#include "util/text.h"

namespace tarabuk {
namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

}  // namespace

bool IsMarkLine(std::string_view line) {
  static const std::string equals(79, '=');
  return contains(line, "X-POP3-Rcpt:") || contains(line, "Received:") ||
         contains(line, "---------- End of message ----------") || contains(line, "-- End --") ||
         contains(line, equals);
}

void ReadSender(const std::string& line, ImportedPost& post) {
  std::string name;
  if (contains(line, "\""))
    name = FieldAt("\"", line, 1);
  else if (const auto lt = line.find('<'); lt != std::string::npos)
    name = Trim(std::string_view(line).substr(0, lt));
  std::string address = line;
  if (const auto lt = line.find('<'); lt != std::string::npos) address = line.substr(lt + 1);
  if (const auto gt = address.find('>'); gt != std::string::npos && gt + 1 == address.size()) address.pop_back();
  if (address.size() >= 3 && address.compare(address.size() - 3, 3, ">?=") == 0) address.resize(address.size() - 3);
  if (startsWith(address, "From:")) address = Trim(std::string_view(address).substr(5));
  if (startsWith(name, "From:")) name = Trim(std::string_view(name).substr(5));
  name = DecodeHeaderText(name);
  const std::string trimmed = Trim(name);
  if (trimmed.empty() || trimmed == "From:") {
    address = DecodeHeaderText(address);
    name = address;
  }
  post.name = name;
  post.address = address;
}

}  // namespace tarabuk
