// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The shape every process-wide seam shares (message boxes, waiting for a lock, waiting for a
// server, the grid's warning sound): one handler, which the program installs at start-up and
// a test replaces with its own, getting back the one it replaced so that it can put it back.
// Each seam is its own instance, told apart by a tag type even when two hold handlers of the
// same type:
//
//   using BeepSeam = platform::HandlerSeam<std::function<void()>, struct BeepTag>;
//   BeepSeam::Set(handler);  // returns the previous handler
//   if (BeepSeam::Get()) BeepSeam::Get()();
//
// Only the main thread installs or calls a handler.
#pragma once

#include <utility>

namespace platform {

template <typename Handler, typename Tag>
class HandlerSeam {
 public:
  HandlerSeam() = delete;
  // Installs `handler` and returns the one it replaces (empty when none was installed).
  static Handler Set(Handler handler) { return std::exchange(Slot(), std::move(handler)); }
  // The installed handler; empty when none is.
  static const Handler& Get() { return Slot(); }

 private:
  static Handler& Slot() {
    static Handler handler;
    return handler;
  }
};

}  // namespace platform
