#pragma once
// The readable text of a message as the Outlook Express store holds it:
// header lines first, lines ending in CR LF.
#include <string>
#include <string_view>

namespace tarabuk {

// A message whose header declares parts or a transfer encoding gives the
// text after its header (empty lines at the start left out), decoded as the
// header says; any other message is cut as CleanMessageText does and then
// decoded. In both cases ExtractBody does the decoding, with the character
// set the header declares. The cut at "X-Orcpt" and "X-PMFLAGS" keeps its
// place when one of them stands below the header's first empty line: what is
// there then is not this header's body.
std::string ExtractStoredMessageBody(std::string_view message);

}  // namespace tarabuk
