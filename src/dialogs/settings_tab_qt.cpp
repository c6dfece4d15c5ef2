#include "dialogs/settings_tab_qt.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <exception>

#include "platform/user_messages.h"
#include "util/qt_text_qt.h"

namespace tarabuk {

SettingsTab::SettingsTab(SettingsContext& context, QWidget* parent) : QWidget(parent), context_(context) {}

void SettingsTab::showModel() {
  filling_ = true;
  fill();
  filling_ = false;
}

void SettingsTab::guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    context_.messages.error(e.what());
  }
}

void FillList(QListWidget* list, const std::vector<std::string>& items) {
  list->clear();
  for (const auto& item : items) list->addItem(toQString(item));
  list->setCurrentRow(-1);
  list->clearSelection();
}

int SelectedRow(const QListWidget* list) {
  const auto selected = list->selectedItems();
  return selected.isEmpty() ? -1 : list->row(selected.first());
}

QPushButton* NewButton(const QString& text, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  return button;
}

QLabel* NewText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace tarabuk
