#include "dialogs/reply_pages_qt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/text_list_qt.h"

namespace tarabuk {

namespace {

// After an add or a remove: the field emptied when it was an add, the list
// shown again without a selection, the buttons refreshed.
template <typename Change>
void Edit(SettingsTab* page, TextList* list, const std::vector<std::string>& items, Change change,
          bool emptyField) {
  change();
  list->setItems(items);
  if (emptyField) list->field()->clear();
  emit page->changed();
}

}  // namespace

ReplyEditingPage::ReplyEditingPage(SettingsContext& context, QWidget* parent) : SettingsTab(context, parent) {
  setObjectName(QStringLiteral("replyEditingPage"));
  cutAfter_ = new TextList(QStringLiteral("Odstrániť všetko, čo sa nachádza za:"), QStringLiteral("cutAfter"), this);
  dropLine_ = new TextList(QStringLiteral("Odstrániť riadok, ak začína:"), QStringLiteral("dropLine"), this);
  auto* row = new QHBoxLayout(this);
  row->addWidget(cutAfter_);
  row->addWidget(dropLine_);

  for (TextList* list : {cutAfter_, dropLine_}) connect(list, &TextList::changed, this, &SettingsTab::changed);
  connect(cutAfter_, &TextList::addClicked, this, [this] {
    Edit(this, cutAfter_, model().cutAfterMarkers, [this] { editor().addCutAfterMarker(cutAfter_->fieldText()); }, true);
  });
  connect(cutAfter_, &TextList::removeClicked, this, [this] {
    const int row = cutAfter_->selectedRow();
    Edit(this, cutAfter_, model().cutAfterMarkers,
         [&] { if (row >= 0) editor().removeCutAfterMarker(static_cast<std::size_t>(row)); }, false);
  });
  connect(dropLine_, &TextList::addClicked, this, [this] {
    Edit(this, dropLine_, model().dropLineMarkers, [this] { editor().addDropLineMarker(dropLine_->fieldText()); }, true);
  });
  connect(dropLine_, &TextList::removeClicked, this, [this] {
    const int row = dropLine_->selectedRow();
    Edit(this, dropLine_, model().dropLineMarkers,
         [&] { if (row >= 0) editor().removeDropLineMarker(static_cast<std::size_t>(row)); }, false);
  });
}

void ReplyEditingPage::fill() {
  cutAfter_->setItems(model().cutAfterMarkers);
  dropLine_->setItems(model().dropLineMarkers);
}

void ReplyEditingPage::collect(SettingsSelection& s) const {
  s.cutAfterField = cutAfter_->fieldText();
  s.dropLineField = dropLine_->fieldText();
  s.cutAfterMarker = cutAfter_->selectedRow();
  s.dropLineMarker = dropLine_->selectedRow();
}

void ReplyEditingPage::showButtons(const SettingsButtons& b) {
  cutAfter_->addButton()->setEnabled(b.addCutAfterMarker);
  cutAfter_->removeButton()->setEnabled(b.removeCutAfterMarker);
  dropLine_->addButton()->setEnabled(b.addDropLineMarker);
  dropLine_->removeButton()->setEnabled(b.removeDropLineMarker);
}

ReplyPrefixesPage::ReplyPrefixesPage(SettingsContext& context, QWidget* parent) : SettingsTab(context, parent) {
  setObjectName(QStringLiteral("replyPrefixesPage"));
  prefixes_ = new TextList(QString(), QStringLiteral("replyPrefix"), this);
  auto* column = new QVBoxLayout(this);
  column->addWidget(NewText(QStringLiteral("Všetky nadpisy e-mailov začínajúce týmito značkami budú detekované ako "
                                           "odpovede a budú priradené k otázkam."),
                            this));
  column->addWidget(prefixes_, 1);

  connect(prefixes_, &TextList::changed, this, &SettingsTab::changed);
  connect(prefixes_, &TextList::addClicked, this, [this] {
    Edit(this, prefixes_, model().replyPrefixes, [this] { editor().addReplyPrefix(prefixes_->fieldText()); }, true);
  });
  connect(prefixes_, &TextList::removeClicked, this, [this] {
    const int row = prefixes_->selectedRow();
    Edit(this, prefixes_, model().replyPrefixes,
         [&] { if (row >= 0) editor().removeReplyPrefix(static_cast<std::size_t>(row)); }, false);
  });
}

void ReplyPrefixesPage::fill() { prefixes_->setItems(model().replyPrefixes); }

void ReplyPrefixesPage::collect(SettingsSelection& s) const {
  s.replyPrefixField = prefixes_->fieldText();
  s.replyPrefix = prefixes_->selectedRow();
}

void ReplyPrefixesPage::showButtons(const SettingsButtons& b) {
  prefixes_->addButton()->setEnabled(b.addReplyPrefix);
  prefixes_->removeButton()->setEnabled(b.removeReplyPrefix);
}

}  // namespace tarabuk
