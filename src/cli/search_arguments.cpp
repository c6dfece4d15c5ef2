#include "cli/search_arguments.h"

#include "util/cp1250.h"
#include "util/date.h"

namespace tarabuk {

std::optional<SearchArguments> ParseSearchArguments(const std::vector<std::string>& args, std::string& error) {
  SearchArguments out;
  if (args.empty() || (args[0] != "sorted" && args[0] != "unsorted")) {
    error = "search needs sorted or unsorted";
    return std::nullopt;
  }
  out.target = args[0] == "sorted" ? SearchTarget::Discussions : SearchTarget::Posts;
  bool kindGiven = false;
  SearchQuery& q = out.query;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    const std::size_t values = option == "--dates" ? 2 : 1;
    if (i + values >= args.size()) {
      error = option + " needs " + (values == 2 ? "two values" : "a value");
      return std::nullopt;
    }
    const std::string& value = args[i + 1];
    if (option == "--from") {
      q.sender = utf8ToCp1250(value);
    } else if (option == "--subject") {
      q.subject = utf8ToCp1250(value);
    } else if (option == "--text") {
      q.text = utf8ToCp1250(value);
    } else if (option == "--folder") {
      q.folder = utf8ToCp1250(value);
    } else if (option == "--kind") {
      kindGiven = true;
      if (value == "all")
        q.kind = PostKind::All;
      else if (value == "questions")
        q.kind = PostKind::Questions;
      else if (value == "replies")
        q.kind = PostKind::Replies;
      else {
        error = "--kind is all, questions or replies, not " + value;
        return std::nullopt;
      }
    } else if (option == "--dates") {
      q.firstDate = ShortDateFormat().parse(value);
      q.lastDate = ShortDateFormat().parse(args[i + 2]);
      if (!q.firstDate || !q.lastDate) {
        error = "--dates needs two dates in the format " + ShortDateFormat().pattern();
        return std::nullopt;
      }
    } else {
      error = "unknown search option " + option;
      return std::nullopt;
    }
    i += values;
  }
  if (out.target == SearchTarget::Posts && !q.folder.empty()) {
    error = "--folder is for searching sorted";
    return std::nullopt;
  }
  if (out.target == SearchTarget::Discussions && kindGiven) {
    error = "--kind is for searching unsorted";
    return std::nullopt;
  }
  if (!q.hasTextCondition()) {
    error = "search needs --from, --subject or --text";
    return std::nullopt;
  }
  return out;
}

}  // namespace tarabuk
