#pragma once
// A date field: the date typed in the user's short date format, or chosen
// from a drop-down calendar (the arrow, Alt+Down or F4). The text is the
// user's own until it is read: no section rolls or corrects what is typed,
// so a text that is no date stays as typed for the caller to refuse.
#include <QLineEdit>
#include <optional>

#include "util/date.h"

class QCalendarWidget;

namespace tarabuk {

class DateField : public QLineEdit {
  Q_OBJECT
 public:
  explicit DateField(QWidget* parent = nullptr);

  // The text becomes the date in the short date format.
  void setDate(Date date);
  // The typed text read as a date; empty when it is none.
  std::optional<Date> date() const;

  // Drops the calendar down on the typed date, else on the last one set.
  void showCalendar();
  // The drop-down calendar; made at its first showing.
  QCalendarWidget* calendar() const { return calendar_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void chosen(const QDate& date);

  Date lastSet_ = *Date::fromYmd(2000, 1, 1);
  QCalendarWidget* calendar_ = nullptr;
};

}  // namespace tarabuk
