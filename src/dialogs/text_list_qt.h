#pragma once
// A list of texts the user adds to and removes from: an optional caption,
// a field with its button "Pridať" beside it, the list, and the button
// "Odstrániť" under it. Used by the settings pages and the rule editor; what
// adding means is the owner's business (the signals).
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarabuk {

class TextList : public QWidget {
  Q_OBJECT
 public:
  // name prefixes the object names of the parts: name + "Field", "Add",
  // "List", "Remove".
  TextList(const QString& caption, const QString& name, QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  QListWidget* list() const { return list_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* removeButton() const { return remove_; }

  void setItems(const std::vector<std::string>& items);
  std::vector<std::string> items() const;
  // The field's text, Windows-1250.
  std::string fieldText() const;
  // -1 when no entry is selected.
  int selectedRow() const;

 signals:
  void addClicked();
  void removeClicked();
  // The field's text or the list's selection changed.
  void changed();

 protected:
  // Enter in the field, while "Pridať" is enabled, adds what was typed
  // instead of reaching the dialog's default button, which would close the
  // dialog and drop the text unseen.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* field_;
  QListWidget* list_;
  QPushButton* add_;
  QPushButton* remove_;
};

}  // namespace tarabuk
