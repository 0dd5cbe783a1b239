// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The one seam every message box passes through. The program installs a handler that shows
// a QMessageBox; tests install a scripted answerer that records each box.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class MessageIcon { None, Error, Warning, Information, Question };
enum class MessageButtons { Ok, OkCancel };
enum class MessageAnswer { Ok, Cancel };

struct MessageBoxRequest {
  std::string caption;
  std::string text;
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;
  bool ownedByApplication = true;  // false: the fatal start-up box, which has no owner window
};

using MessageBoxHandler = std::function<MessageAnswer(const MessageBoxRequest&)>;

// Installs the handler and returns the previous one. Without a handler a box is written to
// stderr and answered Ok.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
// Shows a box modally and returns the answer.
MessageAnswer ShowMessageBox(const MessageBoxRequest& request);

}  // namespace platform
