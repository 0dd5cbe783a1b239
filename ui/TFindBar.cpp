// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/TFindBar.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QWidget>

#include "LaterReport_p.h"
#include "data/TADOQuery.h"
#include "data/TDataSet.h"
#include "data/TDataSource.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"
#include "ui/TDBGrid.h"

namespace ui {

// The bar's widget: caption, text box and result line in one row. Esc and Enter in the text
// box are the bar's.
class TFindBar::Frame : public QWidget {
 public:
  explicit Frame(TFindBar& bar) : bar_(bar) {
    setObjectName("FindBar");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    caption = new QLabel(this);
    caption->setObjectName("FindCaption");
    text = new QLineEdit(this);
    text->setObjectName("FindText");
    // Makes the mnemonic in the caption work: Alt with the letter after the & moves the focus to
    // the text box.
    caption->setBuddy(text);
    result = new QLabel(this);
    result->setObjectName("FindResult");
    // The result line can quote what the user typed; as plain text, a search for "<b>" is shown as
    // typed and not taken for markup.
    result->setTextFormat(Qt::PlainText);
    layout->addWidget(caption);
    layout->addWidget(text, 1);
    layout->addWidget(result, 2);
    // The filter sees the box's keys before the box does; returning true from it ends their
    // handling there.
    text->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == text && event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        bar_.Close();
        return true;
      }
      // The main Enter key arrives as Key_Return and the keypad's as Key_Enter with
      // KeypadModifier, so that modifier is masked out before testing that no other is held.
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
          (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        bar_.FindNext();
        return true;
      }
    }
    return QWidget::eventFilter(watched, event);
  }

  QLabel* caption = nullptr;
  QLineEdit* text = nullptr;
  QLabel* result = nullptr;

 private:
  TFindBar& bar_;
};

TFindBar::TFindBar(platform::TComponent* owner) : TWinControl(owner), frame_(new Frame(*this)) {
  SetCaption("&Find product number:");
  // textEdited is sent for the user's own edits and not for setText, so text set by code starts no
  // search.
  QObject::connect(frame_->text, &QLineEdit::textEdited, frame_, [this] {
    // After a move that could not be saved, typing alone does not search again. Enter, F3,
    // Shift+F3 or closing the bar clears stopped_.
    if (stopped_) return;
    Search(data::SaleFinder::Direction::FromCurrent);
  });
  auto* next = new QShortcut(QKeySequence(Qt::Key_F3), frame_);
  // Works wherever the focus is in the window, not just in the bar; Search ignores the key while
  // the bar is hidden.
  next->setContext(Qt::WindowShortcut);
  QObject::connect(next, &QShortcut::activated, frame_, [this] { FindNext(); });
  auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), frame_);
  previous->setContext(Qt::WindowShortcut);
  QObject::connect(previous, &QShortcut::activated, frame_, [this] { FindPrevious(); });
}

TFindBar::~TFindBar() {
  // The finder goes first, because the callbacks given to it write to the frame.
  finder_.reset();
  delete frame_.data();
}

QWidget* TFindBar::Widget() const {
  return frame_.data();
}
QLineEdit* TFindBar::TextBox() const {
  return frame_->text;
}
QLabel* TFindBar::CaptionLabel() const {
  return frame_->caption;
}
QLabel* TFindBar::ResultLabel() const {
  return frame_->result;
}
bool TFindBar::Searching() const {
  return finder_ && finder_->Searching();
}
bool TFindBar::IsOpen() const {
  return frame_->isVisible();
}

// The text box takes its accessible name from the caption, without the mnemonic mark and the
// closing colon: "&Find product number:" gives "Find product number".
void TFindBar::SetCaption(const std::string& caption) {
  const QString text = QString::fromStdString(caption);
  frame_->caption->setText(text);
  QString name = text;
  name.remove('&');
  if (name.endsWith(':')) name.chop(1);
  frame_->text->setAccessibleName(name);
}

void TFindBar::SetSetting(std::string_view name, const platform::DesignValue& value) {
  if (name == "Caption") {
    SetCaption(value.AsText(name));
  } else if (name == "DataSource") {
    // Just the name is kept here, as for FocusControl; ResolveReferences turns both into
    // components and throws when either is missing or of the wrong type.
    sourceName_ = value.AsIdentifier(name);
  } else if (name == "FocusControl") {
    focusName_ = value.AsIdentifier(name);
  } else if (name == "FieldName") {
    fieldName_ = value.AsText(name);
  } else {
    TWinControl::SetSetting(name, value);
  }
}

void TFindBar::ResolveReferences(const platform::TComponent& root) {
  TWinControl::ResolveReferences(root);
  source_ = dynamic_cast<data::TDataSource*>(root.FindComponent(sourceName_));
  if (!source_)
    throw platform::EReadError(
        platform::Format("Error reading %s.DataSource: Component %s not found", Name().c_str(),
                         sourceName_.c_str()));
  focusControl_ = dynamic_cast<TDBGrid*>(root.FindComponent(focusName_));
  if (!focusControl_)
    throw platform::EReadError(
        platform::Format("Error reading %s.FocusControl: Component %s not found", Name().c_str(),
                         focusName_.c_str()));
  // Ctrl+F wherever the focus is in the window, the grid and its editor included.
  auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), focusControl_->Widget());
  open->setContext(Qt::WindowShortcut);
  // The shortcut belongs to the grid's widget, not to the bar. Having frame_ as the context ends
  // the connection when the frame is deleted, so Open is not called on a destroyed bar.
  QObject::connect(open, &QShortcut::activated, frame_, [this] { Open(); });
}

void TFindBar::Loaded() {
  TWinControl::Loaded();
  frame_->hide();
}

void TFindBar::Open() {
  frame_->show();
  frame_->text->setFocus(Qt::ShortcutFocusReason);
  // With the old text selected, typing replaces it, while Enter searches for it again.
  frame_->text->selectAll();
}

void TFindBar::Close() {
  // Cancelled before the result line is cleared, so that a search under way is not left running
  // behind a hidden bar.
  if (finder_) finder_->Cancel();
  stopped_ = false;
  frame_->hide();
  ShowResult({});
  if (focusControl_) focusControl_->Widget()->setFocus(Qt::OtherFocusReason);
}

void TFindBar::FindNext() {
  stopped_ = false;
  Search(data::SaleFinder::Direction::Next);
}

void TFindBar::FindPrevious() {
  stopped_ = false;
  Search(data::SaleFinder::Direction::Previous);
}

// Makes the finder at the first search and keeps it, bound to the query and field name of that
// moment. Throws when the source has no TADOQuery behind it.
data::SaleFinder& TFindBar::Finder() {
  if (!finder_) {
    auto* query = dynamic_cast<data::TADOQuery*>(source_ ? source_->DataSet() : nullptr);
    if (!query) throw platform::EOleException("The find needs a query behind its data source");
    finder_ = std::make_unique<data::SaleFinder>(*query, fieldName_);
  }
  return *finder_;
}

void TFindBar::ShowResult(const QString& text) {
  frame_->result->setText(text);
  // The text box carries the result too, as its description, so that a screen reader that
  // reads the focused box hears it.
  frame_->text->setAccessibleDescription(text);
}

// Starts a search from the current record. Find either returns an outcome at once or returns none
// and calls back later; both ways end in Apply with the same text and direction.
void TFindBar::Search(data::SaleFinder::Direction direction) {
  if (!frame_->isVisible() || IsReportPending()) return;
  const std::string text = frame_->text->text().toStdString();
  // Comes before the test for empty text, so that clearing the box also stops a search under way.
  if (finder_) finder_->Cancel();
  if (text.empty()) {
    ShowResult({});
    return;
  }
  data::TDataSet* dataSet = source_->DataSet();
  if (!dataSet || !dataSet->Active()) return;
  std::optional<data::SaleFinder::Outcome> outcome;
  const bool searched = ReportLater(*frame_, [&] {
    outcome = Finder().Find(
        text, dataSet->Bookmark(), direction,
        [this, text, direction](const data::SaleFinder::Outcome& done) {
          Apply(done, text, direction);
        },
        [this](int percent) { ShowResult(QString("Searching… %1%").arg(percent)); });
  });
  if (!searched) return;
  if (outcome)
    Apply(*outcome, text, direction);
  else
    ShowResult("Searching…");
}

void TFindBar::Apply(const data::SaleFinder::Outcome& outcome, const std::string& text,
                     data::SaleFinder::Direction direction) {
  if (!outcome.error.empty()) {
    ShowResult(QString::fromStdString("The find failed: " + outcome.error));
    return;
  }
  if (!outcome.found) {
    ShowResult(QString::fromStdString("No sale's product number begins with \"" + text + "\"."));
    return;
  }
  data::TDataSet* dataSet = source_->DataSet();
  if (!dataSet || !dataSet->Active()) return;
  // When the found sale is already the current one there is no move, so a row being edited is not
  // left and need not be saved.
  if (dataSet->Bookmark() != outcome.found) {
    const data::TBookmark found = *outcome.found;
    const bool moved = ReportLater(
        *frame_, [&] { dataSet->GotoBookmark(found); },
        [this] {
          if (frame_->isVisible()) frame_->text->setFocus(Qt::OtherFocusReason);
        });
    if (!moved) {
      // Without this, the next typed character would search again and try to leave the same
      // unsaved row.
      stopped_ = true;
      ShowResult("The find stopped: the changed sale could not be saved.");
      return;
    }
  }
  if (!outcome.wrapped)
    ShowResult("Found.");
  else if (direction == data::SaleFinder::Direction::Previous)
    ShowResult("Passed the first sale: found from the last one back.");
  else
    ShowResult("Passed the last sale: found from the first one on.");
}

}  // namespace ui
