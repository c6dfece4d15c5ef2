#pragma once
// The reason the system gives for a failed file operation, worded in Slovak
// like every other message of the program; the C library words it in English.
#include <string>
#include <system_error>

namespace tarabuk {

// Windows-1250 text for an errno value. Reasons a user meets at files (no
// access, missing, full disk, read-only medium, ...) are Slovak; a rare one
// keeps the system's wording after its number, so it can still be looked up.
std::string SystemErrorText(int err);

// The same for an error code of the system or generic category; any other
// category keeps its own message.
std::string SystemErrorText(const std::error_code& ec);

}  // namespace tarabuk
