#pragma once
// What the header lines of a message, or of one part of it, say about the
// body below them: its character set, its transfer encoding, and whether it
// is made of parts and what separates them.
#include <string>
#include <string_view>

namespace tarabuk {

// Identity: the header names 7bit, 8bit or binary, so the body is the text
// itself; None: it names no encoding (or one not known here).
enum class TransferEncoding { None, Identity, QuotedPrintable, Base64 };

struct BodyDeclaration {
  // As named in Content-Type, letter case kept; empty when none is named.
  std::string charset;
  TransferEncoding encoding = TransferEncoding::None;
  bool multipart = false;  // Content-Type: multipart/...
  std::string boundary;    // of a multipart type, empty otherwise

  // Quoted-printable or base64: the body must be decoded before it reads.
  bool encoded() const {
    return encoding == TransferEncoding::QuotedPrintable || encoding == TransferEncoding::Base64;
  }
};

// Collects Content-Type and Content-Transfer-Encoding from header lines fed
// one at a time without their line ends. Names count in any letter case; a
// line that begins with a blank or a tab continues the header before it.
class MimeHeaderScan {
public:
  void clear();
  void takeLine(std::string_view line);
  BodyDeclaration declaration() const;

private:
  enum class Field { Other, ContentType, TransferEncoding };
  Field current_ = Field::Other;
  std::string contentType_;
  std::string transferEncoding_;
};

// Every line of text (ends CR LF, CR or LF) read as a header line.
BodyDeclaration ScanHeaderLines(std::string_view text);

struct HeaderBlock {
  BodyDeclaration declaration;
  // Where the body starts: just after the empty line that ends the block,
  // or text.size() when there is none.
  std::size_t bodyStart = 0;
};

// The header lines at the start of text, up to its first empty line.
HeaderBlock ReadHeaderBlock(std::string_view text);

// Calls onLine(line, next) for each line of text without its line end; next
// is where the following line begins. CR LF is one line end, and so is a CR
// or an LF alone. Stops when onLine returns false.
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine&& onLine) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t e = text.find_first_of("\r\n", i);
    if (e == std::string_view::npos) {
      onLine(text.substr(i), text.size());
      return;
    }
    std::size_t next = e + 1;
    if (text[e] == '\r' && next < text.size() && text[next] == '\n') ++next;
    if (!onLine(text.substr(i, e - i), next)) return;
    i = next;
  }
}

}  // namespace tarabuk
