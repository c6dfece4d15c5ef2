#pragma once
// The settings dialog "Nastavenia": seven pages over the settings model.
// Showing it reloads the model from the settings file; closing it in any way
// ("Zavrieť", Esc, the close box) saves the model. There is no cancel.
// Discussions of folders removed in it move when it saves.
#include <QDialog>
#include <memory>

#include "dialogs/settings_editing.h"
#include "dialogs/settings_tab_qt.h"

class QPushButton;
class QTabWidget;

namespace tarabuk {

class ConferencePage;
class DiscussionsPage;
class ImportPage;
class OutlookPage;
class TableCursor;
class ReplyEditingPage;
class ReplyPrefixesPage;
class UpdatePage;

class SettingsDialog : public QDialog {
  Q_OBJECT
 public:
  SettingsDialog(SettingsModel& model, OutlookWork& outlook, RegistryFile& registry, UserMessages& messages,
                 QWidget* parent = nullptr);
  ~SettingsDialog() override;

  // The sorted table, whose discussions follow a removed folder to the
  // folder that takes its place; without it they stay where they are.
  void setDiscussionTable(TableCursor& sorted);

  QTabWidget* pages() const { return pages_; }
  QPushButton* closeButton() const { return close_; }
  OutlookPage* outlookPage() const { return outlook_; }
  DiscussionsPage* discussionsPage() const { return discussions_; }

  // The reload: the model from the file, every page shown again, the tabs
  // shown and the current one as the model says.
  void reload();
  // The enabled states of every button, from what the controls hold.
  void refreshButtons();

  // Closing in any way ends here: the save, then the close.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void showModel();
  void focusFirstControl();

  std::unique_ptr<FolderDiscussions> folders_;
  SettingsEditor editor_;
  SettingsContext context_;
  QTabWidget* pages_;
  QPushButton* close_;
  ImportPage* import_;
  ReplyEditingPage* replyEditing_;
  ReplyPrefixesPage* replyPrefixes_;
  DiscussionsPage* discussions_;
  UpdatePage* update_;
  ConferencePage* conference_;
  OutlookPage* outlook_;
  std::vector<SettingsTab*> all_;
};

}  // namespace tarabuk
