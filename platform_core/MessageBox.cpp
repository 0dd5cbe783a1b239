// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/MessageBox.h"

#include <cstdio>

#include "platform/Secrets.h"

namespace platform {
namespace {
MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}
}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

MessageAnswer ShowMessageBox(const MessageBoxRequest& shown) {
  // Every box passes here, whatever raised it: the one place that keeps passwords out of all.
  MessageBoxRequest request = shown;
  request.caption = WithoutSecrets(shown.caption);
  request.text = WithoutSecrets(shown.text);
  if (Handler()) return Handler()(request);
  std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
  return MessageAnswer::Ok;
}

}  // namespace platform
