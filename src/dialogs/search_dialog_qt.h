#pragma once
// "Hľadať diskusiu" / "Hľadať príspevok": the sender, subject and text to
// look for, a date range, and the folder (discussions) or the kind of post
// (posts). Its "OK" runs the search through the window's hook while the
// dialog shows the search's caption and bar, then closes. The dialog lives
// for the whole run; every showing starts from empty inputs.
#include <QDialog>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/progress_panel.h"
#include "util/date.h"
#include "views/search.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tarabuk {

class DateField;
class UserMessages;

class SearchDialog : public QDialog, public ProgressPanel {
  Q_OBJECT
 public:
  static constexpr int kHeight = 220;
  static constexpr int kMinimumWidth = 380;
  // How much narrower than the dialog the text fields, the folder list and
  // the progress bar are.
  static constexpr int kFieldInset = 90;
  static constexpr int kFolderInset = 260;
  static constexpr int kBarInset = 85;

  explicit SearchDialog(QWidget* parent = nullptr);

  // The caption, the subject label and which extra row shows.
  void setTarget(SearchTarget target);
  SearchTarget target() const { return target_; }

  // Every input empty, the date switch off with both dates today, the folder
  // list an empty entry followed by folders, OK disabled.
  void reset(const std::vector<std::string>& folders, Date today);
  void setKind(PostKind kind);
  PostKind kind() const;
  // What the inputs ask for, in Windows-1250.
  SearchQuery query() const;

  // Run by OK, with the dialog showing its progress; the dialog closes
  // after it, also when it throws. A date range whose date does not read is
  // refused before, with a warning, and the dialog stays open.
  std::function<void(SearchDialog&)> runSearch;
  // Where the refusal is shown; the desktop's message boxes when null.
  UserMessages* messages = nullptr;

  // The progress of the search: the caption and the overall bar.
  void repaint(ProgressPart part) override;
  // Times the bar was drawn: when its filled part grows visibly, at most
  // once a frame, and at the last step.
  int barDraws() const { return barDraws_; }
  static constexpr std::chrono::milliseconds kBarFrame{40};
  // The time the bar's frames are counted by; steady time when empty.
  std::function<std::chrono::steady_clock::time_point()> progressClock;

  QLabel* subjectLabel() const { return subjectLabel_; }
  QLineEdit* senderEdit() const { return sender_; }
  QLineEdit* subjectEdit() const { return subject_; }
  QLineEdit* textEdit() const { return text_; }
  QCheckBox* dateSwitch() const { return dateSwitch_; }
  DateField* firstDateEdit() const { return firstDate_; }
  DateField* lastDateEdit() const { return lastDate_; }
  QComboBox* folderList() const { return folderList_; }
  QRadioButton* allKindButton() const { return allKind_; }
  QRadioButton* questionsKindButton() const { return questionsKind_; }
  QRadioButton* repliesKindButton() const { return repliesKind_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  QWidget* fieldRow() const { return fieldRow_; }
  QWidget* folderRow() const { return folderRow_; }
  QWidget* kindRow() const { return kindRow_; }
  QWidget* buttonRow() const { return buttonRow_; }
  QWidget* progressRow() const { return progressRow_; }
  QLabel* progressCaption() const { return progressCaption_; }
  QProgressBar* progressBar() const { return bar_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void place();
  void updateOk();
  bool datesRead();
  void search();
  void showInputs(bool shown);
  int filledWidth() const;

  SearchTarget target_ = SearchTarget::Discussions;
  QWidget* fieldRow_;
  QLabel* senderLabel_;
  QLabel* subjectLabel_;
  QLabel* textLabel_;
  QLineEdit* sender_;
  QLineEdit* subject_;
  QLineEdit* text_;
  QCheckBox* dateSwitch_;
  QLabel* fromLabel_;
  QLabel* toLabel_;
  DateField* firstDate_;
  DateField* lastDate_;
  Date today_ = *Date::fromYmd(2000, 1, 1);
  QWidget* folderRow_;
  QLabel* folderLabel_;
  QComboBox* folderList_;
  QWidget* kindRow_;
  QRadioButton* allKind_;
  QRadioButton* questionsKind_;
  QRadioButton* repliesKind_;
  QWidget* buttonRow_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QWidget* progressRow_;
  QLabel* progressCaption_;
  QProgressBar* bar_;
  int drawnFill_ = -1;
  std::chrono::steady_clock::time_point drawnAt_{};
  int barDraws_ = 0;
};

}  // namespace tarabuk
