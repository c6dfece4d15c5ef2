#pragma once
// The readable text of an HTML mail body: tags dropped, entities decoded,
// paragraphs, line breaks, list items and table rows kept as line breaks,
// other runs of white space read as one blank (kept inside <pre>). Script,
// style and head contents are left out.
#include <string>
#include <string_view>

namespace tarabuk {

// UTF-8 in, UTF-8 out; lines end in LF.
std::string HtmlToText(std::string_view html);

}  // namespace tarabuk
