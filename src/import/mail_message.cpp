#include "import/mail_message.h"

#include <gmime/gmime.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "import/charset_conversion.h"
#include "import/encoded_words.h"
#include "util/cp1250.h"
#include "util/text.h"
#include "util/time_helpers.h"
#include "import/html_text.h"

namespace tarabuk {
namespace {

struct Unref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using Owned = std::unique_ptr<T, Unref>;

// The library is set up once for the run; loose modes, because archives
// hold mail from every broken program there ever was.
GMimeParserOptions* Options() {
  static GMimeParserOptions* options = [] {
    g_mime_init();
    GMimeParserOptions* o = g_mime_parser_options_new();
    g_mime_parser_options_set_address_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_parameter_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_rfc2047_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
    // Raw 8-bit header text: UTF-8 when it is valid, else the Central
    // European Windows set.
    const char* fallback[] = {"UTF-8", "windows-1250", nullptr};
    g_mime_parser_options_set_fallback_charsets(o, fallback);
    return o;
  }();
  return options;
}

// Raw 8-bit header text in a message that declares a set for its text: that
// set is the writer's (an old mail program writes both in ISO-8859-2), so it
// comes after UTF-8 and before the Central European Windows set. One options
// object per set, kept for the run.
GMimeParserOptions* OptionsFor(const char* declared) {
  static std::mutex lock;
  static std::unordered_map<std::string, GMimeParserOptions*> bySet;
  Options();
  std::lock_guard<std::mutex> hold(lock);
  std::string key = declared;
  for (char& c : key) c = static_cast<char>(g_ascii_tolower(c));
  auto& o = bySet[key];
  if (!o) {
    o = g_mime_parser_options_new();
    g_mime_parser_options_set_address_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_parameter_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_rfc2047_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
    const char* fallback[] = {"UTF-8", key.c_str(), "windows-1250", nullptr};
    g_mime_parser_options_set_fallback_charsets(o, fallback);
  }
  return o;
}

bool isAddressChar(char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
         std::string_view(".-_+%=!#$&*/?^`{|}~").find(c) != std::string_view::npos;
}

// "jan.novak at post.sk (Jan Novak)" as "jan.novak@post.sk (Jan Novak)";
// text that holds an "@" already, or no such word pair, stays.
std::string unhideAddress(std::string_view v) {
  if (v.find('@') != std::string_view::npos) return std::string(v);
  for (std::size_t at = v.find(" at "); at != std::string_view::npos; at = v.find(" at ", at + 1)) {
    std::size_t b = at;
    while (b > 0 && isAddressChar(v[b - 1])) --b;
    std::size_t e = at + 4;
    while (e < v.size() && isAddressChar(v[e])) ++e;
    const std::string_view domain = v.substr(at + 4, e - at - 4);
    if (b == at || domain.size() < 3 || domain.find('.') == std::string_view::npos || domain.front() == '.' ||
        domain.back() == '.')
      continue;
    return std::string(v.substr(0, at)) + "@" + std::string(v.substr(at + 4));
  }
  return std::string(v);
}

// Control characters (folding, tabs) become blanks; both ends trimmed.
std::string oneLine(const char* utf8) {
  if (!utf8) return {};
  return Trim(BlankControls(utf8));
}

std::string headerText(const char* utf8) { return utf8ToCp1250(oneLine(utf8)); }

InternetAddressMailbox* firstMailbox(InternetAddressList* list, int depth = 0) {
  if (!list || depth > 4) return nullptr;
  for (int i = 0; i < internet_address_list_length(list); ++i) {
    InternetAddress* a = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_MAILBOX(a)) return INTERNET_ADDRESS_MAILBOX(a);
    if (INTERNET_ADDRESS_IS_GROUP(a))
      if (auto* m = firstMailbox(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), depth + 1)) return m;
  }
  return nullptr;
}

bool hasEightBitBytes(const char* text) {
  for (; text && *text; ++text)
    if (static_cast<unsigned char>(*text) >= 0x80) return true;
  return false;
}

// The first header of each name among a few, and whether the name comes
// again. A post reads the first of each; GMime keeps the last Subject, Date
// and Content-* header and joins the lists of all From headers.
template <std::size_t N>
struct FirstHeaders {
  std::array<GMimeHeader*, N> first{};
  std::array<bool, N> again{};

  FirstHeaders(GMimeObject* object, const std::array<const char*, N>& names) {
    GMimeHeaderList* list = g_mime_object_get_header_list(object);
    const int count = list ? g_mime_header_list_get_count(list) : 0;
    for (int i = 0; i < count; ++i) {
      GMimeHeader* header = g_mime_header_list_get_header_at(list, i);
      const char* name = g_mime_header_get_name(header);
      for (std::size_t n = 0; n < N; ++n)
        if (g_ascii_strcasecmp(name, names[n]) == 0) {
          if (first[n])
            again[n] = true;
          else
            first[n] = header;
          break;
        }
    }
  }
  const char* value(std::size_t n) const { return first[n] ? g_mime_header_get_value(first[n]) : nullptr; }
  const char* raw(std::size_t n) const { return first[n] ? g_mime_header_get_raw_value(first[n]) : nullptr; }
};

enum MessageHeader : std::size_t { kFrom, kSubject, kDate };
using MessageHeaders = FirstHeaders<3>;
MessageHeaders messageHeaders(GMimeMessage* message) {
  return MessageHeaders(GMIME_OBJECT(message), {"From", "Subject", "Date"});
}

bool isLinearBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An encoded word (RFC 2047) beginning at text[at], which holds "=?":
// "=?charset?B?payload?=", none of its parts holding "?" or a blank. Each
// look ends at the next "?" or blank, so scanning a text costs time in
// proportion to its length.
struct EncodedWord {
  std::string_view charset;
  char encoding = 0;
  std::string_view payload;
  std::size_t end = 0;  // just past its "?="
};

std::optional<EncodedWord> encodedWordAt(std::string_view text, std::size_t at) {
  std::size_t q = at + 2;
  while (q < text.size() && text[q] != '?' && !isLinearBlank(text[q])) ++q;
  if (q == at + 2 || q + 2 >= text.size() || text[q] != '?' || text[q + 2] != '?') return std::nullopt;
  EncodedWord word;
  word.charset = text.substr(at + 2, q - at - 2);
  word.encoding = text[q + 1];
  std::size_t e = q + 3;
  while (e < text.size() && text[e] != '?' && !isLinearBlank(text[e])) ++e;
  if (e + 1 >= text.size() || text[e] != '?' || text[e + 1] != '=') return std::nullopt;
  word.payload = text.substr(q + 3, e - q - 3);
  word.end = e + 2;
  return word;
}

bool isBase64Word(const std::optional<EncodedWord>& w) { return w && (w->encoding == 'B' || w->encoding == 'b'); }

// "UTF-8*sk" names UTF-8 with a language (RFC 2231).
bool sameWordCharset(std::string_view a, std::string_view b) {
  a = a.substr(0, a.find('*'));
  b = b.substr(0, b.find('*'));
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Base64 that ends on a whole group of four, without padding.
bool fillsWholeGroups(std::string_view payload) {
  if (payload.size() % 4 != 0) return false;
  for (char c : payload)
    if (!g_ascii_isalnum(c) && c != '+' && c != '/') return false;
  return true;
}

// Base64 encoded words in a row of one charset are each decoded on their own
// (RFC 2047, 6.2); GMime decodes their joined text as one, which loses what
// follows a word ending in padding ("=?UTF-8?B?TXlTdXJ2ZXk=?=
// =?UTF-8?B?LmNvbQ==?=" reads "MySurvey") or in part of a group. Such a row
// is written here as one word of the decoded bytes, for GMime to convert
// from its charset as any other; nullopt when the text has no such row.
std::optional<std::string> joinBase64Words(std::string_view text) {
  constexpr auto npos = std::string_view::npos;
  std::size_t at = text.find("=?");
  if (at == npos) return std::nullopt;
  std::string out;
  std::size_t copied = 0;
  bool joined = false;
  while (at != npos) {
    const std::optional<EncodedWord> word = encodedWordAt(text, at);
    if (!isBase64Word(word)) {
      at = text.find("=?", at + 2);
      continue;
    }
    // The row: words of the word's charset with only blanks between them.
    std::size_t end = word->end;
    bool broken = false;
    std::string_view last = word->payload;
    for (;;) {
      std::size_t next = end;
      while (next < text.size() && isLinearBlank(text[next])) ++next;
      if (text.compare(next, 2, "=?") != 0) break;
      const std::optional<EncodedWord> more = encodedWordAt(text, next);
      if (!isBase64Word(more) || !sameWordCharset(more->charset, word->charset)) break;
      broken = broken || !fillsWholeGroups(last);
      last = more->payload;
      end = more->end;
    }
    if (broken) {
      std::string bytes;
      for (std::size_t w = at; w < end;) {
        const std::optional<EncodedWord> each = encodedWordAt(text, w);
        bytes += decodeBase64(each->payload);
        w = each->end;
        while (w < end && isLinearBlank(text[w])) ++w;
      }
      char* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
      out.append(text.substr(copied, at - copied)).append("=?").append(word->charset).append("?B?");
      out.append(encoded).append("?=");
      g_free(encoded);
      copied = end;
      joined = true;
    }
    at = text.find("=?", end);
  }
  if (!joined) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

void readSender(GMimeMessage* message, const MessageHeaders& headers, std::string_view fallbackSender,
                GMimeParserOptions* rawTextOptions, MailMessage& out) {
  const char* raw = headers.raw(kFrom);
  if (raw) {
    std::string value = unhideAddress(raw);
    bool rewritten = value.size() != std::strlen(raw);
    if (auto joined = joinBase64Words(value)) {
      value = std::move(*joined);
      rewritten = true;
    }
    // The message has parsed its From header already; a hidden address, raw
    // 8-bit text in the message's own set, encoded words GMime misreads, or
    // a second From header (whose addresses GMime adds to the first's) needs
    // the first header parsed again.
    const bool reparse = rewritten || (rawTextOptions && hasEightBitBytes(raw)) || headers.again[kFrom];
    GMimeParserOptions* options = rawTextOptions ? rawTextOptions : Options();
    Owned<InternetAddressList> reparsed(reparse ? internet_address_list_parse(options, value.c_str()) : nullptr);
    InternetAddressList* list = reparse ? reparsed.get() : g_mime_message_get_from(message);
    if (InternetAddressMailbox* m = firstMailbox(list)) {
      out.address = headerText(internet_address_mailbox_get_addr(m));
      out.name = headerText(internet_address_get_name(INTERNET_ADDRESS(m)));
    }
    if (out.address.empty()) {
      // Not an address at all ("undisclosed"): the text is all there is.
      char* decoded = g_mime_utils_header_decode_text(options, value.c_str());
      out.address = headerText(decoded);
      g_free(decoded);
    }
  }
  if (out.address.empty()) out.address = utf8ToCp1250(oneLine(unhideAddress(fallbackSender).c_str()));
  if (out.name.empty()) out.name = out.address;
}

bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool sameName(const char* a, const char* b) { return g_ascii_strcasecmp(a, b) == 0; }

// Sets of one byte per letter with ASCII in the lower half: their bytes are
// converted by a table, without iconv's per-call work.
bool isSingleByteSet(std::string_view name) {
  const auto starts = [&](std::string_view p) {
    return name.size() > p.size() && g_ascii_strncasecmp(name.data(), p.data(), p.size()) == 0;
  };
  return starts("ISO-8859-") || starts("ISO8859-") || starts("WINDOWS-125") || starts("CP125") || starts("KOI8-");
}

using ByteTable = std::array<char, 256>;

// The Windows-1250 byte of every byte of a single-byte set ("?" for a
// letter Windows-1250 lacks); null for a set iconv does not know.
const ByteTable* byteTable(const std::string& name) {
  static std::map<std::string, std::optional<ByteTable>> tables;
  auto it = tables.find(name);
  if (it == tables.end()) {
    std::optional<ByteTable> table(std::in_place);
    for (int b = 0; b < 256 && table; ++b) {
      const auto one = convertCharset(std::string(1, static_cast<char>(b)), name, "WINDOWS-1250");
      if (!one)
        table.reset();
      else
        (*table)[b] = one->size() == 1 ? (*one)[0] : '?';
    }
    it = tables.emplace(name, table).first;
  }
  return it->second ? &*it->second : nullptr;
}

std::string mapBytes(std::string_view bytes, const ByteTable& table) {
  std::string out(bytes.size(), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = table[static_cast<unsigned char>(bytes[i])];
  return out;
}

// A text without a charset that can be believed: UTF-8 if it is valid, else
// Windows-1250 when it uses the codes ISO-8859-2 leaves to control
// characters, else ISO-8859-2.
std::string guessToCp1250(std::string_view bytes) {
  if (auto cp = utf8ToCp1250IfWellFormed(bytes)) return std::move(*cp);
  bool c1 = false;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 && u <= 0x9F) {
      c1 = true;
      break;
    }
  }
  if (const ByteTable* t = byteTable(c1 ? "WINDOWS-1250" : "ISO-8859-2")) return mapBytes(bytes, *t);
  return std::string(bytes);
}

std::string toCp1250(std::string_view bytes, const char* charset) {
  const char* name = nullptr;
  if (charset && *charset) {
    name = g_mime_charset_iconv_name(charset);
    if (!name) name = charset;
  }
  const bool utf8 = name && (sameName(name, "UTF-8") || sameName(name, "utf8"));
  const bool ascii =
      name && (sameName(name, "US-ASCII") || sameName(name, "ASCII") || sameName(name, "ANSI_X3.4-1968"));
  // ASCII bytes stand for themselves in the sets that extend ASCII; a set
  // that writes its letters in ASCII bytes (UTF-7, ISO-2022-JP) is decoded
  // like any other.
  if (isAscii(bytes) && (!name || utf8 || ascii || isSingleByteSet(name))) return std::string(bytes);
  if (utf8) {
    if (auto cp = utf8ToCp1250IfWellFormed(bytes)) return std::move(*cp);
  } else if (name && !ascii) {
    if (isSingleByteSet(name))
      if (const ByteTable* t = byteTable(name)) return mapBytes(bytes, *t);
    if (auto converted = convertCharset(bytes, name, "WINDOWS-1250")) return std::move(*converted);
  }
  return guessToCp1250(bytes);
}

// Lines end in CR LF (from LF, CR LF or a lone CR); empty lines at the
// start and blanks at the end go; a NUL byte becomes a blank.
std::string storedText(std::string_view cp) {
  std::size_t begin = 0;
  while (begin < cp.size() && (cp[begin] == '\n' || cp[begin] == '\r')) ++begin;
  std::size_t end = cp.size();
  while (end > begin && static_cast<unsigned char>(cp[end - 1]) <= ' ') --end;
  if (end == begin) return {};
  std::string out((end - begin) * 2 + 2, '\0');
  char* o = out.data();
  const char* p = cp.data() + begin;
  const char* const e = cp.data() + end;
  for (; p < e; ++p) {
    const char c = *p;
    if (c == '\r') {
      if (p + 1 < e && p[1] == '\n') continue;
      *o++ = '\r';
      *o++ = '\n';
    } else if (c == '\n') {
      *o++ = '\r';
      *o++ = '\n';
    } else {
      *o++ = c == '\0' ? ' ' : c;
    }
  }
  *o++ = '\r';
  *o++ = '\n';
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

bool isTokenChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && std::strchr("()<>@,;:\\\"/[]?=", c) == nullptr;
}

// A Content-Type value that names a type and a subtype (RFC 2045, 5.1).
bool namesMediaType(std::string_view v) {
  std::size_t i = 0;
  const auto blanks = [&] {
    while (i < v.size() && isLinearBlank(v[i])) ++i;
  };
  const auto token = [&] {
    const std::size_t from = i;
    while (i < v.size() && isTokenChar(v[i])) ++i;
    return i > from;
  };
  blanks();
  if (!token()) return false;
  blanks();
  if (i >= v.size() || v[i] != '/') return false;
  ++i;
  blanks();
  if (!token()) return false;
  blanks();
  return i == v.size() || v[i] == ';' || v[i] == '(';
}

// How a part that is no container reads, each of its Content-* headers
// taken from its first occurrence.
struct Leaf {
  enum class Kind { Other, Plain, Html } kind = Kind::Other;
  bool attachment = false;
  std::string charset;  // "" when it declares none
  // Set when a first Content-Transfer-Encoding header differs from the last,
  // which GMime decodes by.
  std::optional<GMimeContentEncoding> encoding;
};

enum PartHeader : std::size_t { kContentType, kTransferEncoding, kDisposition };

Leaf readLeaf(GMimeObject* part) {
  const FirstHeaders<3> headers(part, {"Content-Type", "Content-Transfer-Encoding", "Content-Disposition"});
  Leaf leaf;
  if (headers.again[kDisposition]) {
    Owned<GMimeContentDisposition> first(g_mime_content_disposition_parse(Options(), headers.value(kDisposition)));
    leaf.attachment = first && g_mime_content_disposition_is_attachment(first.get());
  } else {
    GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(part);
    leaf.attachment = disposition && g_mime_content_disposition_is_attachment(disposition);
  }
  if (headers.again[kTransferEncoding])
    leaf.encoding = g_mime_content_encoding_from_string(headers.value(kTransferEncoding));

  GMimeContentType* type = g_mime_object_get_content_type(part);
  Owned<GMimeContentType> first;
  if (headers.again[kContentType]) {
    first.reset(g_mime_content_type_parse(Options(), headers.value(kContentType)));
    type = first.get();
  }
  // GMime turns a value it cannot read into application/octet-stream; one
  // that names no type and subtype ("text; charset=us-ascii", an empty one)
  // defaults to plain text (RFC 2045, 5.2), keeping a charset it gives.
  const char* declared = headers.value(kContentType);
  const auto empty = [](const char* s) { return !s || !*s; };
  const bool doubtful = !type || empty(g_mime_content_type_get_media_type(type)) ||
                        empty(g_mime_content_type_get_media_subtype(type)) ||
                        g_mime_content_type_is_type(type, "application", "octet-stream");
  if (declared && doubtful && !namesMediaType(declared)) {
    leaf.kind = Leaf::Kind::Plain;
    if (const char* semicolon = std::strchr(declared, ';')) {
      Owned<GMimeParamList> params(g_mime_param_list_parse(Options(), semicolon + 1));
      GMimeParam* charset = params ? g_mime_param_list_get_parameter(params.get(), "charset") : nullptr;
      if (const char* value = charset ? g_mime_param_get_value(charset) : nullptr) leaf.charset = value;
    }
    return leaf;
  }
  if (!type) return leaf;
  if (g_mime_content_type_is_type(type, "text", "plain"))
    leaf.kind = Leaf::Kind::Plain;
  else if (g_mime_content_type_is_type(type, "text", "html"))
    leaf.kind = Leaf::Kind::Html;
  if (const char* charset = g_mime_content_type_get_parameter(type, "charset")) leaf.charset = charset;
  return leaf;
}

struct TextPart {
  GMimeObject* part = nullptr;
  Leaf leaf;
};

// Walks the parts in order until the first text/plain one that is no
// attachment; the first such text/html one stands in when none follows.
bool findText(GMimeObject* object, TextPart& plain, TextPart& html, int depth = 0) {
  if (!object || depth > 32) return false;
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int n = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < n; ++i)
      if (findText(g_mime_multipart_get_part(multipart, i), plain, html, depth + 1)) return true;
    return false;
  }
  // A forwarded message is an attachment of its own.
  if (!GMIME_IS_PART(object)) return false;
  Leaf leaf = readLeaf(object);
  if (leaf.attachment) return false;
  if (leaf.kind == Leaf::Kind::Plain) {
    plain = {object, std::move(leaf)};
    return true;
  }
  if (leaf.kind == Leaf::Kind::Html && !html.part) html = {object, std::move(leaf)};
  return false;
}

std::string decodedContent(GMimeObject* part, std::optional<GMimeContentEncoding> encoding) {
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
  if (!content) return {};
  Owned<GMimeDataWrapper> firstEncoding;
  if (encoding && *encoding != g_mime_data_wrapper_get_encoding(content)) {
    firstEncoding.reset(g_mime_data_wrapper_new_with_stream(g_mime_data_wrapper_get_stream(content), *encoding));
    content = firstEncoding.get();
  }
  Owned<GMimeStream> out(g_mime_stream_mem_new());
  g_mime_data_wrapper_write_to_stream(content, out.get());
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
  return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->len) : std::string();
}

void readText(GMimeMessage* message, MailMessage& out) {
  TextPart plain, html;
  findText(g_mime_message_get_mime_part(message), plain, html);
  const bool isHtml = !plain.part;
  const TextPart& found = isHtml ? html : plain;
  if (!found.part) return;
  std::string text = toCp1250(decodedContent(found.part, found.leaf.encoding), found.leaf.charset.c_str());
  // The entities of HTML name Unicode letters; they are decoded in UTF-8.
  if (isHtml) text = utf8ToCp1250(HtmlToText(cp1250ToUtf8(text)));
  out.text = storedText(text);
  out.textSource = isHtml ? MailMessage::TextSource::Html : MailMessage::TextSource::Plain;
}

}  // namespace

std::string PostmarkSender(std::string_view postmark) {
  if (!postmark.starts_with("From ")) return {};
  std::string_view rest = postmark.substr(5);
  const auto word = [&] {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const std::size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view w = rest.substr(0, end);
    rest.remove_prefix(end);
    return w;
  };
  const std::string_view sender = word();
  std::string_view copy = rest;
  if (word() == "at") {
    const std::string_view domain = word();
    if (domain.find('.') != std::string_view::npos) return std::string(sender) + "@" + std::string(domain);
  }
  rest = copy;
  return std::string(sender);
}

namespace {

// Where the body begins: after the first empty line; npos when there is none.
std::size_t bodyStart(std::string_view bytes) {
  for (std::size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
    const std::size_t next = at + 1;
    if (next < bytes.size() && bytes[next] == '\n') return next + 1;
    if (next + 1 < bytes.size() && bytes[next] == '\r' && bytes[next + 1] == '\n') return next + 2;
  }
  return std::string_view::npos;
}

// One parser and one memory stream per thread, reused for every message: a
// parser and stream made and freed per message cost a good share of the
// reading. The stream's bytes are replaced for each message; the parts of
// the message before it, which read their content from the stream, are
// gone by then.
class ReusedParser {
 public:
  ReusedParser()
      : bytes_(g_byte_array_new()), stream_(g_mime_stream_mem_new_with_byte_array(bytes_)),
        parser_(g_mime_parser_new()) {
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream_.get()), FALSE);
  }
  ~ReusedParser() {
    parser_.reset();
    stream_.reset();
    g_byte_array_unref(bytes_);
  }
  ReusedParser(const ReusedParser&) = delete;
  ReusedParser& operator=(const ReusedParser&) = delete;

  GMimeMessage* parse(std::string_view message) {
    // A message far larger than the usual gives its memory back.
    constexpr std::size_t kKept = 1u << 20;
    if (bytes_->len > kKept && message.size() <= kKept) {
      g_byte_array_set_size(bytes_, 0);
      g_byte_array_unref(bytes_);
      bytes_ = g_byte_array_sized_new(static_cast<guint>(message.size()));
      g_mime_stream_mem_set_byte_array(GMIME_STREAM_MEM(stream_.get()), bytes_);
      g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream_.get()), FALSE);
    }
    g_byte_array_set_size(bytes_, 0);
    g_byte_array_append(bytes_, reinterpret_cast<const guint8*>(message.data()), static_cast<guint>(message.size()));
    g_mime_stream_reset(stream_.get());
    g_mime_parser_init_with_stream(parser_.get(), stream_.get());
    g_mime_parser_set_format(parser_.get(), GMIME_FORMAT_MESSAGE);
    return g_mime_parser_construct_message(parser_.get(), Options());
  }

 private:
  GByteArray* bytes_;
  Owned<GMimeStream> stream_;
  Owned<GMimeParser> parser_;
};

GMimeMessage* constructMessage(std::string_view bytes) {
  Options();
  thread_local ReusedParser parser;
  return parser.parse(bytes);
}

MailMessage parseMessage(std::string_view bytes, std::string_view fallbackSender,
                         const std::function<bool(const MailMessage&)>& wantsText, bool readTheText) {
  MailMessage out;
  Owned<GMimeMessage> message(constructMessage(bytes));
  if (!message) {
    out.address = utf8ToCp1250(oneLine(unhideAddress(fallbackSender).c_str()));
    out.name = out.address;
    return out;
  }
  // The set the message declares for its text, if any besides UTF-8 and
  // ASCII: raw 8-bit header text is read in it.
  GMimeParserOptions* rawTextOptions = nullptr;
  GMimeObject* body = g_mime_message_get_mime_part(message.get());
  std::string declared;
  if (body && GMIME_IS_PART(body))
    declared = readLeaf(body).charset;
  else if (const char* charset = body ? g_mime_object_get_content_type_parameter(body, "charset") : nullptr)
    declared = charset;
  if (!declared.empty() && !sameName(declared.c_str(), "utf-8") && !sameName(declared.c_str(), "us-ascii") &&
      g_mime_charset_iconv_name(declared.c_str()))
    rawTextOptions = OptionsFor(declared.c_str());
  const MessageHeaders headers = messageHeaders(message.get());
  readSender(message.get(), headers, fallbackSender, rawTextOptions, out);
  if (const char* status = g_mime_object_get_header(GMIME_OBJECT(message.get()), "X-Mozilla-Status"))
    out.deleted = (std::strtoul(status, nullptr, 16) & 0x0008) != 0;
  const char* rawSubject = headers.raw(kSubject);
  const std::optional<std::string> joined = rawSubject ? joinBase64Words(rawSubject) : std::nullopt;
  const bool rawText = rawTextOptions && hasEightBitBytes(rawSubject);
  if (rawText || joined) {
    GMimeParserOptions* options = rawText ? rawTextOptions : Options();
    char* decoded = g_mime_utils_header_decode_text(options, joined ? joined->c_str() : rawSubject);
    out.subject = headerText(decoded);
    g_free(decoded);
  } else if (headers.again[kSubject]) {
    out.subject = headerText(headers.value(kSubject));
  } else {
    out.subject = headerText(g_mime_message_get_subject(message.get()));
  }
  // The header's own text, as the other imports read it.
  if (const char* id = g_mime_object_get_header(GMIME_OBJECT(message.get()), "Message-ID")) out.messageId = id;
  if (const char* ids = g_mime_object_get_header(GMIME_OBJECT(message.get()), "In-Reply-To")) out.inReplyTo = ids;
  if (const char* ids = g_mime_object_get_header(GMIME_OBJECT(message.get()), "References")) out.references = ids;
  GDateTime* date = g_mime_message_get_date(message.get());
  std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> firstDate(nullptr, g_date_time_unref);
  if (headers.again[kDate]) {
    firstDate.reset(g_mime_utils_header_decode_date(headers.value(kDate)));
    date = firstDate.get();
  }
  if (date)
    if (const auto local = UnixTimeToLocal(g_date_time_to_unix(date)))
      out.day = Date::fromYmd(local->year, local->month, local->day);
  if (readTheText && (!wantsText || wantsText(out))) readText(message.get(), out);
  return out;
}

}  // namespace

MailMessage ParseMailMessage(std::string_view bytes, std::string_view fallbackSender,
                             const std::function<bool(const MailMessage&)>& wantsText, bool headerFirst) {
  if (wantsText && headerFirst) {
    // The header alone tells whether the text is wanted: a message that is
    // not is never parsed whole, with every part of its body. The header
    // fields of the header alone are those of the whole message: they come
    // from the same lines, and the declared charset from the header's own
    // Content-Type.
    const std::size_t body = bodyStart(bytes);
    if (body != std::string_view::npos && body < bytes.size()) {
      MailMessage head = parseMessage(bytes.substr(0, body), fallbackSender, {}, false);
      if (!wantsText(head)) return head;
      return parseMessage(bytes, fallbackSender, {}, true);
    }
  }
  return parseMessage(bytes, fallbackSender, wantsText, true);
}

}  // namespace tarabuk
