#include "views/cursor_table_model_qt.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <exception>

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
  if (role != Qt::DisplayRole || !index.isValid() || !cursor_.isOpen()) return {};
  const int column = index.column();
  if (index.row() >= rows_ || column < 0 || column >= columnCount()) return {};
  const int position = cursorPosition(index.row());
  if (position < 0) return {};
  // The cursor gives dates in the short date format and everything as
  // Windows-1250 text.
  return toQString(cursor_.rowText(cursor_.rowAt(position), fieldIndexes_[static_cast<std::size_t>(column)]));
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
  });
}

void CursorTableView::setRowHeight() { verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5); }

void CursorTableView::setCursorModel(CursorTableModel* model) {
  if (model_) disconnect(model_, nullptr, this, nullptr);
  model_ = model;
  setModel(model);
  if (!model) return;
  connect(model, &CursorTableModel::currentRowMoved, this, &CursorTableView::followCursor);
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) { moveCursor(current); });
  applyColumnWidths();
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
  const QFontMetrics cells(font());
  const QFontMetrics titles(horizontalHeader()->font());
  const auto& fields = model_->cursor().fields();
  for (std::size_t i = 0; i < model_->columns().size(); ++i) {
    const CursorColumn& column = model_->columns()[i];
    int width = column.width;
    if (width < 0) {
      int chars = 10;
      for (const auto& f : fields)
        if (QString::fromStdString(f.name).compare(QString::fromStdString(column.field), Qt::CaseInsensitive) == 0)
          chars = f.type == FieldType::Date ? 10 : f.width;
      width = std::max(chars * cells.horizontalAdvance(QLatin1Char('0')) + 4,
                       titles.horizontalAdvance(column.title) + 4);
    }
    setColumnWidth(static_cast<int>(i), width);
  }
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

void CursorTableView::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  emit entered();
}

void CursorTableView::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) setRowHeight();
}

}  // namespace tarabuk
