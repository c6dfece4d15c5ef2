#pragma once
// Moving a post from the unsorted table takes two writes, one in each table:
// the copy (a new discussion, or a reply block appended to one), then the
// mark on the post. Before the first, the move is noted in a small file
// beside the tables. A crash between the two leaves the note behind, and the
// next mover finishes that move: when its copy landed the post is marked,
// else it is left for the run to move again. So a crashed run and a rerun
// give the tables that one run gives, each post moved once.
// New discussions can also be noted many at a time, while the tables keep
// their writes in memory (WriteHold::Kept): the note of all of them goes
// out before the tables write the copies, then the marks.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/post_tables.h"

namespace tarabuk {

class File;
class TableCursor;

// The note's file in the tables' folder is MoveJournalPath (post_tables.h).

class MoveJournal {
public:
  // Finishes a move that a crash interrupted, keeping both cursors on their
  // current records where they stay selected.
  MoveJournal(TableCursor& sorted, TableCursor& unsorted);
  // Keeps the note when finish() was not reached: the last move may be half
  // done.
  ~MoveJournal();
  MoveJournal(const MoveJournal&) = delete;
  MoveJournal& operator=(const MoveJournal&) = delete;

  // The current unsorted post is about to become a discussion.
  void noteDiscussion();
  // From here on (until keepNotes(false)) new discussions are noted in
  // memory; writeKeptNotes() writes them as one note, to be called before
  // the tables write what they keep, and forgetKeptNotes() after they wrote
  // or forgot it. Replies cannot be noted so.
  void keepNotes(bool on);
  void writeKeptNotes();
  void forgetKeptNotes() { kept_.clear(); }
  // The current unsorted reply is about to be appended to the current
  // discussion, whose text is textLength bytes long now.
  void noteReply(std::size_t textLength);
  // Every move is whole: the note goes.
  void finish();

private:
  void write(const std::string& entry);
  struct KeptNote {
    std::uint32_t row;
    std::string od;
    std::int32_t day;
    std::string vec;
  };
  bool keeping_ = false;
  std::vector<KeptNote> kept_;
  TableCursor& sorted_;
  TableCursor& unsorted_;
  std::filesystem::path path_;
  std::unique_ptr<File> file_;
};

// The recovery on its own, for the start of the program and of every
// command, so that no list shows a post both unsorted and in a discussion:
// true when a move was finished. The note stays, for the next mover to
// remove: another program's run may be writing it. An unsorted table that
// can only be read is left as its files are, with a notice on its cursor
// naming the post that shows in both tables.
bool FinishInterruptedMove(TableCursor& sorted, TableCursor& unsorted);

}  // namespace tarabuk
