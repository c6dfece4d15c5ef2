#include "import/message_decoding.h"

#include <algorithm>
#include <array>

#include "import/encoded_words.h"
#include "import/quoted_printable.h"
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

// The header charsets in the order they are tried; each is also the set the
// words are decoded into when its prefix is present.
constexpr std::array<std::string_view, 24> kHeaderCharsets = {
    "ISO-8859-1",   "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",   "ISO-8859-5",
    "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-9",   "ISO-8859-10",
    "ISO-8859-13",  "ISO-8859-14",  "ISO-8859-15",  "WINDOWS-1250", "WINDOWS-1251",
    "WINDOWS-1252", "WINDOWS-1253", "WINDOWS-1254", "WINDOWS-1255", "WINDOWS-1256",
    "WINDOWS-1257", "WINDOWS-1258", "UTF-7",        "UTF-8"};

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

bool IsMimeMessage(std::string_view text) {
  for (const std::string& sentence : PreambleSentences()) {
    if (text.starts_with(sentence)) return true;
  }
  return Pos("Content-Transfer-Encoding: quoted-printable", text) != 0;
}

}  // namespace

std::string ExtractBody(std::string_view text) {
  if (!IsMimeMessage(text)) {
    std::string plain(text);
    if (!plain.empty()) plain[0] = UpperCaseCE(std::string_view(plain).substr(0, 1))[0];
    return plain;
  }

  // The preamble line and the empty line after it.
  std::string_view rest = text.substr(NthPosition(CR, text, 2));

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
  std::string_view part = stopped ? rest.substr(1) : rest;

  for (std::string_view mark : kBoundaryMarks) {
    const std::size_t p = Pos(mark, part);
    if (p == 0) continue;
    // The line end in front of the boundary line belongs to the boundary; the
    // part's last line keeps its own.
    std::size_t end = p - 1;
    if (end > 0 && part[end - 1] == '\n') --end;
    if (end > 0 && part[end - 1] == CR) --end;
    part = part.substr(0, end);
    break;
  }

  return DecodeQuotedText(DropTailsBeforeCr(" =20", DropTailsBeforeCr(" =", part)));
}

std::string DecodeQuotedText(std::string_view text) {
  std::string decoded = text.find("?=") == std::string_view::npos
                            ? decodeQuotedPrintable(text)
                            : decodeQuotedPrintable(DeleteAll("?=", std::string(text)));
  ApplyLetterFixes(decoded, kLetterFixes.size());
  return decoded;
}

std::string DecodeHeaderText(std::string_view text) {
  const std::size_t first = Pos("=?", text);
  if (first == 0) return std::string(text);

  std::string words(text.substr(first - 1));
  // UpperCaseCE turns ASCII letters into capitals and never turns another
  // byte into ASCII, so an ASCII prefix is found in it exactly as in the
  // ASCII upper case.
  std::string upper = UpperCaseCE(words);
  for (std::string_view charset : kHeaderCharsets) {
    const std::string prefix = "=?" + std::string(charset) + "?";
    if (Pos(prefix, upper) == 0) continue;
    words = decodeEncodedWords(words, charset);
    upper = UpperCaseCE(words);
  }

  std::string result(text.substr(0, first - 1));
  result += words;
  ApplyLetterFixes(result, 2);
  return result;
}

}  // namespace tarabuk
