// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/MainThread.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex& PosterLock() {
  static std::mutex lock;
  return lock;
}

MainThreadPoster& Poster() {
  static MainThreadPoster poster;
  return poster;
}

}  // namespace

MainThreadPoster SetMainThreadPoster(MainThreadPoster poster) {
  const std::lock_guard<std::mutex> hold(PosterLock());
  MainThreadPoster previous = std::move(Poster());
  Poster() = std::move(poster);
  return previous;
}

void PostToMainThread(std::function<void()> work) {
  // The lock is held while the poster runs, so the poster must not call back into these functions.
  // Without a poster the work is dropped.
  const std::lock_guard<std::mutex> hold(PosterLock());
  if (Poster()) Poster()(std::move(work));
}

}  // namespace platform
