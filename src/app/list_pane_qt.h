#pragma once
// ListPane, what the two lists of the main window share: the list under its
// header, the count of its rows, and its context menu while it has rows.
#include <QSplitter>
#include <QWidget>

class QLabel;
class QMenu;
class QVBoxLayout;

namespace tarabuk {

class CursorTableModel;
class CursorTableView;

class ListPane : public QWidget {
  Q_OBJECT
 public:
  // The height of the header row above each list.
  static constexpr int kHeaderHeight = 32;

  CursorTableView* list() const { return list_; }
  QLabel* count() const { return count_; }
  // The context menu attached to the list now; null while the list is empty.
  QMenu* attachedMenu() const { return menuAttached_ ? menu_ : nullptr; }
  QMenu* contextMenu() const { return menu_; }

  // The menu the list shows while it has rows; its keys belong to the list
  // only while it does.
  void setContextMenu(QMenu* menu);
  // The list on its model, in the model's column widths, the subjects taking
  // the width the other columns leave.
  void setModel(CursorTableModel* model);
  // The count beside the list, and its menu attached while it has rows.
  virtual void showCount(int rows);

 signals:
  // The list got the focus or a click, or its menu was asked for.
  void entered();
  void titleClicked(const QString& title);

 protected:
  ListPane(const char* listName, QWidget* parent);
  // The header goes above the list; count is the label that shows the count.
  void setHeader(QWidget* header, QLabel* count);

 private:
  void attachMenu(bool attached);

  QVBoxLayout* layout_ = nullptr;
  CursorTableView* list_ = nullptr;
  QLabel* count_ = nullptr;
  QMenu* menu_ = nullptr;
  bool menuAttached_ = false;
};

// The splitter between the two list panes: its handle runs beside the
// headers too, but draws its grip beside the lists only, where it stood when
// the headers were a row of their own.
class ListSplitter : public QSplitter {
  Q_OBJECT
 public:
  explicit ListSplitter(QWidget* parent = nullptr) : QSplitter(Qt::Horizontal, parent) {}

 protected:
  QSplitterHandle* createHandle() override;
};

}  // namespace tarabuk
