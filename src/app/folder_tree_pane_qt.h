#pragma once
// FolderTreePane, the left column of the main window: the discussion-folder
// tree with its keys and clicks, and the banner of favourites mode above it.
#include <QWidget>
#include <optional>
#include <string>

class QFrame;
class QTreeWidget;

namespace tarabuk {

class FolderTree;

class FolderTreePane : public QWidget {
  Q_OBJECT
 public:
  explicit FolderTreePane(QWidget* parent = nullptr);

  // The nodes of shown, the first one selected and unfolded.
  void load(const FolderTree& shown);
  // The text of the selected node; none while no node is selected (after a
  // search of the discussions).
  std::optional<std::string> selectedNodeText() const;
  // Selects the first node with this text, without telling anyone; false
  // when there is none.
  bool selectNode(const QString& text);
  void clearSelection();
  void showFavouritesBanner(bool shown);

  QTreeWidget* tree() const { return tree_; }
  QFrame* favouritesBanner() const { return banner_; }

 signals:
  // A click on a node, or a key released in the tree after it went down there.
  void nodeChosen();
  // The banner's button that ends favourites mode.
  void favouritesOffClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchTreeClicks();

  QFrame* banner_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  // A key went down in the tree: only its release there chooses a node. The
  // release of a key that closed a dialog lands in the tree too.
  bool treeKeyDown_ = false;
};

}  // namespace tarabuk
