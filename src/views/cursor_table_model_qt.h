#pragma once
// A list bound to a table cursor: the rows are the records the cursor
// selects, in its order, read on demand; the cursor's current record is the
// view's current row, both ways.
#include <QAbstractTableModel>
#include <QString>
#include <QTableView>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarabuk {

class TableCursor;

struct CursorColumn {
  QString title;
  std::string field;
  int width = -1;  // -1: as wide as the field's text needs
  // A column that shows a number made from the field's text instead of the
  // text (the replies of a discussion from its memo), right-aligned. It is
  // made only for the rows that are drawn, once per record until it changes.
  std::function<int(const std::string& text)> count = nullptr;
};

class CursorTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The cursor must outlive the model.
  CursorTableModel(TableCursor& cursor, std::vector<CursorColumn> columns, QObject* parent = nullptr);
  ~CursorTableModel() override;

  TableCursor& cursor() const { return cursor_; }
  const std::vector<CursorColumn>& columns() const { return columns_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // True while the model passes a change of the cursor on to its views: the
  // current index that Qt moves then must not move the cursor.
  bool inCursorChange() const { return changing_ > 0; }

 signals:
  // The cursor's current record is now at this row (-1: none).
  void currentRowMoved(int row);

 private:
  void resolveFields();
  void changed(int change, int position);
  void resetIfStale();
  // The cursor's position of a row as the views know it; -1 for none.
  int cursorPosition(int row) const;

  TableCursor& cursor_;
  std::vector<CursorColumn> columns_;
  std::vector<int> fieldIndexes_;
  // The row count the attached views know; the cursor's set has already
  // changed when it tells of an insertion or removal.
  int rows_ = 0;
  // While the views are told of an insertion or removal the cursor has made
  // already, rows at and after this position are numbered as before it.
  int insertedAt_ = -1;
  int removedAt_ = -1;
  int changing_ = 0;
  int observer_ = 0;
  // The counted columns' numbers by record number and column.
  mutable std::unordered_map<std::uint64_t, int> counts_;
};

// The read-only grid over a cursor model.
class CursorTableView : public QTableView {
  Q_OBJECT
 public:
  explicit CursorTableView(QWidget* parent = nullptr);
  void setCursorModel(CursorTableModel* model);
  CursorTableModel* cursorModel() const { return model_; }
  // Gives every column its starting width: the one its definition names, else
  // the grid default, the field's display width in digits or the title's
  // width, whichever is wider.
  void applyColumnWidths();
  // The column that takes the width the others leave free, never narrower
  // than its starting width; -1 for none.
  void setStretchColumn(int column);
  // A read-only list has no incremental search: it would read row after row
  // of a large set on every letter typed.
  void keyboardSearch(const QString& search) override;

 signals:
  // Focus gained, a key pressed or a mouse button released in the grid.
  void entered();
  void titleClicked(const QString& title);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void fitStretchColumn();
  // The title of the column whose field is the cursor's index shows the
  // order's indicator.
  void showOrderIndicator();
  void followCursor(int row);
  void moveCursor(const QModelIndex& current);
  void setRowHeight();
  CursorTableModel* model_ = nullptr;
  bool following_ = false;
  int stretchColumn_ = -1;
  std::vector<int> startWidths_;
  bool fitting_ = false;
  bool pressedHere_ = false;
};

}  // namespace tarabuk
