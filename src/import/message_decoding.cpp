#include "import/message_decoding.h"

#include <algorithm>
#include <array>
#include <optional>

#include "import/charset_conversion.h"
#include "import/encoded_words.h"
#include "import/quoted_printable.h"
#include "store/text_order.h"
#include "util/cp1250.h"
#include "util/text.h"

namespace tarabuk {

namespace {

constexpr char CR = '\r';

// The sentences mail programs put in front of a multi-part message, byte for
// byte. The third and sixth are the second and fifth as a 7-bit mail path
// leaves them, with the top bit of every byte cleared; the blank after
// "obsahující" in the fifth is a no-break space (0xA0).
const std::array<std::string, 8>& PreambleSentences() {
  static const std::array<std::string, 8> sentences = {
      W("This is a multi-part message in MIME format."),
      W("Toto je zpráva ve formátu MIME obsahující více částí."),
      W("Toto je zprava ve formatu MIME obsahujmcm vmce hastm."),
      W("Toto je vícedílná zpráva formátu MIME."),
      W("Toto je zpráva ve formátu MIME obsahující\u00A0několik částí."),
      W("Toto je zprava ve formatu MIME obsahujmcm nlkolik hastm."),
      W("Toto je zpráva z více částí ve formátu MIME."),
      W("This message is in MIME format."),
  };
  return sentences;
}

// Searched in this order; the first one present wins, wherever it stands.
constexpr std::array<std::string_view, 4> kBoundaryMarks = {
    "------=_NextPart_", "------ =_NextPart_", "--=_", "------_=_NextPart_"};

// ISO-8859-2 letters that Windows-1250 holds at other codes, in the order
// they are applied. Headers get only the first two (š, Š).
struct LetterFix {
  char from;
  char to;
};
constexpr std::array<LetterFix, 4> kLetterFixes = {{
    {'\xB9', '\x9A'},  // š
    {'\xA9', '\x8A'},  // Š
    {'\xBB', '\x9D'},  // ť
    {'\xB5', '\xBE'},  // ľ
}};

// Every code a fix takes to is one no fix takes from, so applying the fixes
// one after another and all at once from a table give the same text.
constexpr bool FixesIndependent() {
  for (const auto& a : kLetterFixes)
    for (const auto& b : kLetterFixes)
      if (a.to == b.from) return false;
  return true;
}
static_assert(FixesIndependent());

struct FixTable {
  std::array<char, 256> to{};
};

FixTable MakeFixTable(std::size_t count) {
  FixTable t;
  for (int c = 0; c < 256; ++c) t.to[static_cast<std::size_t>(c)] = static_cast<char>(c);
  for (std::size_t k = 0; k < count; ++k) t.to[static_cast<unsigned char>(kLetterFixes[k].from)] = kLetterFixes[k].to;
  return t;
}

void ApplyLetterFixes(std::string& text, std::size_t count) {
  static const auto tables = [] {
    std::array<FixTable, kLetterFixes.size() + 1> all;
    for (std::size_t n = 0; n < all.size(); ++n) all[n] = MakeFixTable(n);
    return all;
  }();
  const FixTable& t = tables[std::min(count, kLetterFixes.size())];
  for (char& c : text) c = t.to[static_cast<unsigned char>(c)];
}

// ReplaceAll(tail + CR, CR, text) for a tail without a CR: a replacement only
// brings the text in front of the tail next to the same CR, so a new
// occurrence can form only there; cutting every tail off in front of each CR
// again and again until none is left gives the same text in one pass.
std::string DropTailsBeforeCr(std::string_view tail, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (;;) {
    const std::size_t cr = text.find(CR);
    out.append(text.substr(0, cr));
    if (cr == std::string_view::npos) return out;
    while (out.ends_with(tail)) out.resize(out.size() - tail.size());
    out += CR;
    text.remove_prefix(cr + 1);
  }
}

bool StartsWithPreamble(std::string_view text) {
  for (const std::string& sentence : PreambleSentences()) {
    if (text.starts_with(sentence)) return true;
  }
  return false;
}

bool HoldsQuotedPrintableLine(std::string_view text) {
  return Pos("Content-Transfer-Encoding: quoted-printable", text) != 0;
}

constexpr std::string_view kTarget = "WINDOWS-1250";
// Nested parts deeper than this are not looked into.
constexpr int kMaxDepth = 8;

// A body said to be US-ASCII that holds 8-bit bytes was written by a mail
// program that names no set for its own: it counts as undeclared.
std::optional<std::string> ConvertDeclared(std::string_view bytes, std::string_view charset) {
  if (charset.empty() || EqualIgnoringCase(charset, "us-ascii") || EqualIgnoringCase(charset, "ascii"))
    return std::nullopt;
  return convertCharset(bytes, charset, kTarget);
}

// Decoded bytes in Windows-1250: converted from the declared character set,
// or, where none is declared (or iconv does not know it), given the four
// letter fix-ups of ISO-8859-2 text.
std::string InWindows1250(std::string bytes, std::string_view charset) {
  if (auto converted = ConvertDeclared(bytes, charset)) return std::move(*converted);
  ApplyLetterFixes(bytes, kLetterFixes.size());
  return bytes;
}

std::string_view LineEndOf(std::string_view text) {
  const std::size_t e = text.find_first_of("\r\n");
  if (e == std::string_view::npos) return "\r\n";
  if (text[e] == '\n') return "\n";
  return e + 1 < text.size() && text[e + 1] == '\n' ? "\r\n" : "\r";
}

// Base64 carries the line ends of the sender's text; they become those of
// the text around it, so that every line of a post ends alike.
std::string DecodeBase64Lines(std::string_view encoded) {
  const std::string decoded = decodeBase64(encoded);
  const std::string_view lineEnd = LineEndOf(encoded);
  std::string out;
  out.reserve(decoded.size() + decoded.size() / 32);
  ForEachLine(decoded, [&](std::string_view line, std::size_t next) {
    out.append(line);
    if (next > 0 && (decoded[next - 1] == '\r' || decoded[next - 1] == '\n')) out.append(lineEnd);
    return true;
  });
  return out;
}

std::string UpperCaseFirstLetter(std::string text) {
  if (!text.empty()) text[0] = UpperCaseCE(std::string_view(text).substr(0, 1))[0];
  return text;
}

// The decoded text of one part whose header lines say how it is encoded.
std::string DecodeDeclared(std::string_view part, const BodyDeclaration& declared,
                           std::string_view charset) {
  switch (declared.encoding) {
    case TransferEncoding::QuotedPrintable:
      return InWindows1250(decodeQuotedPrintable(part), charset);
    case TransferEncoding::Base64:
      return InWindows1250(DecodeBase64Lines(part), charset);
    case TransferEncoding::None:
    case TransferEncoding::Identity:
      break;
  }
  if (auto converted = ConvertDeclared(part, charset)) return std::move(*converted);
  return std::string(part);
}

std::string_view CharsetOf(const BodyDeclaration& part, const BodyDeclaration& message) {
  return part.charset.empty() ? std::string_view(message.charset) : std::string_view(part.charset);
}

// Where a line that begins with "--" + boundary starts, at or after from;
// npos when there is none.
std::size_t BoundaryLine(std::string_view text, std::string_view boundary, std::size_t from) {
  const std::string delimiter = "--" + std::string(boundary);
  for (std::size_t at = text.find(delimiter, from); at != std::string_view::npos;
       at = text.find(delimiter, at + 1)) {
    if (at == 0 || text[at - 1] == '\r' || text[at - 1] == '\n') return at;
  }
  return std::string_view::npos;
}

// The text in front of a boundary line without the line end just before it,
// which belongs to the boundary.
std::string_view BeforeBoundary(std::string_view text, std::size_t boundaryAt) {
  std::size_t end = boundaryAt;
  if (end > 0 && text[end - 1] == '\n') --end;
  if (end > 0 && text[end - 1] == CR) --end;
  return text.substr(0, end);
}

// The first part of a body made of parts that the given boundary separates,
// decoded as its own header lines say; a first part that is itself made of
// parts is looked into. Nothing when no boundary line is found.
std::optional<std::string> FirstPartByBoundary(std::string_view body, std::string_view boundary,
                                               const BodyDeclaration& message, int depth) {
  if (boundary.empty() || depth > kMaxDepth) return std::nullopt;
  const std::size_t first = BoundaryLine(body, boundary, 0);
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view rest = body.substr(first);
  std::size_t afterLine = rest.size();
  ForEachLine(rest, [&](std::string_view, std::size_t next) {
    afterLine = next;
    return false;
  });
  rest.remove_prefix(afterLine);
  const HeaderBlock header = ReadHeaderBlock(rest);
  std::string_view part = rest.substr(header.bodyStart);
  if (header.declaration.multipart)
    if (auto inner = FirstPartByBoundary(part, header.declaration.boundary, message, depth + 1))
      return inner;
  if (const std::size_t next = BoundaryLine(part, boundary, 0); next != std::string_view::npos)
    part = BeforeBoundary(part, next);
  return DecodeDeclared(part, header.declaration, CharsetOf(header.declaration, message));
}

// The first part of a message that begins with a preamble sentence (or, when
// its header is not known, holds the quoted-printable header line), cut out
// at the boundary marks mail programs write.
std::string FirstPartAfterPreamble(std::string_view text, const BodyDeclaration& message) {
  // The preamble line and the empty line after it.
  std::string_view rest = text.substr(NthPosition(CR, text, 2));
  // The part's header lines are read from just after the preamble line: a
  // mail program that writes no empty line after it has its part header in
  // the second line already.
  const std::size_t headerFrom = NthPosition(CR, text, 1);

  // The part's header lines: in CR-separated text the stop is the part's
  // empty line (CR), in CR LF text the line end before it (LF CR LF). The
  // first line always goes, it is the boundary line.
  bool stopped = false;
  for (;;) {
    const std::size_t lineEnd = NthPosition(CR, rest, 1);
    if (lineEnd == 0) break;  // no line end left: the last line is the part
    rest.remove_prefix(lineEnd);
    if (rest.starts_with("\n\r\n") || rest.starts_with(CR)) {
      stopped = true;
      break;
    }
  }
  const std::size_t headerEnd = std::max<std::size_t>(rest.data() - text.data(), headerFrom);
  const BodyDeclaration part = ScanHeaderLines(text.substr(headerFrom, headerEnd - headerFrom));
  std::string_view body = stopped ? rest.substr(1) : rest;

  if (part.multipart)
    if (auto inner = FirstPartByBoundary(body, part.boundary, message, 1)) return std::move(*inner);

  bool cut = false;
  for (std::string_view mark : kBoundaryMarks) {
    const std::size_t p = Pos(mark, body);
    if (p == 0) continue;
    body = BeforeBoundary(body, p - 1);
    cut = true;
    break;
  }
  // A boundary of another form ends the part where the message names it.
  if (!cut && message.multipart && !message.boundary.empty())
    if (const std::size_t at = BoundaryLine(body, message.boundary, 0); at != std::string_view::npos)
      body = BeforeBoundary(body, at);

  const std::string_view charset = CharsetOf(part, message);
  if (part.encoding == TransferEncoding::Base64) return InWindows1250(DecodeBase64Lines(body), charset);
  // A part that says it is 7bit or 8bit is its own text: decoding it would
  // take every "=" of an address or a row of "=====" for an escape.
  if (part.encoding == TransferEncoding::Identity) return InWindows1250(std::string(body), charset);
  // A part that names no encoding is decoded as quoted-printable.
  std::string text8 = DropTailsBeforeCr(" =20", DropTailsBeforeCr(" =", body));
  if (text8.find("?=") != std::string::npos) text8 = DeleteAll("?=", std::move(text8));
  return InWindows1250(decodeQuotedPrintable(text8), charset);
}

}  // namespace

std::string ExtractBody(std::string_view text, const BodyDeclaration& message) {
  if (StartsWithPreamble(text)) return FirstPartAfterPreamble(text, message);
  if (message.multipart)
    if (auto first = FirstPartByBoundary(text, message.boundary, message, 1)) return std::move(*first);
  if (message.encoded())
    return UpperCaseFirstLetter(DecodeDeclared(text, message, message.charset));
  // A header line in the text itself: a raw message with its header. Not
  // when the message's own header says the body is its text (7bit, 8bit):
  // then the line is only quoted in it.
  if (message.encoding != TransferEncoding::Identity && HoldsQuotedPrintableLine(text))
    return FirstPartAfterPreamble(text, message);
  return UpperCaseFirstLetter(DecodeDeclared(text, message, message.charset));
}

std::string DecodeQuotedText(std::string_view text) {
  std::string decoded = text.find("?=") == std::string_view::npos
                            ? decodeQuotedPrintable(text)
                            : decodeQuotedPrintable(DeleteAll("?=", std::string(text)));
  ApplyLetterFixes(decoded, kLetterFixes.size());
  return decoded;
}

std::string DecodeHeaderText(std::string_view text) {
  // Mail programs that send 8-bit headers mostly send them in UTF-8; its
  // letters would otherwise show as two or three Windows-1250 signs each.
  // Any other unlabelled 8-bit text stays as it is.
  const std::string raw = IsUtf8Text(text) ? utf8ToCp1250(text) : std::string(text);
  if (raw.find("=?") == std::string::npos) return raw;
  return decodeEncodedWords(raw, kTarget);
}

}  // namespace tarabuk
