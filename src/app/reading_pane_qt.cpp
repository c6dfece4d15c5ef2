#include "app/reading_pane_qt.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTextCursor>
#include <QToolBar>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "app/pane_style_qt.h"
#include "app/tool_pictures_qt.h"
#include "store/table_cursor.h"
#include "util/clock.h"
#include "util/date.h"
#include "util/qt_text_qt.h"
#include "views/discussion_contents.h"
#include "views/discussion_contents_pane_qt.h"
#include "views/discussion_views.h"
#include "store/post_tables.h"

namespace tarabuk {
namespace {

// CR, LF and CR LF each break the line.
QString paneText(const std::string& cp1250) {
  QString text = toQString(cp1250);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// Ctrl+Home and Ctrl+End go to the start and the end of the text, as in
// every reader; a read-only text box takes neither by itself.
class ReadingPaneKeys : public QObject {
 public:
  explicit ReadingPaneKeys(QPlainTextEdit* text) : QObject(text), text_(text) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != text_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::ControlModifier) return false;
    if (key->key() != Qt::Key_Home && key->key() != Qt::Key_End) return false;
    const bool toStart = key->key() == Qt::Key_Home;
    text_->moveCursor(toStart ? QTextCursor::Start : QTextCursor::End);
    QScrollBar* bar = text_->verticalScrollBar();
    bar->setValue(toStart ? bar->minimum() : bar->maximum());
    return true;
  }

 private:
  QPlainTextEdit* text_;
};

}  // namespace

ReadingPane::ReadingPane(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("readingPane"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  buildHeader();
  layout->addWidget(postHeader_);

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("messageText"));
  memo_->setReadOnly(true);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setFont(MsSansSerif(11));
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // The posts of a long discussion beside its text; the splitter lets the
  // user narrow the list or close it.
  textSplitter_ = new QSplitter(Qt::Horizontal, this);
  textSplitter_->setObjectName(QStringLiteral("textSplitter"));
  textSplitter_->addWidget(memo_);
  contents_ = new DiscussionContentsPane(memo_, textSplitter_);
  textSplitter_->addWidget(contents_);
  textSplitter_->setStretchFactor(0, 1);
  textSplitter_->setStretchFactor(1, 0);
  textSplitter_->setCollapsible(0, false);
  textSplitter_->setSizes({800, 260});
  layout->addWidget(textSplitter_, 1);
  memo_->installEventFilter(new ReadingPaneKeys(memo_));
}

void ReadingPane::buildHeader() {
  postHeader_ = new QFrame(this);
  postHeader_->setObjectName(QStringLiteral("postHeader"));
  postHeader_->setFixedHeight(64);
  auto* grid = new QGridLayout(postHeader_);
  grid->setContentsMargins(6, 2, 6, 2);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(1);
  subject_ = new QLabel(postHeader_);
  subject_->setObjectName(QStringLiteral("subjectLine"));
  subject_->setFont(BookmanBold(16));
  subject_->setAlignment(Qt::AlignCenter);
  subject_->setFixedWidth(393);
  subject_->setTextFormat(Qt::PlainText);
  const auto caption = [this](const QString& text) {
    auto* l = new QLabel(text, postHeader_);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
  };
  const auto value = [this](const char* name) {
    auto* l = new QLabel(postHeader_);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
  };
  sender_ = value("senderLine");
  address_ = value("addressLine");
  date_ = value("dateLine");
  ageCaption_ = caption(QStringLiteral("Diskusia je stará:"));
  ageCaption_->setObjectName(QStringLiteral("ageCaption"));
  age_ = value("ageText");
  favourite_ = new QLabel(postHeader_);
  favourite_->setObjectName(QStringLiteral("favouriteMark"));
  favourite_->setPixmap(ToolIcon(ToolPicture::Favourites, 24).pixmap(24, 24));
  favourite_->setToolTip(QStringLiteral("Obľúbená diskusia"));
  auto* replies = new QToolBar(postHeader_);
  replies->setObjectName(QStringLiteral("replyToolBar"));
  replies->setIconSize(QSize(22, 22));
  QAction* toConference = replies->addAction(ToolIcon(ToolPicture::ReplyConference),
                                             QStringLiteral("Odpovedať do konferencie"));
  QAction* toSender = replies->addAction(ToolIcon(ToolPicture::ReplySender), QStringLiteral("Odpovedať odosielateľovi"));
  toConference->setObjectName(QStringLiteral("headerReplyToConference"));
  toSender->setObjectName(QStringLiteral("headerReplyToSender"));
  toConference->setStatusTip(toConference->text());
  toSender->setStatusTip(toSender->text());
  connect(toConference, &QAction::triggered, this, &ReadingPane::replyToConference);
  connect(toSender, &QAction::triggered, this, &ReadingPane::replyToSender);
  // Never folded into the tool bar's overflow button, however narrow the
  // window gets.
  replies->setMinimumSize(replies->sizeHint());

  grid->addWidget(subject_, 0, 0, 2, 1, Qt::AlignVCenter);
  grid->addWidget(caption(QStringLiteral("Odosielateľ:")), 0, 1);
  grid->addWidget(sender_, 0, 2);
  grid->addWidget(caption(QStringLiteral("Vytvorené dňa:")), 0, 3);
  grid->addWidget(date_, 0, 4);
  grid->addWidget(caption(QStringLiteral("e-mail:")), 1, 1);
  grid->addWidget(address_, 1, 2);
  grid->addWidget(ageCaption_, 1, 3);
  grid->addWidget(age_, 1, 4);
  grid->addWidget(favourite_, 0, 5, 2, 1, Qt::AlignCenter);
  grid->addWidget(replies, 0, 6, 2, 1, Qt::AlignVCenter | Qt::AlignRight);
  grid->setColumnStretch(2, 1);
  grid->setColumnStretch(4, 1);
  postHeader_->hide();
}

void ReadingPane::clear() {
  postHeader_->hide();
  memo_->clear();
  shownText_.reset();
  contents_->clear();
  sender_->clear();
  address_->clear();
}

void ReadingPane::showRecord(TableCursor& table, Source source, TableCursor& unsorted, const Clock& clock) {
  // Entering the list again (a click on its row, Ctrl pressed in it) keeps
  // the place the user has read to.
  ShownText shown{source, table.recNo(), table.fieldText(post_field::kText)};
  if (shown != shownText_) {
    memo_->setPlainText(paneText(shown.text));
    // An unsorted post is a post alone: its one entry keeps the pane's place
    // while the user moves between the lists.
    const auto date = table.fieldDate(post_field::kDay);
    std::vector<ContentsEntry> entries =
        DiscussionContents(shown.text, {table.fieldText(post_field::kSender), table.fieldText(post_field::kAddress), date});
    if (source == Source::Discussion) DateReplies(entries, unsorted, table.fieldText(post_field::kSubject), date);
    contents_->setEntries(std::move(entries));
    shownText_ = std::move(shown);
  }
  sender_->setText(toQString(table.fieldText(post_field::kSender)));
  address_->setText(toQString(table.fieldText(post_field::kAddress)));
  refreshHeader(table, source, clock);
}

void ReadingPane::refreshHeader(TableCursor& table, Source source, const Clock& clock) {
  const bool discussion = source == Source::Discussion;
  ageCaption_->setText(discussion ? QStringLiteral("Diskusia je stará:") : QStringLiteral("Príspevok je starý:"));
  const auto date = table.fieldDate(post_field::kDay);
  date_->setText(date ? toQString(ShortDateFormat().format(*date)) : QString());
  subject_->setText(toQString(table.fieldText(post_field::kSubject)));
  favourite_->setVisible(discussion && table.fieldBool(post_field::kFavourite));
  age_->setText(toQString(AgeText(DaysSince(date, clock))));
  postHeader_->show();
}

void ReadingPane::showText(bool shown) {
  textSplitter_->setVisible(shown);
  if (!shown) postHeader_->hide();
}

}  // namespace tarabuk
