// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/MessageBox.h"

#include <cstdio>

#include "platform/HandlerSeam.h"
#include "platform/Secrets.h"

namespace platform {
namespace {
using MessageBoxSeam = HandlerSeam<MessageBoxHandler, struct MessageBoxTag>;
}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  return MessageBoxSeam::Set(std::move(handler));
}

MessageAnswer ShowMessageBox(const MessageBoxRequest& shown) {
  // Every box passes here, whatever raised it: the one place that keeps passwords out of all.
  MessageBoxRequest request = shown;
  request.caption = WithoutSecrets(shown.caption);
  request.text = WithoutSecrets(shown.text);
  if (const MessageBoxHandler& handler = MessageBoxSeam::Get()) return handler(request);
  std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
  return MessageAnswer::Ok;
}

}  // namespace platform
