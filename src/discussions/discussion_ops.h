#pragma once
// The operations on one discussion or one unsorted post.
#include <cstdint>
#include <string>

namespace tarabuk {

class CommandHost;
class MoveJournal;
class SettingsModel;
class TableCursor;
class UserMessages;

// Makes a discussion of the current unsorted post, filed under folder (cut to
// the width of DISKUSIA), and marks the post attached. A post marked
// attached already is left as it is. The move is noted in journal; without
// one, in a journal of its own.
void MakeDiscussion(TableCursor& sorted, TableCursor& unsorted, const std::string& folder,
                    MoveJournal* journal = nullptr);

// Appends the current unsorted reply to the current discussion's text as a
// reply block, then marks the reply attached; the reply leaves a view that
// excludes attached posts, and the next one becomes current. Noted as
// MakeDiscussion notes its move.
void AppendReply(TableCursor& sorted, TableCursor& unsorted, MoveJournal* journal = nullptr);

// Marks an unsorted post attached: "*" in REPLY_TO and no text, and the
// EVCIS of the discussion it went into (when the table has the field and
// discussion is one).
void MarkAttached(TableCursor& unsorted, std::int64_t discussion);

// The current discussion's number, its EVCIS (its record number where
// another tool left that blank).
std::int64_t DiscussionNumber(const TableCursor& sorted);

// The current discussion to another folder (cut to the width of DISKUSIA).
void MoveDiscussion(TableCursor& sorted, const std::string& folder);

// A favourite becomes an ordinary discussion and the other way round.
void ToggleFavourite(TableCursor& sorted);

// "Priradiť nové príspevky": the replies of the current discussion within its
// ten days, whatever its age. Returns how many were attached; with none, the
// information box says so. The host repaints the splash between the steps,
// then shows the questions view and the discussion read again.
int AttachNewPosts(TableCursor& sorted, TableCursor& unsorted, SettingsModel& settings,
                   UserMessages& messages, CommandHost* host = nullptr);

}  // namespace tarabuk
