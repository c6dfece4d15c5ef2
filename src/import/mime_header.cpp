/*
 * Works out from header lines how a body is encoded, its character set and whether it is made of
 * parts. MimeHeaderScan takes one line at a time and gathers the raw values of two headers;
 * declaration() parses them only when asked, when folded values are complete. ScanHeaderLines()
 * feeds it a whole text, ReadHeaderBlock() stops at the first empty line and also tells where the
 * body starts.
 */
#include "import/mime_header.h"

#include <vector>

namespace tarabuk {
namespace {

// Changes A to Z only, whatever the locale; 8-bit bytes pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The value of a header line whose name is `name` (lower case), or nothing.
// Blanks may stand between the name and its colon.
bool headerValue(std::string_view line, std::string_view name, std::string_view& value) {
  if (line.size() < name.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k)
    if (lower(line[k]) != name[k]) return false;
  std::size_t i = name.size();
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // The colon test also turns away longer names that merely begin with this one, such as
  // "content-type-x:".
  if (i >= line.size() || line[i] != ':') return false;
  value = line.substr(i + 1);
  return true;
}

// A Content-Type value split at its semicolons, those inside quotes kept:
// the type first, then "name=value" parameters.
std::vector<std::string_view> contentTypeItems(std::string_view value) {
  std::vector<std::string_view> items;
  bool quoted = false;
  std::size_t from = 0;
  // Runs one step past the end so that the last item is closed too. An empty value gives one empty
  // item.
  for (std::size_t i = 0; i <= value.size(); ++i) {
    if (i < value.size() && value[i] == '"') quoted = !quoted;
    if (i == value.size() || (value[i] == ';' && !quoted)) {
      items.push_back(trimmed(value.substr(from, i - from)));
      from = i + 1;
    }
  }
  return items;
}

std::string unquoted(std::string_view v) {
  v = trimmed(v);
  if (!v.empty() && v.front() == '"') {
    v.remove_prefix(1);
    const std::size_t close = v.find('"');
    // Without a closing quote the rest of the value is taken.
    if (close != std::string_view::npos) v = v.substr(0, close);
    return std::string(v);
  }
  // A token ends at a blank or a comment.
  const std::size_t end = v.find_first_of(" \t(");
  // "7bit (plain)" gives "7bit"; with no blank or comment the whole token is kept.
  return std::string(v.substr(0, end));
}

}  // namespace

// Resets current_ too, so a continuation line that comes next cannot join a header of the earlier
// scan.
void MimeHeaderScan::clear() { *this = MimeHeaderScan(); }

// Lines must come in their order and without line ends, as a folded line belongs to the header
// before it.
void MimeHeaderScan::takeLine(std::string_view line) {
  if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
    if (current_ == Field::ContentType) contentType_ += line;
    if (current_ == Field::TransferEncoding) transferEncoding_ += line;
    return;
  }
  std::string_view value;
  // A later header of the same name wins, as for the other header lines.
  if (headerValue(line, "content-type", value)) {
    current_ = Field::ContentType;
    contentType_ = value;
  } else if (headerValue(line, "content-transfer-encoding", value)) {
    current_ = Field::TransferEncoding;
    transferEncoding_ = value;
  } else {
    // Without this, the folded lines of an unrelated header would be added to the Content-Type or
    // encoding value before it.
    current_ = Field::Other;
  }
}

BodyDeclaration MimeHeaderScan::declaration() const {
  BodyDeclaration d;
  // Lower-cased for the comparisons below, so "Base64" counts; any other value leaves the default
  // encoding.
  const std::string encoding = lowered(unquoted(transferEncoding_));
  if (encoding == "quoted-printable") d.encoding = TransferEncoding::QuotedPrintable;
  if (encoding == "base64") d.encoding = TransferEncoding::Base64;
  if (encoding == "7bit" || encoding == "8bit" || encoding == "binary") d.encoding = TransferEncoding::Identity;

  const auto items = contentTypeItems(contentType_);
  if (items.empty()) return d;
  d.multipart = lowered(items[0]).starts_with("multipart/");
  for (std::size_t k = 1; k < items.size(); ++k) {
    const std::string_view item = items[k];
    // Splits at the first "=" only: boundary="--=_a" gives the name boundary and the value --=_a.
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string name = lowered(trimmed(item.substr(0, eq)));
    const std::string v = unquoted(item.substr(eq + 1));
    if (name == "charset") d.charset = v;
    // Relies on d.multipart being set from the first item before the parameters are read.
    if (name == "boundary" && d.multipart) d.boundary = v;
  }
  return d;
}

BodyDeclaration ScanHeaderLines(std::string_view text) {
  MimeHeaderScan scan;
  ForEachLine(text, [&](std::string_view line, std::size_t) {
    scan.takeLine(line);
    return true;
  });
  return scan.declaration();
}

HeaderBlock ReadHeaderBlock(std::string_view text) {
  MimeHeaderScan scan;
  HeaderBlock block;
  // Stands when no empty line is found: everything was header and the body is empty.
  block.bodyStart = text.size();
  ForEachLine(text, [&](std::string_view line, std::size_t next) {
    if (line.empty()) {
      // The offset just past the empty line: 6 for "A: b\n\nText".
      block.bodyStart = next;
      return false;
    }
    scan.takeLine(line);
    return true;
  });
  block.declaration = scan.declaration();
  return block;
}

}  // namespace tarabuk
