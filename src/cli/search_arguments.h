#pragma once
// The arguments of "tarabuk-cli search":
//   sorted|unsorted [--from TEXT] [--subject TEXT] [--text TEXT]
//   [--folder NAME] [--kind all|questions|replies] [--dates FIRST LAST]
#include <optional>
#include <string>
#include <vector>

#include "views/search.h"

namespace tarabuk {

struct SearchArguments {
  SearchTarget target = SearchTarget::Posts;
  SearchQuery query;  // texts in Windows-1250
};

// Texts arrive in UTF-8, dates in the short date format. Empty, with the
// reason in error, for a usage error: no table, an unknown option or kind, a
// date that does not read, a folder for posts or a kind for discussions, or
// no sender, subject or text to search for.
std::optional<SearchArguments> ParseSearchArguments(const std::vector<std::string>& args, std::string& error);

}  // namespace tarabuk
