#include "views/reply_links.h"

#include <cstring>

#include "util/cp1250.h"

namespace tarabuk {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::strchr("-._~!$'()*,;:@", c) != nullptr;
}

std::string subjectPart(std::string_view subject) { return "?subject=" + MailtoEncode("RE: " + std::string(subject), true); }

}  // namespace

std::string MailtoEncode(std::string_view cp1250, bool inQuery) {
  static const char* hex = "0123456789ABCDEF";
  const std::string utf8 = cp1250ToUtf8(cp1250);
  std::string out;
  out.reserve(utf8.size());
  for (unsigned char c : utf8) {
    // "/" and "?" mean nothing inside a query value; in the address "?"
    // would start the query.
    if (c != 0 && (unreserved(c) || (inQuery && (c == '/' || c == '?')))) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string ConferenceReplyLink(std::string_view conferenceAddress, std::string_view subject) {
  return "mailto:" + MailtoEncode(conferenceAddress, false) + subjectPart(subject) + "&body=";
}

std::string SenderReplyLink(std::string_view senderAddress, std::string_view subject) {
  return "mailto:" + MailtoEncode(senderAddress, false) + subjectPart(subject);
}

}  // namespace tarabuk
