#pragma once
// An error of the table engine: invalid filter text, unreadable or damaged
// file, refused write. The text is Windows-1250, ready for an error box.
#include <stdexcept>
#include <string>

#include "util/path_text.h"

namespace tarabuk {

class StoreError : public std::runtime_error {
public:
  explicit StoreError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tarabuk
