#pragma once
// The two tabs about replies: "Úprava odpovedí" (the cut-after and drop-line
// markers; a tab the dialog never shows, its lists are only loaded and
// saved) and "Detekcia odpovedí" (the reply prefixes).
#include "dialogs/settings_tab_qt.h"

namespace tarabuk {

class TextList;

class ReplyEditingPage : public SettingsTab {
  Q_OBJECT
 public:
  explicit ReplyEditingPage(SettingsContext& context, QWidget* parent = nullptr);
  void collect(SettingsSelection& s) const override;
  void showButtons(const SettingsButtons& b) override;

 protected:
  void fill() override;

 private:
  TextList* cutAfter_;
  TextList* dropLine_;
};

class ReplyPrefixesPage : public SettingsTab {
  Q_OBJECT
 public:
  explicit ReplyPrefixesPage(SettingsContext& context, QWidget* parent = nullptr);
  void collect(SettingsSelection& s) const override;
  void showButtons(const SettingsButtons& b) override;

 protected:
  void fill() override;

 private:
  TextList* prefixes_;
};

}  // namespace tarabuk
