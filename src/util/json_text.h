#pragma once
// A JSON string literal of UTF-8 text, quotes included.
#include <string>

namespace tarabuk {

std::string JsonString(const std::string& utf8);

}  // namespace tarabuk
