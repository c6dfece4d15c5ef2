#pragma once
// The mailto: links of the two reply commands. The mail program gets the
// address and the subject as they are, but percent-encoded (UTF-8): a subject
// holding "&", "?" or "#" must not add parameters of its own, such as an
// attachment, to the link.
#include <string>
#include <string_view>

namespace tarabuk {

// Reply to the conference: "mailto:" + address + "?subject=RE: " + subject +
// "&body=". Texts are Windows-1250; the link is ASCII.
std::string ConferenceReplyLink(std::string_view conferenceAddress, std::string_view subject);
// Reply to the sender: the same without the body parameter.
std::string SenderReplyLink(std::string_view senderAddress, std::string_view subject);

// Percent-encodes Windows-1250 text as UTF-8, leaving the characters that a
// mailto: address (inQuery false) or a query value (inQuery true) may hold
// as they are.
std::string MailtoEncode(std::string_view cp1250, bool inQuery);

}  // namespace tarabuk
