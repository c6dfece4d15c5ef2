#include "dialogs/search_dialog_qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <algorithm>

#include "dialogs/date_field_qt.h"
#include "platform/message_boxes_qt.h"
#include "util/qt_text_qt.h"

namespace tarabuk {
namespace {

constexpr int kLeft = 10;
constexpr int kFieldLeft = 80;
constexpr int kRowHeight = 22;
constexpr int kDateWidth = 110;

DateField* dateField(QWidget* parent, const char* name) {
  auto* field = new DateField(parent);
  field->setObjectName(QString::fromLatin1(name));
  return field;
}

Date todayOf(const QDate& d) { return *Date::fromYmd(d.year(), d.month(), d.day()); }

}  // namespace

SearchDialog::SearchDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("searchDialog"));
  setMinimumSize(kMinimumWidth, kHeight);
  setMaximumHeight(kHeight);
  resize(420, kHeight);

  fieldRow_ = new QWidget(this);
  fieldRow_->setObjectName(QStringLiteral("fieldRow"));
  senderLabel_ = new QLabel(QStringLiteral("Od:"), fieldRow_);
  subjectLabel_ = new QLabel(QStringLiteral("Diskusia:"), fieldRow_);
  subjectLabel_->setObjectName(QStringLiteral("subjectLabel"));
  textLabel_ = new QLabel(QStringLiteral("Text:"), fieldRow_);
  sender_ = new QLineEdit(fieldRow_);
  sender_->setObjectName(QStringLiteral("senderEdit"));
  subject_ = new QLineEdit(fieldRow_);
  subject_->setObjectName(QStringLiteral("subjectEdit"));
  text_ = new QLineEdit(fieldRow_);
  text_->setObjectName(QStringLiteral("textEdit"));
  senderLabel_->setBuddy(sender_);
  subjectLabel_->setBuddy(subject_);
  textLabel_->setBuddy(text_);
  dateSwitch_ = new QCheckBox(QStringLiteral("Dátum:"), fieldRow_);
  dateSwitch_->setObjectName(QStringLiteral("dateSwitch"));
  fromLabel_ = new QLabel(QStringLiteral("od"), fieldRow_);
  toLabel_ = new QLabel(QStringLiteral("do"), fieldRow_);
  firstDate_ = dateField(fieldRow_, "firstDateEdit");
  lastDate_ = dateField(fieldRow_, "lastDateEdit");

  folderRow_ = new QWidget(this);
  folderRow_->setObjectName(QStringLiteral("folderRow"));
  folderLabel_ = new QLabel(QStringLiteral("Hľadať v priečinku:"), folderRow_);
  folderList_ = new QComboBox(folderRow_);
  folderList_->setObjectName(QStringLiteral("folderList"));
  folderList_->setEditable(false);
  folderList_->setMaxVisibleItems(16);
  folderLabel_->setBuddy(folderList_);

  kindRow_ = new QWidget(this);
  kindRow_->setObjectName(QStringLiteral("kindRow"));
  allKind_ = new QRadioButton(QStringLiteral("Prehľadať všetky príspevky"), kindRow_);
  allKind_->setObjectName(QStringLiteral("allKindButton"));
  questionsKind_ = new QRadioButton(QStringLiteral("Prehľadať otázky"), kindRow_);
  questionsKind_->setObjectName(QStringLiteral("questionsKindButton"));
  repliesKind_ = new QRadioButton(QStringLiteral("Prehľadať odpovede"), kindRow_);
  repliesKind_->setObjectName(QStringLiteral("repliesKindButton"));
  questionsKind_->setChecked(true);

  buttonRow_ = new QWidget(this);
  buttonRow_->setObjectName(QStringLiteral("buttonRow"));
  ok_ = new QPushButton(QStringLiteral("OK"), buttonRow_);
  ok_->setObjectName(QStringLiteral("okButton"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Zrušiť"), buttonRow_);
  cancel_->setObjectName(QStringLiteral("cancelButton"));

  progressRow_ = new QWidget(this);
  progressRow_->setObjectName(QStringLiteral("progressRow"));
  progressCaption_ = new QLabel(progressRow_);
  progressCaption_->setObjectName(QStringLiteral("progressCaption"));
  progressCaption_->setAlignment(Qt::AlignCenter);
  bar_ = new QProgressBar(progressRow_);
  bar_->setObjectName(QStringLiteral("progressBar"));
  bar_->setTextVisible(false);
  progressRow_->hide();

  connect(sender_, &QLineEdit::textChanged, this, [this] { updateOk(); });
  connect(subject_, &QLineEdit::textChanged, this, [this] { updateOk(); });
  connect(text_, &QLineEdit::textChanged, this, [this] { updateOk(); });
  connect(dateSwitch_, &QCheckBox::toggled, this, [this](bool on) {
    firstDate_->setEnabled(on);
    lastDate_->setEnabled(on);
  });
  connect(ok_, &QPushButton::clicked, this, [this] { search(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  setTarget(SearchTarget::Discussions);
  reset({}, todayOf(QDate::currentDate()));
  place();
}

void SearchDialog::setTarget(SearchTarget target) {
  target_ = target;
  const bool discussions = target == SearchTarget::Discussions;
  setWindowTitle(discussions ? QStringLiteral("Hľadať diskusiu") : QStringLiteral("Hľadať príspevok"));
  subjectLabel_->setText(discussions ? QStringLiteral("Diskusia:") : QStringLiteral("Príspevok:"));
  folderRow_->setVisible(discussions);
  kindRow_->setVisible(!discussions);
}

void SearchDialog::reset(const std::vector<std::string>& folders, Date today) {
  showInputs(true);
  folderList_->clear();
  folderList_->addItem(QString());
  for (const auto& name : folders) folderList_->addItem(toQString(name));
  folderList_->setCurrentIndex(0);
  dateSwitch_->setChecked(false);
  sender_->clear();
  subject_->clear();
  text_->clear();
  today_ = today;
  firstDate_->setDate(today);
  lastDate_->setDate(today);
  firstDate_->setEnabled(false);
  lastDate_->setEnabled(false);
  ok_->setEnabled(false);
  sender_->setFocus();
}

void SearchDialog::setKind(PostKind kind) {
  (kind == PostKind::All ? allKind_ : kind == PostKind::Replies ? repliesKind_ : questionsKind_)->setChecked(true);
}

PostKind SearchDialog::kind() const {
  if (allKind_->isChecked()) return PostKind::All;
  if (repliesKind_->isChecked()) return PostKind::Replies;
  return PostKind::Questions;
}

SearchQuery SearchDialog::query() const {
  SearchQuery q;
  q.sender = fromQString(sender_->text());
  q.subject = fromQString(subject_->text());
  q.text = fromQString(text_->text());
  if (dateSwitch_->isChecked()) {
    q.firstDate = firstDate_->date();
    q.lastDate = lastDate_->date();
  }
  if (target_ == SearchTarget::Discussions)
    q.folder = fromQString(folderList_->currentText());
  else
    q.kind = kind();
  return q;
}

void SearchDialog::updateOk() {
  ok_->setEnabled(!sender_->text().isEmpty() || !subject_->text().isEmpty() || !text_->text().isEmpty());
}

void SearchDialog::showInputs(bool shown) {
  fieldRow_->setVisible(shown);
  buttonRow_->setVisible(shown);
  folderRow_->setVisible(shown && target_ == SearchTarget::Discussions);
  kindRow_->setVisible(shown && target_ == SearchTarget::Posts);
  progressRow_->setVisible(!shown);
}

// A date that does not read as typed is refused, never moved to another
// day; the dialog stays open on it.
bool SearchDialog::datesRead() {
  if (!dateSwitch_->isChecked()) return true;
  for (DateField* field : {firstDate_, lastDate_}) {
    if (field->date()) continue;
    const std::string text = TypedDateRefusal(fromQString(field->text()), today_);
    if (messages)
      messages->warning(text);
    else
      QtUserMessages().warning(text);
    field->setFocus();
    field->selectAll();
    return false;
  }
  return true;
}

void SearchDialog::search() {
  if (!ok_->isEnabled() || !datesRead()) return;
  showInputs(false);
  drawnFill_ = -1;
  barDraws_ = 0;
  struct CloseAfter {
    SearchDialog* dialog;
    ~CloseAfter() {
      dialog->showInputs(true);
      dialog->accept();
    }
  } closeAfter{this};
  if (runSearch) runSearch(*this);
}

// Pixels of the bar's groove that the position fills.
int SearchDialog::filledWidth() const {
  if (overall.maximum <= 0) return 0;
  const long long width = bar_->width();
  return static_cast<int>(width * std::clamp(overall.position, 0, overall.maximum) / overall.maximum);
}

void SearchDialog::repaint(ProgressPart part) {
  if (part == ProgressPart::OverallBar) {
    // A search steps the bar once per record. A step is drawn only when the
    // filled part grows and the last draw is a frame's time old, or when it
    // is the last step: a draw waits for the display, and a few hundred of
    // them cost a real X server more than the scan they show.
    const int fill = filledWidth();
    if (fill == drawnFill_) return;
    const auto now = progressClock ? progressClock() : std::chrono::steady_clock::now();
    if (overall.position < overall.maximum && now - drawnAt_ < kBarFrame) return;
    drawnFill_ = fill;
    drawnAt_ = now;
    bar_->setValue(std::clamp(overall.position, 0, std::max(overall.maximum, 0)));
    bar_->repaint();
    ++barDraws_;
    return;
  }
  progressCaption_->setText(toQString(caption));
  bar_->setRange(0, std::max(overall.maximum, 0));
  bar_->setValue(std::clamp(overall.position, 0, std::max(overall.maximum, 0)));
  drawnFill_ = filledWidth();
  QWidget::repaint();
  drawnAt_ = progressClock ? progressClock() : std::chrono::steady_clock::now();
}

void SearchDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  place();
}

void SearchDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  place();
}

void SearchDialog::place() {
  const int w = width();
  const int fieldWidth = std::max(0, w - kFieldInset);
  fieldRow_->setGeometry(0, 0, w, 122);
  senderLabel_->setGeometry(kLeft, 10, kFieldLeft - kLeft, kRowHeight);
  sender_->setGeometry(kFieldLeft, 10, fieldWidth, kRowHeight);
  subjectLabel_->setGeometry(kLeft, 38, kFieldLeft - kLeft, kRowHeight);
  subject_->setGeometry(kFieldLeft, 38, fieldWidth, kRowHeight);
  textLabel_->setGeometry(kLeft, 66, kFieldLeft - kLeft, kRowHeight);
  text_->setGeometry(kFieldLeft, 66, fieldWidth, kRowHeight);
  dateSwitch_->setGeometry(kLeft, 94, kFieldLeft - kLeft, kRowHeight);
  fromLabel_->setGeometry(kFieldLeft, 94, 20, kRowHeight);
  firstDate_->setGeometry(kFieldLeft + 20, 94, kDateWidth, kRowHeight);
  toLabel_->setGeometry(kFieldLeft + 30 + kDateWidth, 94, 20, kRowHeight);
  lastDate_->setGeometry(kFieldLeft + 50 + kDateWidth, 94, kDateWidth, kRowHeight);

  folderRow_->setGeometry(0, 122, w, 50);
  folderLabel_->setGeometry(kLeft, 6, 125, kRowHeight);
  folderList_->setGeometry(kLeft + 125, 6, std::max(0, w - kFolderInset), kRowHeight);

  kindRow_->setGeometry(0, 122, w, 50);
  allKind_->setGeometry(kLeft, 2, w - 2 * kLeft, 20);
  questionsKind_->setGeometry(kLeft, 24, 150, 20);
  repliesKind_->setGeometry(kLeft + 160, 24, std::max(0, w - kLeft - 170), 20);

  buttonRow_->setGeometry(0, 176, w, 40);
  ok_->setGeometry(w / 2 - 85, 4, 75, 25);
  cancel_->setGeometry(w / 2 + 10, 4, 75, 25);

  progressRow_->setGeometry(0, 0, w, height());
  progressCaption_->setGeometry(0, 60, w, 24);
  const int barWidth = std::max(0, w - kBarInset);
  bar_->setGeometry((w - barWidth) / 2, 100, barWidth, 18);
}

}  // namespace tarabuk
