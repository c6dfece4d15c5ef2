#include "dialogs/text_list_qt.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "dialogs/settings_tab_qt.h"
#include "util/qt_text_qt.h"

namespace tarabuk {

TextList::TextList(const QString& caption, const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(name);
  field_ = new QLineEdit(this);
  field_->setObjectName(name + QStringLiteral("Field"));
  list_ = new QListWidget(this);
  list_->setObjectName(name + QStringLiteral("List"));
  add_ = NewButton(QStringLiteral("Pridať"), name + QStringLiteral("Add"), this);
  remove_ = NewButton(QStringLiteral("Odstrániť"), name + QStringLiteral("Remove"), this);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  int row = 0;
  if (!caption.isEmpty()) grid->addWidget(new QLabel(caption, this), row++, 0, 1, 2);
  grid->addWidget(field_, row, 0);
  grid->addWidget(add_, row++, 1);
  grid->addWidget(list_, row++, 0, 1, 2);
  grid->addWidget(remove_, row, 0, 1, 2, Qt::AlignLeft);
  grid->setRowStretch(row - 1, 1);
  grid->setColumnStretch(0, 1);

  connect(add_, &QPushButton::clicked, this, &TextList::addClicked);
  connect(remove_, &QPushButton::clicked, this, &TextList::removeClicked);
  connect(field_, &QLineEdit::textChanged, this, &TextList::changed);
  connect(list_, &QListWidget::itemSelectionChanged, this, &TextList::changed);
  add_->setAutoDefault(false);
  remove_->setAutoDefault(false);
  field_->installEventFilter(this);
}

bool TextList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && add_->isEnabled()) {
      add_->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TextList::setItems(const std::vector<std::string>& items) { FillList(list_, items); }

std::vector<std::string> TextList::items() const {
  std::vector<std::string> out;
  for (int i = 0; i < list_->count(); ++i) out.push_back(fromQString(list_->item(i)->text()));
  return out;
}

std::string TextList::fieldText() const { return fromQString(field_->text()); }

int TextList::selectedRow() const { return SelectedRow(list_); }

}  // namespace tarabuk
