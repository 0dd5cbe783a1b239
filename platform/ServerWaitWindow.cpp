// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ServerWaitWindow_p.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "platform/TApplication.h"

namespace platform {
namespace {

// How long a wait goes unannounced: most answers come well before it.
constexpr std::chrono::milliseconds kAnnounceAfter{1000};

// Handles events on the main thread while it waits for a database server. The handler from
// ServerWaitOnScreen forwards to one shared ServerWaitState. The first call of waiting in a wait
// installs an application-wide event filter; each outermost call then processes pending events and
// reports whether the wait may go on. The over call ends the wait: it removes the filter and the
// window and resets the state for the next one.
bool IsHeldInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

// Events the filter stops without keeping a copy, so Over has nothing of them to post.
bool IsOtherInput(QEvent::Type type) {
  switch (type) {
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

class ServerWaitState : public QObject {
 public:
  // Meant to be called repeatedly during one wait. It returns false once cancelled_ is set, and
  // keeps doing so until Over clears the flag.
  bool Waiting(const std::string& what, std::chrono::milliseconds waited) {
    if (!active_) {
      active_ = true;
      qApp->installEventFilter(this);
    }
    // The window appears at the first call with at least 1000 ms waited: a call at 999 ms shows
    // nothing. Later calls only refresh its text.
    if (waited >= kAnnounceAfter) Announce(what);
    // An event handled below may itself lead to another wait call; that inner call skips event
    // processing but still checks the flags.
    if (!inside_) {
      inside_ = true;
      // Posted events and paints, the window system's closes, and the input the filter lets
      // through to the wait's own window; no timers, so no queued report comes up meanwhile.
      QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers |
                                      QEventLoop::X11ExcludeTimers);
      inside_ = false;
    }
    // The filter swallowed the close, so the request to quit is posted here. EAbort then unwinds
    // the waiting code, and the error report shows nothing for it.
    if (closing_ || (Application && Application->Terminated())) {
      if (Application) Application->Terminate();
      throw EAbort("The program is closing");
    }
    return !cancelled_;
  }

  // Does nothing when no Waiting call came before. The filter goes first, so that the events
  // posted at the end are not caught by it again.
  void Over() {
    if (!active_) return;
    qApp->removeEventFilter(this);
    active_ = false;
    cancelled_ = false;
    closing_ = false;
    if (cursor_) QApplication::restoreOverrideCursor();
    cursor_ = false;
    box_.reset();
    // Handed on in the order they came, after everything the wait itself queued.
    for (auto& [target, event] : std::exchange(held_, {})) {
      // A target destroyed during the wait leaves a null pointer, and its event is freed with the
      // list. Otherwise release() passes ownership to Qt's event queue.
      if (target) QCoreApplication::postEvent(target, event.release());
    }
  }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (!active_) return false;
    auto* widget = qobject_cast<QWidget*>(target);
    const bool ours = widget && box_ && (widget == box_.get() || box_->isAncestorOf(widget));
    if (event->type() == QEvent::Close && widget && widget->isWindow()) {
      // The wait's own window closed is a Cancel; any other window closed ends the program.
      if (ours) {
        cancelled_ = true;
      } else {
        closing_ = true;
      }
      // Ignoring the event keeps the window open: the wait's own window is destroyed by Over, and
      // other windows are left to the ending of the program.
      event->ignore();
      return true;
    }
    if (ours) return false;
    if (IsHeldInput(event->type())) {
      if (widget) held_.emplace_back(target, std::unique_ptr<QEvent>(event->clone()));
      return true;
    }
    return IsOtherInput(event->type());
  }

 private:
  void Announce(const std::string& what) {
    const QString text = QString::fromStdString(what) + QStringLiteral("…");
    if (box_) {
      if (label_->text() != text) label_->setText(text);
      return;
    }
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Override cursors form a stack, so this records that Over owes exactly one restore.
    cursor_ = true;
    box_ = std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    box_->setAttribute(Qt::WA_ShowWithoutActivating, false);
    box_->setWindowTitle(QString::fromStdString(ErrorReportCaption()) +
                         QStringLiteral(": waiting for the server"));
    auto* layout = new QVBoxLayout(box_.get());
    label_ = new QLabel(text, box_.get());
    label_->setWordWrap(true);
    layout->addWidget(label_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), box_.get());
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Only sets a flag; Waiting reads it after its event processing returns.
    QObject::connect(cancel, &QPushButton::clicked, box_.get(), [this] { cancelled_ = true; });
    box_->setCursor(Qt::ArrowCursor);
    box_->show();
    box_->raise();
    box_->activateWindow();
    cancel->setFocus();
  }

  bool active_ = false;
  bool inside_ = false;
  bool cancelled_ = false;
  bool closing_ = false;
  bool cursor_ = false;
  std::unique_ptr<QWidget> box_;
  // Owned by box_ as a child widget, so it may be used only while box_ is set.
  QLabel* label_ = nullptr;
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

// Created at the first call and kept until the process exits, so successive waits share one
// object.
ServerWaitState& State() {
  static ServerWaitState state;
  return state;
}

}  // namespace

// The two functions capture nothing, so every copy of the handler works on the same state.
ServerWaitHandler ServerWaitOnScreen() {
  ServerWaitHandler handler;
  handler.waiting = [](const std::string& what, std::chrono::milliseconds waited) {
    return State().Waiting(what, waited);
  };
  handler.over = [] { State().Over(); };
  return handler;
}

}  // namespace platform
