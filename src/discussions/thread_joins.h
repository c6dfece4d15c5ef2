#pragma once
// Replies found by the posts they answer. An unattached post whose kept
// In-Reply-To or References hashes name a post that is in a discussion goes
// to that discussion, whatever its subject says and however old the
// discussion is. The nearest named post decides: the one In-Reply-To names,
// then the References from the last back. A named post is in a discussion
// when it is attached and names it (the question of a discussion and every
// reply keep their Message-ID hash in the unsorted table), or when it is an
// unattached post that itself joins one by its headers; it then goes first.
// Posts that join no discussion so are left to the subject rule.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarabuk {

class MoveJournal;
class Table;
class TableCursor;

class ThreadJoins {
public:
  // beforeMove runs before each post is moved (a write hold yields its lock, a
  // splash repaints). Nothing on the cursors changes until a join.
  ThreadJoins(TableCursor& sorted, TableCursor& unsorted, MoveJournal& journal,
              std::function<void()> beforeMove = {});

  // Whether the unsorted table has the fields the joins read: a table an
  // earlier version wrote, not yet given them, sorts by its subjects alone.
  bool available() const { return available_; }

  // Whether the post at row names a post that the unsorted table holds:
  // such a post is a reply, never a new question.
  bool namesKnownPost(std::uint32_t row);

  // The EVCIS of the discussion the post at row goes to by its headers; 0
  // for none.
  std::int64_t discussionOf(std::uint32_t row);

  // Makes the unsorted cursor select every unattached post, in its index
  // order, as the joins below need it.
  void selectUnattached();

  // Appends the unattached posts that their headers join to the current
  // discussion, in the order of the unsorted cursor, each after the
  // unattached posts it joins through.
  int joinIntoCurrent();
  // The same for every discussion but those of later (EVCIS), discussion by
  // discussion. The sorted cursor must select them all.
  int joinAllBut(const std::unordered_set<std::int64_t>& later);
  // Appends to the current discussion the unattached replies that its
  // subject takes (ReplyFilter), in the order of the unsorted cursor, each
  // followed by the posts that now join it through that reply. A reply that
  // its headers join to another discussion is left for that one.
  int joinBySubject();

private:
  struct Found {
    std::int64_t discussion = 0;  // 0: none
    std::uint32_t via = 0;        // the named post that decided
  };
  bool attached(std::uint32_t row) const;
  // The discussion an attached post went into; 0 when it is not known.
  std::int64_t attachedDiscussion(std::uint32_t row);
  // The rows of the posts that row names, nearest first.
  std::vector<std::uint32_t> namedPosts(std::uint32_t row);
  // The unattached posts that name others, in the unsorted cursor's order.
  const std::vector<std::uint32_t>& threaded();
  // Moves row into discussion, after the unattached posts it joins
  // through. The sorted cursor stands on the discussion.
  int moveChain(std::uint32_t row, std::int64_t discussion);
  bool moveOne(std::uint32_t row);
  int joinRows(const std::vector<std::uint32_t>& rows, std::int64_t discussion);
  // Discussion (EVCIS) -> the unattached posts that join it by their
  // headers, in the unsorted cursor's order.
  const std::map<std::int64_t, std::vector<std::uint32_t>>& pending();
  // After row went into the current discussion by its subject.
  int joinFollowers(std::uint32_t row);
  std::optional<std::uint32_t> sortedRowOf(std::int64_t discussion);

  TableCursor& sorted_;
  TableCursor& unsorted_;
  MoveJournal& journal_;
  std::function<void()> beforeMove_;
  bool available_ = false;
  int replyTo_ = -1, id_ = -1, answered_ = -1, discussion_ = -1, od_ = -1, datum_ = -1, vec_ = -1;
  std::unordered_map<std::uint32_t, Found> found_;  // unattached posts already looked at
  std::optional<std::vector<std::uint32_t>> threaded_;
  std::optional<std::map<std::int64_t, std::vector<std::uint32_t>>> pending_;
  // Message-ID hash of a post -> the unattached posts that name it, made
  // when a post first goes in by its subject.
  std::optional<std::unordered_map<std::string, std::vector<std::uint32_t>>> followers_;
  std::unordered_map<std::uint32_t, std::size_t> place_;  // row -> place in threaded()
};

}  // namespace tarabuk
