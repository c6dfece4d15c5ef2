#include "views/cursor_table_model_qt.h"

#include "util/cp1250.h"
#include "util/date.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>
#include <exception>
#include <utility>

#include "store/table_cursor.h"
#include "platform/message_boxes_qt.h"
#include "util/qt_text_qt.h"

namespace tarabuk {

CursorTableModel::CursorTableModel(TableCursor& cursor, std::vector<CursorColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), cursor_(cursor), columns_(std::move(columns)) {
  resolveFields();
  rows_ = cursor_.recordCount();
  observer_ = cursor_.addObserver([this](CursorChange change, int position) {
    changed(static_cast<int>(change), position);
  });
}

CursorTableModel::~CursorTableModel() { cursor_.removeObserver(observer_); }

void CursorTableModel::resolveFields() {
  // The open table's fields may sit in another order than the definition's.
  fieldIndexes_.clear();
  for (const auto& column : columns_) fieldIndexes_.push_back(cursor_.fieldIndex(column.field));
}

namespace {

// Counts the model in a cursor change while it lasts.
class Changing {
 public:
  explicit Changing(int& depth) : depth_(depth) { ++depth_; }
  ~Changing() { --depth_; }
  Changing(const Changing&) = delete;
  Changing& operator=(const Changing&) = delete;

 private:
  int& depth_;
};

}  // namespace

void CursorTableModel::changed(int change, int position) {
  const Changing changing(changing_);
  // A changed record may have a new count; record numbers stay, so the
  // others keep theirs.
  if (static_cast<CursorChange>(change) == CursorChange::Reset) {
    counts_.clear();
  } else if (static_cast<CursorChange>(change) == CursorChange::RowChanged && position >= 0 &&
             position < cursor_.recordCount()) {
    const std::uint64_t record = cursor_.rowAt(position);
    for (std::size_t c = 0; c < columns_.size(); ++c) counts_.erase(record * columns_.size() + c);
  }
  switch (static_cast<CursorChange>(change)) {
    case CursorChange::Reset:
      beginResetModel();
      resolveFields();
      rows_ = cursor_.recordCount();
      endResetModel();
      emit currentRowMoved(cursor_.currentPosition());
      break;
    case CursorChange::RowInserted:
      if (position < 0 || position > rows_ || rows_ + 1 != cursor_.recordCount()) break;
      insertedAt_ = position;
      beginInsertRows({}, position, position);
      insertedAt_ = -1;
      ++rows_;
      endInsertRows();
      break;
    case CursorChange::RowRemoved:
      if (position < 0 || position >= rows_ || rows_ - 1 != cursor_.recordCount()) break;
      removedAt_ = position;
      beginRemoveRows({}, position, position);
      removedAt_ = -1;
      --rows_;
      endRemoveRows();
      break;
    case CursorChange::RowChanged:
      if (position < 0 || position >= rows_) break;
      emit dataChanged(index(position, 0), index(position, columnCount() - 1));
      break;
    case CursorChange::Current:
      emit currentRowMoved(position);
      break;
  }
  // A change the views could not be told piece by piece (or one that came
  // while the cursor was silent): they start again from the cursor's set.
  resetIfStale();
}

void CursorTableModel::resetIfStale() {
  if (rows_ == cursor_.recordCount()) return;
  beginResetModel();
  rows_ = cursor_.recordCount();
  endResetModel();
  emit currentRowMoved(cursor_.currentPosition());
}

int CursorTableModel::cursorPosition(int row) const {
  int position = row;
  if (insertedAt_ >= 0 && row >= insertedAt_) {
    position = row + 1;
  } else if (removedAt_ >= 0 && row >= removedAt_) {
    if (row == removedAt_) return -1;  // that record has left the set
    position = row - 1;
  }
  return position < cursor_.recordCount() ? position : -1;
}

int CursorTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int CursorTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant CursorTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !cursor_.isOpen()) return {};
  const int column = index.column();
  if (index.row() >= rows_ || column < 0 || column >= columnCount()) return {};
  const CursorColumn& definition = columns_[static_cast<std::size_t>(column)];
  if (role == Qt::TextAlignmentRole && definition.count)
    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  if (role != Qt::DisplayRole) return {};
  const int position = cursorPosition(index.row());
  if (position < 0) return {};
  const std::uint32_t record = cursor_.rowAt(position);
  const int field = fieldIndexes_[static_cast<std::size_t>(column)];
  if (definition.count) {
    const std::uint64_t key = std::uint64_t(record) * columns_.size() + std::size_t(column);
    auto known = counts_.find(key);
    if (known == counts_.end()) known = counts_.emplace(key, definition.count(cursor_.rowText(record, field))).first;
    return known->second;
  }
  // The cursor gives dates in the short date format and everything as
  // Windows-1250 text.
  return toQString(cursor_.rowText(record, field));
}

QVariant CursorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return columns_[static_cast<std::size_t>(section)].title;
  return {};
}

Qt::ItemFlags CursorTableModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

CursorTableView::CursorTableView(QWidget* parent) : QTableView(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setWordWrap(false);
  setTabKeyNavigation(false);
  setAlternatingRowColors(false);
  setSortingEnabled(false);
  verticalHeader()->hide();
  // One fixed height for every row keeps a large set cheap: the view places
  // rows by arithmetic and asks only for the rows it shows.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(1);
  setRowHeight();
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setSectionsMovable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setStretchLastSection(false);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    if (model_) emit titleClicked(model_->headerData(section, Qt::Horizontal).toString());
    showOrderIndicator();
  });
  // The header turns its indicator round on a click; the order of an index
  // goes one way only.
  connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] { showOrderIndicator(); });
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int width) {
    if (fitting_) return;
    // The user's width of the stretching column is its least width from now on.
    if (section == stretchColumn_ && static_cast<std::size_t>(section) < startWidths_.size())
      startWidths_[static_cast<std::size_t>(section)] = width;
    else
      fitStretchColumn();
  });
}

void CursorTableView::setStretchColumn(int column) {
  stretchColumn_ = column;
  fitStretchColumn();
}

void CursorTableView::fitStretchColumn() {
  if (fitting_ || !model_ || stretchColumn_ < 0 || stretchColumn_ >= model_->columnCount() ||
      static_cast<std::size_t>(stretchColumn_) >= startWidths_.size())
    return;
  fitting_ = true;
  int others = 0;
  for (int c = 0; c < model_->columnCount(); ++c)
    if (c != stretchColumn_) others += columnWidth(c);
  const int free = viewport()->width() - others;
  setColumnWidth(stretchColumn_, std::max(startWidths_[static_cast<std::size_t>(stretchColumn_)], free));
  fitting_ = false;
}

void CursorTableView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  fitStretchColumn();
}

void CursorTableView::showOrderIndicator() {
  QHeaderView* header = horizontalHeader();
  int section = -1;
  if (model_ && model_->cursor().isOpen()) {
    const QString index = QString::fromStdString(model_->cursor().indexName());
    for (int c = 0; c < model_->columnCount(); ++c) {
      const CursorColumn& column = model_->columns()[static_cast<std::size_t>(c)];
      if (!column.count && !index.isEmpty() &&
          index.compare(QString::fromStdString(column.field), Qt::CaseInsensitive) == 0)
        section = c;
    }
  }
  if (header->isSortIndicatorShown() != (section >= 0)) header->setSortIndicatorShown(section >= 0);
  if (section >= 0 && (header->sortIndicatorSection() != section || header->sortIndicatorOrder() != Qt::AscendingOrder))
    header->setSortIndicator(section, Qt::AscendingOrder);
}

bool CursorTableView::viewportEvent(QEvent* event) {
  // A cell too narrow for its text shows the whole text as a tool tip; the
  // others leave the list's own hint.
  if (event->type() == QEvent::ToolTip && model_) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid()) {
      const QString text = index.data().toString();
      const QRect cell = visualRect(index);
      constexpr int kCellMargins = 8;
      if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) + kCellMargins > cell.width()) {
        QToolTip::showText(help->globalPos(), text, viewport(), cell);
        return true;
      }
    }
  }
  return QTableView::viewportEvent(event);
}

void CursorTableView::setRowHeight() { verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5); }

void CursorTableView::setCursorModel(CursorTableModel* model) {
  if (model_) disconnect(model_, nullptr, this, nullptr);
  model_ = model;
  setModel(model);
  if (!model) return;
  connect(model, &CursorTableModel::currentRowMoved, this, &CursorTableView::followCursor);
  connect(model, &QAbstractItemModel::modelReset, this, &CursorTableView::showOrderIndicator);
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) { moveCursor(current); });
  applyColumnWidths();
  showOrderIndicator();
  followCursor(model->cursor().currentPosition());
}

void CursorTableView::moveCursor(const QModelIndex& current) {
  // Qt moves the current index itself while rows come and go; only the
  // user's moves go to the cursor.
  if (following_ || !model_ || model_->inCursorChange() || !current.isValid()) return;
  TableCursor& cursor = model_->cursor();
  if (!cursor.isOpen() || current.row() == cursor.currentPosition()) return;
  try {
    cursor.moveTo(current.row());
  } catch (const std::exception& e) {
    // Moving posts a pending change first, and that may fail; the error is
    // shown as every other, and the list stays on the cursor's record.
    QtUserMessages().error(e.what());
    followCursor(cursor.currentPosition());
  }
}

void CursorTableView::applyColumnWidths() {
  if (!model_) return;
  fitting_ = true;
  const QFontMetrics cells(font());
  const QFontMetrics titles(horizontalHeader()->font());
  const auto& fields = model_->cursor().fields();
  for (std::size_t i = 0; i < model_->columns().size(); ++i) {
    const CursorColumn& column = model_->columns()[i];
    int width = column.width;
    if (width < 0 && column.count) {
      // A count of up to four digits, or the title.
      width = std::max(4 * cells.horizontalAdvance(QLatin1Char('0')), titles.horizontalAdvance(column.title)) + 12;
    } else if (width < 0) {
      int chars = 10;
      bool date = false;
      for (const auto& f : fields)
        if (QString::fromStdString(f.name).compare(QString::fromStdString(column.field), Qt::CaseInsensitive) == 0) {
          date = f.type == FieldType::Date;
          chars = date ? 10 : f.width;
        }
      width = std::max(chars * cells.horizontalAdvance(QLatin1Char('0')) + 4,
                       titles.horizontalAdvance(column.title) + 4);
      // A date as the short format writes it, blanks and dots included
      // ("29. 12. 2026"), with the cell's margins: never cut.
      if (date) {
        const auto widest = Date::fromYmd(2000, 12, 28);
        const QString text = QString::fromStdString(cp1250ToUtf8(ShortDateFormat().format(*widest)));
        width = std::max(width, cells.horizontalAdvance(text) + 12);
      }
    }
    setColumnWidth(static_cast<int>(i), width);
    startWidths_.resize(model_->columns().size());
    startWidths_[i] = width;
  }
  fitting_ = false;
  fitStretchColumn();
}

void CursorTableView::keyboardSearch(const QString&) {}

void CursorTableView::followCursor(int row) {
  if (!model_ || !selectionModel()) return;
  following_ = true;
  if (row >= 0 && row < model_->rowCount()) {
    const int column = std::max(0, currentIndex().column());
    const QModelIndex index = model_->index(row, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
  } else {
    selectionModel()->clear();
  }
  following_ = false;
}

void CursorTableView::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  // Entering the list, not the window coming back to the front or a menu
  // closing over it.
  if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) emit entered();
}

void CursorTableView::keyPressEvent(QKeyEvent* event) {
  QTableView::keyPressEvent(event);
  emit entered();
}

void CursorTableView::mousePressEvent(QMouseEvent* event) {
  pressedHere_ = true;
  QTableView::mousePressEvent(event);
}

void CursorTableView::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  // Only a click in the list: the release of a double click that closed a
  // dialog over it arrives here without its press.
  if (!std::exchange(pressedHere_, false)) return;
  emit entered();
}

void CursorTableView::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) setRowHeight();
}

}  // namespace tarabuk
