#pragma once
// ReadingPane, the lower part of the main window: the post header with its
// reply buttons, the text and its "Obsah diskusie", of one record.
#include <QWidget>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QSplitter;

namespace tarabuk {

class Clock;
class DiscussionContentsPane;
class TableCursor;

class ReadingPane : public QWidget {
  Q_OBJECT
 public:
  explicit ReadingPane(QWidget* parent = nullptr);

  // Which list the record comes from: a discussion shows the dates of its
  // replies from the unsorted table and its age as a discussion's.
  enum class Source { Discussion, Unsorted };
  // The current record of table. Showing the same record's same text again
  // keeps the place the user has read to.
  void showRecord(TableCursor& table, Source source, TableCursor& unsorted, const Clock& clock);
  // Nothing shown: no header, no text.
  void clear();
  // The text and its contents hidden while the progress panel covers them.
  void showText(bool shown);

  QWidget* postHeader() const { return postHeader_; }
  QLabel* subjectLine() const { return subject_; }
  QLabel* senderLine() const { return sender_; }
  QLabel* addressLine() const { return address_; }
  QLabel* dateLine() const { return date_; }
  QLabel* ageCaption() const { return ageCaption_; }
  QLabel* ageText() const { return age_; }
  QLabel* favouriteMark() const { return favourite_; }
  QPlainTextEdit* messageText() const { return memo_; }
  // "Obsah diskusie" beside the text, and the splitter between them.
  DiscussionContentsPane* contentsPane() const { return contents_; }
  QSplitter* textSplitter() const { return textSplitter_; }

 signals:
  // The reply buttons of the post header.
  void replyToConference();
  void replyToSender();

 private:
  void buildHeader();
  // The header lines, drawn again whether or not the text is new (the
  // favourite mark and the age change without it).
  void refreshHeader(TableCursor& table, Source source, const Clock& clock);

  QWidget* postHeader_ = nullptr;
  QLabel* subject_ = nullptr;
  QLabel* sender_ = nullptr;
  QLabel* address_ = nullptr;
  QLabel* date_ = nullptr;
  QLabel* ageCaption_ = nullptr;
  QLabel* age_ = nullptr;
  QLabel* favourite_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QSplitter* textSplitter_ = nullptr;
  DiscussionContentsPane* contents_ = nullptr;
  // The record whose text the pane shows, and that text.
  struct ShownText {
    Source source;
    int record;
    std::string text;
    bool operator==(const ShownText&) const = default;
  };
  std::optional<ShownText> shownText_;
};

}  // namespace tarabuk
