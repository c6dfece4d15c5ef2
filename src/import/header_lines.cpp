#include "import/header_lines.h"

#include "import/export_lines.h"
#include "import/header_block.h"
#include "import/message_decoding.h"
#include "util/cp1250.h"
#include "util/date.h"
#include "util/text.h"
#include "util/time_helpers.h"

namespace tarabuk {
namespace {

bool eightBit(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// The charset parameter of a Content-Type value, upper-cased; "" for none.
std::string charsetOf(std::string_view contentType) {
  std::string upper;
  for (const char c : contentType) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  const auto at = upper.find("CHARSET");
  if (at == std::string::npos) return {};
  std::size_t i = upper.find('=', at);
  if (i == std::string::npos) return {};
  ++i;
  while (i < upper.size() && (upper[i] == ' ' || upper[i] == '"')) ++i;
  std::size_t e = i;
  while (e < upper.size() && upper[e] != '"' && upper[e] != ';' && upper[e] != ' ') ++e;
  return upper.substr(i, e - i);
}

// Raw 8-bit header text reads as the full reading reads it only where it
// is UTF-8 and the message declares no other set.
bool readsAlike(std::string_view text, const std::string& charset) {
  if (!eightBit(text)) return true;
  return IsUtf8Text(text) && (charset.empty() || charset == "UTF-8" || charset == "US-ASCII");
}

}  // namespace

std::optional<ImportedPost> PostOfHeaderLines(std::string_view message, const std::vector<std::string>& replyPrefixes) {
  // The first line of each header, with its folded continuation lines.
  std::string from, subject, date, id, type;
  std::string* open = nullptr;
  bool sawFrom = false, sawSubject = false, sawDate = false, sawId = false, sawType = false;
  bool deleted = false;
  ForEachHeaderLine(message, [&](std::string_view line) {
    if (line[0] == ' ' || line[0] == '\t') {
      if (open) open->append(" ").append(Trim(line));
      return true;
    }
    open = nullptr;
    const auto take = [&](std::string_view name, std::string& to, bool& seen) {
      if (seen || !HeaderNameIs(line, name)) return false;
      seen = true;
      to = Trim(line.substr(name.size()));
      open = &to;
      return true;
    };
    if (take("FROM:", from, sawFrom) || take("SUBJECT:", subject, sawSubject) || take("DATE:", date, sawDate) ||
        take("MESSAGE-ID:", id, sawId) || take("CONTENT-TYPE:", type, sawType))
      return true;
    // Thunderbird keeps deleted messages until the folder is compacted.
    deleted = HeaderNameIs(line, "X-MOZILLA-STATUS:");
    return !deleted;
  });
  if (deleted) return std::nullopt;
  const std::string charset = charsetOf(type);
  if (!sawFrom || !sawDate || !readsAlike(from, charset) || !readsAlike(subject, charset)) return std::nullopt;
  ImportedPost post;
  ReadSender("From: " + from, post);
  if (Trim(post.name).empty() || post.address.find('@') == std::string::npos) return std::nullopt;
  SetImportedSubject(post, DecodeHeaderText(subject), replyPrefixes);
  post.date = MailDateText(date);
  // The text export's reading makes a day of some texts that are no date;
  // the full reading gives them none.
  const auto day = ShortDateFormat().parse(post.date);
  if (!day || date.find(std::to_string(day->year())) == std::string::npos) return std::nullopt;
  post.messageId = id;
  return post;
}

}  // namespace tarabuk
