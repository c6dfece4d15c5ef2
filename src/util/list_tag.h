#pragma once
// List servers put the list's tag in front of every subject ("[linux-sk]
// Tlač", and after a reply marker "Re: [linux-sk] Tlač"). Without it a reply
// reads as the question's subject after its marker.
#include <string>
#include <string_view>
#include <vector>

namespace tarabuk {

// Drops the first tag in square brackets (a word without blanks, such as
// "[linux-sk]") that stands at the front of the subject or after its reply
// markers ("RE:" and the given prefixes, letter case ignored), with the
// blanks after it. A subject without such a tag comes back unchanged.
std::string WithoutListTag(std::string_view subject, const std::vector<std::string>& replyPrefixes);

}  // namespace tarabuk

namespace tarabuk {

// The subject as every import stores it: the list's tag dropped, then a
// leading reply marker made "RE: " (ReVec).
std::string ImportedSubject(std::string_view subject, const std::vector<std::string>& replyPrefixes);

}  // namespace tarabuk
