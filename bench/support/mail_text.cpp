#include "support/mail_text.h"

#include <cstdio>
#include <fstream>

#include "import/export_lines.h"
#include "import/line_reader.h"
#include "import/message_decoding.h"
#include "util/cp1250.h"
#include "util/text.h"
#include "util/time_helpers.h"

namespace tarabuk::bench {
namespace {

// The same small generator for the choices of every post, seeded by its
// number, so the export does not depend on the order it is written in.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

struct Choices {
  explicit Choices(std::size_t n) : s(mix(n * 7919 + 17)) {}
  int below(int n) {
    s = mix(s);
    return static_cast<int>(s % static_cast<std::uint64_t>(n));
  }
  bool chance(int percent) { return below(100) < percent; }
  std::uint64_t s;
};

const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kRelays[] = {"smtp.post.sk", "mail.t-com.sk", "mx.azet.sk", "smtp.zoznam.sk", "relay.centrum.sk"};

bool highByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool plainAscii(const std::string& s) {
  for (char c : s)
    if (highByte(c)) return false;
  return true;
}

std::string hex2(unsigned char c) {
  char b[4];
  std::snprintf(b, sizeof b, "=%02X", c);
  return b;
}

// An encoded word of Windows-1250 text, as Outlook Express writes names.
std::string encodedWord(const std::string& text) {
  std::string out = "=?windows-1250?Q?";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ') out += '_';
    else if (highByte(ch) || c == '=' || c == '?' || c == '_') out += hex2(c);
    else out += ch;
  }
  return out + "?=";
}

// Quoted-printable lines of at most 76 characters, soft breaks between.
std::string quotedPrintable(const std::string& text) {
  std::string out;
  std::size_t column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\r\n";
      ++i;
      column = 0;
      continue;
    }
    const auto c = static_cast<unsigned char>(ch);
    const std::string piece = highByte(ch) || c == '=' ? hex2(c) : std::string(1, ch);
    if (column + piece.size() > 75) {
      out += "=\r\n";
      column = 0;
    }
    out += piece;
    column += piece.size();
  }
  return out;
}

std::string fromLine(const BenchPost& p, Choices& c) {
  const int k = c.below(100);
  if (k < 15 && !plainAscii(p.od)) return "From: " + encodedWord(p.od) + " <" + p.replyTo + ">";
  if (k < 25) return "From: " + p.od + " <" + p.replyTo + ">";
  if (k < 30) return "From: " + p.replyTo;
  return "From: \"" + p.od + "\" <" + p.replyTo + ">";
}

std::string subjectLine(const BenchPost& p, Choices& c) {
  std::string subject = p.vec;
  if (subject.rfind("RE: ", 0) == 0 && c.chance(70)) subject = "Re: " + subject.substr(4);
  if (!plainAscii(subject) && c.chance(10)) subject = encodedWord(subject);
  return "Subject: " + subject;
}

std::string messageId(std::size_t number) { return "<" + std::to_string(number) + ".1a2b@konferencia.zoznam.sk>"; }

// The body and the content lines of the header that go with it.
void appendBody(std::string& out, const BenchPost& p, Choices& c, std::size_t number) {
  if (c.chance(15)) {
    const std::string boundary = "----=_NextPart_000_" + std::to_string(number) + "_01C2BB4E.6C3F6A40";
    out += "MIME-Version: 1.0\r\nContent-Type: multipart/alternative;\r\n\tboundary=\"" + boundary +
           "\"\r\nX-Priority: 3\r\n\r\nThis is a multi-part message in MIME format.\r\n\r\n--" + boundary +
           "\r\nContent-Type: text/plain;\r\n\tcharset=\"windows-1250\"\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
           quotedPrintable(p.sprava) + "\r\n--" + boundary +
           "\r\nContent-Type: text/html;\r\n\tcharset=\"windows-1250\"\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
           "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<HTML><BODY>\r\n"
           "<DIV><FONT face=3DArial size=3D2>...</FONT></DIV></BODY></HTML>\r\n\r\n--" +
           boundary + "--\r\n\r\n";
    return;
  }
  out += "MIME-Version: 1.0\r\nContent-Type: text/plain;\r\n\tcharset=\"windows-1250\"\r\n"
         "Content-Transfer-Encoding: 8bit\r\nX-Mailer: Microsoft Outlook Express 6.00.2800.1106\r\n\r\n";
  out += p.sprava;
  out += "\r\n";
}

}  // namespace

bool HasMessageId(std::size_t number) { return number % 10 != 9; }

std::string MailDate(Date day, int secondOfDay) {
  char b[64];
  std::snprintf(b, sizeof b, "%s, %d %s %d %02d:%02d:%02d +0100", kDays[(day.dayNumber() - 1) % 7], day.day(),
                kMonths[day.month() - 1], day.year(), secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
  return b;
}

std::uint64_t WriteTextExport(const std::filesystem::path& file, const std::vector<BenchPost>& posts) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  std::string block;
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < posts.size(); ++i) {
    const BenchPost& p = posts[i];
    Choices c(i);
    block.clear();
    if (i == 0 || c.chance(50)) block += "X-POP3-Rcpt: konferencia@zoznam.sk\r\nReturn-Path: <" + p.replyTo + ">\r\n";
    block += std::string("Received: from ") + kRelays[c.below(5)] + " by pop.zoznam.sk\r\n";
    block += "Date: " + MailDate(p.datum, c.below(86400)) + "\r\n";
    block += fromLine(p, c) + "\r\n";
    block += subjectLine(p, c) + "\r\n";
    block += "To: konferencia@zoznam.sk\r\n";
    if (HasMessageId(i)) block += "Message-ID: " + messageId(i) + "\r\n";
    appendBody(block, p, c, i);
    if (c.chance(10)) block += std::string(79, '=') + "\r\n";
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    bytes += block.size();
  }
  return bytes;
}

std::string RawMessage(const BenchPost& p, std::size_t number) {
  Choices c(number);
  std::string out = "Return-Path: <" + p.replyTo + ">\r\n";
  out += std::string("Received: from ") + kRelays[c.below(5)] + " by pop.zoznam.sk\r\n";
  out += fromLine(p, c) + "\r\nTo: <konferencia@zoznam.sk>\r\n" + subjectLine(p, c) + "\r\n";
  out += "Date: " + MailDate(p.datum, c.below(86400)) + "\r\nMessage-ID: " + messageId(number) + "\r\n";
  appendBody(out, p, c, number);
  return out;
}

bool ReadTextExport(const std::filesystem::path& file, const std::vector<std::string>& replyPrefixes,
                    const std::function<void(ImportedPost& post, const RawBody& rawBody)>& onPost) {
  LineReader reader(file);
  if (!reader.isOpen() || !IsExportStart(reader.nextLine())) return false;
  ExportPostReader posts(reader, replyPrefixes);
  const auto noProgress = [](std::size_t) {};
  ImportedPost post;
  RawBody body;
  while (!reader.eof()) {
    post = ImportedPost();
    if (!posts.readHeader(post, noProgress)) return true;
    posts.readBody(body.text, noProgress);
    body.declared = posts.bodyDeclaration();
    if (!post.date.empty()) onPost(post, body);
  }
  return true;
}

std::string FinishBody(const RawBody& rawBody) {
  const std::string& text = rawBody.text;
  std::size_t cr = 0;
  while (cr < text.size() && text[cr] == '\r') ++cr;
  return ExtractBody(std::string_view(text).substr(cr), rawBody.declared);
}

}  // namespace tarabuk::bench
