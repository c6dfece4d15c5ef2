#pragma once
// One tab of the settings dialog. A page fills its controls from the settings
// model, changes the model through the editor as the user works, tells the
// dialog when something that the buttons' enabled states depend on changed,
// and shows the states the dialog computed.
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/settings_editing.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace tarabuk {

class OutlookWork;
class RegistryFile;
class UserMessages;

// What the pages work with; the dialog owns it.
struct SettingsContext {
  SettingsEditor& editor;
  UserMessages& messages;
  OutlookWork& outlook;
  RegistryFile& registry;
};

class SettingsTab : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsTab(SettingsContext& context, QWidget* parent = nullptr);

  // Puts the model's values into the controls.
  void showModel();
  // Adds what this page's controls hold and select.
  virtual void collect(SettingsSelection&) const {}
  virtual void showButtons(const SettingsButtons&) {}
  // Ends an edit still open in a control (the number field's normalisation)
  // before the dialog closes.
  virtual void finishEditing() {}

 signals:
  // Something the enabled states depend on changed.
  void changed();
  // The page reloaded the model; every page shows it again.
  void modelReloaded();

 protected:
  virtual void fill() = 0;
  SettingsModel& model() { return context_.editor.model(); }
  SettingsEditor& editor() { return context_.editor; }
  // Runs a handler as the platform's default error handling does: an error
  // ends it and its text is shown.
  void guarded(const std::function<void()>& handler);
  // True while showModel fills the controls, so their change signals do not
  // write back what was just read.
  bool filling() const { return filling_; }

  SettingsContext& context_;

 private:
  bool filling_ = false;
};

// Helpers of the pages.
void FillList(QListWidget* list, const std::vector<std::string>& items);
// The selected row, -1 when no entry is selected.
int SelectedRow(const QListWidget* list);
QPushButton* NewButton(const QString& text, const QString& name, QWidget* parent);
// A word-wrapped text of a page.
QLabel* NewText(const QString& text, QWidget* parent);

}  // namespace tarabuk
