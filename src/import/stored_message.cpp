#include "import/stored_message.h"

#include "import/message_decoding.h"
#include "import/mime_header.h"
#include "import/outlook_import.h"

namespace tarabuk {

std::string ExtractStoredMessageBody(std::string_view message) {
  const HeaderBlock header = ReadHeaderBlock(message);
  const std::string_view body = message.substr(header.bodyStart);
  const bool markInBody = body.find("X-Orcpt") != std::string_view::npos ||
                          body.find("X-PMFLAGS") != std::string_view::npos;
  if (markInBody) return ExtractBody(CleanMessageText(std::string(message)));

  const BodyDeclaration& declared = header.declaration;
  if (!declared.multipart && !declared.encoded())
    return ExtractBody(CleanMessageText(std::string(message)), declared);
  std::string_view text = body;
  while (text.starts_with("\r\n")) text.remove_prefix(2);
  return ExtractBody(text, declared);
}

}  // namespace tarabuk
