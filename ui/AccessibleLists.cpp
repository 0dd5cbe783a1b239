// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AccessibleLists_p.h"

#include <QAccessible>
#include <QLineEdit>
#include <QWindow>

#include "DropDownPopup_p.h"
#include "LookupListPopup_p.h"
#include "PickListPopup_p.h"

namespace ui {
namespace {

// A null target is ignored, so callers can pass the result of a lookup straight in. The event
// lives on the stack because updateAccessibility() is done with it when it returns.
void Send(QAccessibleInterface* target, QAccessible::Event type) {
  if (!target) return;
  QAccessibleEvent event(target, type);
  QAccessible::updateAccessibility(&event);
}

// The isActive() test comes before the query, since the query itself would build the interface.
AccessibleList* Of(DropDownPopup* list) {
  if (!list || !QAccessible::isActive()) return nullptr;
  return dynamic_cast<AccessibleList*>(QAccessible::queryAccessibleInterface(list));
}

}  // namespace

// --- AccessibleList ---

AccessibleList::AccessibleList(DropDownPopup* list) : QAccessibleWidget(list, QAccessible::List) {}

// The items belong to Qt's registry, so they are deleted by id, not with delete.
AccessibleList::~AccessibleList() {
  for (const auto& [row, known] : items_) QAccessible::deleteAccessibleInterface(known.id);
}

void AccessibleList::Changed(DropDownPopup& list) {
  if (AccessibleList* accessible = Of(&list)) accessible->CheckChanges(list.isVisible());
}

// Passes false instead of asking isVisible(), so the closing branch runs even if the popup still
// counts as visible.
void AccessibleList::Closed(DropDownPopup& list) {
  if (AccessibleList* accessible = Of(&list)) accessible->CheckChanges(false);
}

DropDownPopup* AccessibleList::List() const {
  return static_cast<DropDownPopup*>(widget());
}

int AccessibleList::Entries() const {
  const DropDownPopup* list = List();
  if (!list) return 0;
  if (const auto* lookup = dynamic_cast<const LookupListPopup*>(list)) return lookup->RecordCount();
  // A pick list near its end leaves slots empty: with 10 entries, top row 7 and 5 slots, 3 rows
  // show an entry. The lower bound 0 covers a top row past the end.
  if (const auto* pick = dynamic_cast<const PickListPopup*>(list))
    return std::clamp(pick->Count() - pick->TopRow(), 0, pick->RowSlots());
  return list->RowSlots();
}

int AccessibleList::HighlightedRow() const {
  const DropDownPopup* list = List();
  for (int row = 0; list && row < Entries(); ++row) {
    if (list->IsRowHighlighted(row)) return row;
  }
  return -1;
}

QAccessibleInterface* AccessibleList::Item(int row) const {
  if (!List() || row < 0 || row >= Entries()) return nullptr;
  const auto found = items_.find(row);
  // The id is looked up again each time; if the registry no longer knows it, a new item replaces
  // the entry below.
  if (found != items_.end()) {
    if (QAccessibleInterface* item = QAccessible::accessibleInterface(found->second.id))
      return item;
  }
  auto* item = new AccessibleListItem(List(), row);
  const QAccessible::Id id = QAccessible::registerAccessibleInterface(item);
  // The text is kept beside the id so that CheckChanges() can tell when the row has come to show
  // another entry.
  items_[row] = Known{id, List()->RowEntry(row)};
  return item;
}

void AccessibleList::CheckChanges(bool shown) {
  DropDownPopup* list = List();
  if (!list) return;
  if (!shown) {
    // The list closed: the user is back in the editor, unless the key that closed it also
    // closed the editor (the grid then tells its current cell).
    if (std::exchange(told_, false)) {
      // Queued, so that the key that closed the list is handled first and the checks inside see
      // whether the editor survived it. With the editor as context object, the call is dropped if
      // the editor is destroyed before then.
      QLineEdit* editor = &list->Editor();
      QMetaObject::invokeMethod(
          editor,
          [editor] {
            if (QAccessible::isActive() && editor->isVisible() && editor->hasFocus())
              Send(QAccessible::queryAccessibleInterface(editor), QAccessible::Focus);
          },
          Qt::QueuedConnection);
    }
    toldRow_ = -1;
    toldName_.clear();
    return;
  }
  // An item stands for the entry it showed: a row that shows another entry (the list scrolled)
  // gets a new item, so that a highlight that stays on the row while the entries move under it
  // is heard as a new focused object, which a screen reader reads.
  for (auto it = items_.begin(); it != items_.end();) {
    const int row = it->first;
    // A row past the last entry compares as empty text, so an item that had a name is dropped.
    const QString name = row < Entries() ? list->RowEntry(row) : QString();
    if (name == it->second.name) {
      ++it;
      continue;
    }
    QAccessible::deleteAccessibleInterface(it->second.id);
    it = items_.erase(it);
  }
  // Comes after the stale items are gone: if row 2 stays highlighted while its text turns from
  // "Bolt" to "Nut", Item(2) makes a new object and the focus event names that one.
  const int row = HighlightedRow();
  const QString name = row >= 0 ? list->RowEntry(row) : QString();
  if (row >= 0 && (!told_ || row != toldRow_ || name != toldName_)) {
    Send(Item(row), QAccessible::Focus);
    told_ = true;
  }
  // Stored even when nothing is highlighted (-1), so a highlight that leaves a row and comes back
  // to it is told again.
  toldRow_ = row;
  toldName_ = name;
}

QAccessibleInterface* AccessibleList::parent() const {
  if (DropDownPopup* list = List()) return QAccessible::queryAccessibleInterface(&list->Editor());
  return QAccessibleWidget::parent();
}

int AccessibleList::childCount() const {
  return Entries();
}

QAccessibleInterface* AccessibleList::child(int index) const {
  return Item(index);
}

// Searches only the items already made and creates none; an item whose row no longer shows an
// entry gives -1.
int AccessibleList::indexOfChild(const QAccessibleInterface* child) const {
  for (const auto& [row, known] : items_) {
    if (QAccessible::accessibleInterface(known.id) == child) return row < Entries() ? row : -1;
  }
  return -1;
}

QAccessibleInterface* AccessibleList::childAt(int x, int y) const {
  for (int row = 0; row < Entries(); ++row) {
    QAccessibleInterface* item = Item(row);
    if (item && item->rect().contains(x, y)) return item;
  }
  return nullptr;
}

// With no highlight the row is -1, which Item() turns into nullptr.
QAccessibleInterface* AccessibleList::focusChild() const {
  return Item(HighlightedRow());
}

// --- AccessibleListItem ---

AccessibleListItem::AccessibleListItem(DropDownPopup* list, int row) : list_(list), row_(row) {}

// Also false once the popup is destroyed, as list_ is then null; text(), state() and rect() rely
// on this before they use list_.
bool AccessibleListItem::isValid() const {
  const AccessibleList* accessible = Of(list_);
  return accessible && row_ < accessible->Entries();
}

QWindow* AccessibleListItem::window() const {
  return list_ ? list_->windowHandle() : nullptr;
}

QAccessibleInterface* AccessibleListItem::parent() const {
  return Of(list_);
}

QString AccessibleListItem::text(QAccessible::Text type) const {
  if (!isValid() || (type != QAccessible::Name && type != QAccessible::Value)) return {};
  return list_->RowEntry(row_);
}

QAccessible::State AccessibleListItem::state() const {
  QAccessible::State state;
  if (!isValid()) {
    state.invalid = true;
    return state;
  }
  state.selectable = true;
  state.focusable = true;
  if (list_->IsRowHighlighted(row_)) {
    state.selected = true;
    state.focused = true;
  }
  return state;
}

QRect AccessibleListItem::rect() const {
  if (!isValid()) return {};
  const int height = list_->RowHeight();
  // Rows are stacked below the frame: with a height of 20, row 2 starts 40 pixels under it. Only
  // the corner is mapped to the screen, as the size stays the same.
  const QRect local(DropDownPopup::kFrame, DropDownPopup::kFrame + row_ * height,
                    list_->width() - 2 * DropDownPopup::kFrame, height);
  return QRect(list_->mapToGlobal(local.topLeft()), local.size());
}

}  // namespace ui
