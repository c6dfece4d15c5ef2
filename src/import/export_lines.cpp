#include "import/export_lines.h"

#include <algorithm>
#include <cctype>

#include "import/charset_conversion.h"
#include "import/message_decoding.h"
#include "util/cp1250.h"
#include "util/text.h"
#include "util/time_helpers.h"

namespace tarabuk {
namespace {

bool contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

bool IsExportStart(std::string_view firstLine) {
  return contains(firstLine, "Received:") || contains(firstLine, "X-POP3-Rcpt:");
}

bool IsMarkLine(std::string_view line) {
  // Run on every line of every body, most of which hold no mark: each mark
  // is looked for only where a line is long enough and holds its first sign.
  static constexpr std::size_t kRow = 79;
  if (line.size() < 9) return false;  // the shortest marks, "Received:" and "-- End --"
  if (line.find(':') != std::string_view::npos &&
      (contains(line, "Received:") || contains(line, "X-POP3-Rcpt:")))
    return true;
  if (contains(line, "-- End ") &&
      (contains(line, "-- End --") || contains(line, "---------- End of message ----------")))
    return true;
  if (line.size() < kRow) return false;
  // A row of 79 covers one of every 79 positions: a position k * 79 + 78.
  for (std::size_t k = kRow - 1; k < line.size(); k += kRow) {
    if (line[k] != '=') continue;
    std::size_t b = k, e = k + 1;
    while (b > 0 && line[b - 1] == '=') --b;
    while (e < line.size() && line[e] == '=') ++e;
    if (e - b >= kRow) return true;
  }
  return false;
}

void ReadSender(std::string_view line, ImportedPost& post) {
  std::string name;
  if (contains(line, "\""))
    name = FieldAt("\"", line, 1);
  else if (const auto lt = line.find('<'); lt != std::string_view::npos)
    name = Trim(line.substr(0, lt));
  std::string address(line);
  if (const auto lt = line.find('<'); lt != std::string_view::npos) address = line.substr(lt + 1);
  if (const auto gt = address.find('>'); gt != std::string::npos && gt + 1 == address.size()) address.pop_back();
  if (address.size() >= 3 && address.compare(address.size() - 3, 3, ">?=") == 0) address.resize(address.size() - 3);
  if (address.starts_with("From:")) address = Trim(std::string_view(address).substr(5));
  if (name.starts_with("From:")) name = Trim(std::string_view(name).substr(5));
  name = DecodeHeaderText(name);
  const std::string trimmed = Trim(name);
  if (trimmed.empty() || trimmed == "From:") {
    address = DecodeHeaderText(address);
    name = address;
  }
  post.name = BlankControls(std::move(name));
  post.address = BlankControls(std::move(address));
}

void ExportPostReader::takeHeaderLine(std::string_view line, ImportedPost& post) {
  if (line.starts_with("Date:")) post.date = MailDateText(Trim(line.substr(std::min<std::size_t>(6, line.size()))));
  if (line.starts_with("From:")) fromLine_ = std::string(line);
  if (line.starts_with("Subject:")) subjectLine_ = std::string(line);
  // The Message-ID tells the post apart from others with its sender, day
  // and subject; the first one of the block counts, folded or not.
  static constexpr std::string_view kMessageId = "MESSAGE-ID:";
  if (messageIdPending_) {
    messageIdPending_ = false;
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) post.messageId = Trim(line);
  } else if (post.messageId.empty() && line.size() >= kMessageId.size() &&
             UpperCaseCE(line.substr(0, kMessageId.size())) == kMessageId) {
    post.messageId = Trim(line.substr(kMessageId.size()));
    messageIdPending_ = post.messageId.empty();
  }
  thread_.takeLine(line);
}

namespace {

// Old mail programs wrote names and subjects in the message's own 8-bit set,
// without encoded words; the Content-Type of the same block names that set.
// UTF-8 text, and text that names no set or a multi-byte one, stays for
// DecodeHeaderText to read.
std::string InDeclaredSet(const std::string& line, const std::string& charset) {
  if (charset.empty() || IsUtf8Text(line)) return line;
  bool eightBit = false;
  for (char c : line) eightBit = eightBit || static_cast<unsigned char>(c) >= 0x80;
  if (!eightBit) return line;
  std::string name = charset;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.starts_with("utf") || name.starts_with("unicode") || name == "us-ascii") return line;
  return convertCharset(line, charset, "WINDOWS-1250").value_or(line);
}

}  // namespace

void ExportPostReader::finishHeader(ImportedPost& post) const {
  post.inReplyTo = thread_.inReplyTo();
  post.references = thread_.references();
  const std::string charset = mime_.declaration().charset;
  if (fromLine_) ReadSender(InDeclaredSet(*fromLine_, charset), post);
  if (subjectLine_) {
    const std::string line = InDeclaredSet(*subjectLine_, charset);
    std::string_view subject = line;
    if (subject.starts_with("Subject: ")) subject.remove_prefix(9);
    SetImportedSubject(post, DecodeHeaderText(subject), replyPrefixes_);
  }
}

void ExportPostReader::takeBodyLine(std::string_view line, std::string& body) {
  if (IsMarkLine(line)) return;
  std::size_t e = line.size();
  while (e > 0 && isBlank(line[e - 1])) --e;
  body.append(line.data(), e);
  body += '\r';
}

bool ExportPostReader::isBlankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), isBlank);
}

}  // namespace tarabuk
