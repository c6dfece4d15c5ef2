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
  std::string s(utf8);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return Trim(s);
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

void readSender(GMimeMessage* message, std::string_view fallbackSender, GMimeParserOptions* rawTextOptions,
                MailMessage& out) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
  GMimeHeader* from = headers ? g_mime_header_list_get_header(headers, "From") : nullptr;
  const char* raw = from ? g_mime_header_get_raw_value(from) : nullptr;
  if (raw) {
    const std::string value = unhideAddress(raw);
    // The message has parsed its From header already; only a hidden address,
    // or raw 8-bit text in the message's own set, needs parsing again.
    const bool reparse = value.size() != std::strlen(raw) || (rawTextOptions && hasEightBitBytes(raw));
    GMimeParserOptions* options = rawTextOptions ? rawTextOptions : Options();
    Owned<InternetAddressList> reparsed(reparse ? internet_address_list_parse(options, value.c_str()) : nullptr);
    const bool unhidden = reparse;
    InternetAddressList* list = unhidden ? reparsed.get() : g_mime_message_get_from(message);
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
  if (isAscii(bytes)) return std::string(bytes);
  if (charset && *charset) {
    const char* name = g_mime_charset_iconv_name(charset);
    if (!name) name = charset;
    const bool utf8 = sameName(name, "UTF-8") || sameName(name, "utf8");
    const bool ascii = sameName(name, "US-ASCII") || sameName(name, "ASCII") || sameName(name, "ANSI_X3.4-1968");
    if (utf8) {
      if (auto cp = utf8ToCp1250IfWellFormed(bytes)) return std::move(*cp);
    } else if (!ascii) {
      if (isSingleByteSet(name))
        if (const ByteTable* t = byteTable(name)) return mapBytes(bytes, *t);
      if (auto converted = convertCharset(bytes, name, "WINDOWS-1250")) return std::move(*converted);
    }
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

GMimeObject* findPart(GMimeObject* object, const char* subtype, int depth = 0) {
  if (!object || depth > 32) return nullptr;
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int n = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < n; ++i)
      if (GMimeObject* found = findPart(g_mime_multipart_get_part(multipart, i), subtype, depth + 1)) return found;
    return nullptr;
  }
  // A forwarded message is an attachment of its own.
  if (!GMIME_IS_PART(object)) return nullptr;
  GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
  if (disposition && g_mime_content_disposition_is_attachment(disposition)) return nullptr;
  GMimeContentType* type = g_mime_object_get_content_type(object);
  return type && g_mime_content_type_is_type(type, "text", subtype) ? object : nullptr;
}

std::string decodedContent(GMimeObject* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
  if (!content) return {};
  Owned<GMimeStream> out(g_mime_stream_mem_new());
  g_mime_data_wrapper_write_to_stream(content, out.get());
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
  return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->len) : std::string();
}

void readText(GMimeMessage* message, MailMessage& out) {
  GMimeObject* body = g_mime_message_get_mime_part(message);
  GMimeObject* part = findPart(body, "plain");
  bool html = false;
  if (!part) {
    part = findPart(body, "html");
    html = part != nullptr;
  }
  if (!part) return;
  std::string text = toCp1250(decodedContent(part), g_mime_object_get_content_type_parameter(part, "charset"));
  // The entities of HTML name Unicode letters; they are decoded in UTF-8.
  if (html) text = utf8ToCp1250(HtmlToText(cp1250ToUtf8(text)));
  out.text = storedText(text);
  out.textSource = html ? MailMessage::TextSource::Html : MailMessage::TextSource::Plain;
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

MailMessage ParseMailMessage(std::string_view bytes, std::string_view fallbackSender,
                             const std::function<bool(const MailMessage&)>& wantsText) {
  MailMessage out;
  Options();
  Owned<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
  Owned<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), Options()));
  if (!message) {
    out.address = utf8ToCp1250(oneLine(unhideAddress(fallbackSender).c_str()));
    out.name = out.address;
    return out;
  }
  // The set the message declares for its text, if any besides UTF-8 and
  // ASCII: raw 8-bit header text is read in it.
  GMimeParserOptions* rawTextOptions = nullptr;
  GMimeObject* body = g_mime_message_get_mime_part(message.get());
  if (const char* declared = body ? g_mime_object_get_content_type_parameter(body, "charset") : nullptr)
    if (*declared && !sameName(declared, "utf-8") && !sameName(declared, "us-ascii") &&
        g_mime_charset_iconv_name(declared))
      rawTextOptions = OptionsFor(declared);
  readSender(message.get(), fallbackSender, rawTextOptions, out);
  if (const char* status = g_mime_object_get_header(GMIME_OBJECT(message.get()), "X-Mozilla-Status"))
    out.deleted = (std::strtoul(status, nullptr, 16) & 0x0008) != 0;
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message.get()));
  GMimeHeader* subject = headers ? g_mime_header_list_get_header(headers, "Subject") : nullptr;
  const char* rawSubject = subject ? g_mime_header_get_raw_value(subject) : nullptr;
  if (rawTextOptions && hasEightBitBytes(rawSubject)) {
    char* decoded = g_mime_utils_header_decode_text(rawTextOptions, rawSubject);
    out.subject = headerText(decoded);
    g_free(decoded);
  } else {
    out.subject = headerText(g_mime_message_get_subject(message.get()));
  }
  // The header's own text, as the other imports read it.
  if (const char* id = g_mime_object_get_header(GMIME_OBJECT(message.get()), "Message-ID")) out.messageId = id;
  if (GDateTime* date = g_mime_message_get_date(message.get()))
    if (const auto local = UnixTimeToLocal(g_date_time_to_unix(date)))
      out.day = Date::fromYmd(local->year, local->month, local->day);
  if (!wantsText || wantsText(out)) readText(message.get(), out);
  return out;
}

}  // namespace tarabuk
