#include "dialogs/date_field_qt.h"

#include <QAction>
#include <QCalendarWidget>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QStyle>

#include "util/qt_text_qt.h"

namespace tarabuk {

namespace {

// The drop-down arrow of a combo box, as the style draws it.
QIcon dropArrow(const QWidget* widget) {
  QPixmap arrow(QSize(12, 12) * widget->devicePixelRatioF());
  arrow.setDevicePixelRatio(widget->devicePixelRatioF());
  arrow.fill(Qt::transparent);
  QPainter painter(&arrow);
  QStyleOption option;
  option.initFrom(widget);
  option.rect = QRect(0, 0, 12, 12);
  option.state |= QStyle::State_Enabled;
  widget->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, widget);
  return QIcon(arrow);
}

}  // namespace

DateField::DateField(QWidget* parent) : QLineEdit(parent) {
  QAction* drop = addAction(dropArrow(this), QLineEdit::TrailingPosition);
  drop->setObjectName(QStringLiteral("calendarButton"));
  connect(drop, &QAction::triggered, this, &DateField::showCalendar);
}

void DateField::setDate(Date date) {
  lastSet_ = date;
  setText(toQString(ShortDateFormat().format(date)));
}

std::optional<Date> DateField::date() const { return ShortDateFormat().readTyped(fromQString(text())); }

void DateField::showCalendar() {
  if (!isEnabled()) return;
  if (!calendar_) {
    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName(QStringLiteral("calendar"));
    calendar_->setWindowFlags(Qt::Popup);
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setMinimumDate(QDate(1, 1, 1));
    calendar_->setMaximumDate(QDate(9999, 12, 31));
    connect(calendar_, &QCalendarWidget::clicked, this, &DateField::chosen);
    connect(calendar_, &QCalendarWidget::activated, this, &DateField::chosen);
  }
  const Date shown = date().value_or(lastSet_);
  calendar_->setSelectedDate(QDate(shown.year(), shown.month(), shown.day()));
  calendar_->adjustSize();
  calendar_->move(mapToGlobal(QPoint(0, height())));
  calendar_->show();
  calendar_->setFocus();
}

void DateField::chosen(const QDate& date) {
  if (const auto d = Date::fromYmd(date.year(), date.month(), date.day())) setDate(*d);
  calendar_->hide();
  setFocus();
  selectAll();
}

void DateField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
    showCalendar();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace tarabuk
