// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The progress line of salesdb's long commands (generate, copy) on standard error: one line,
// redrawn in place, sized to the terminal's width, and nothing at all when standard error is
// not a terminal (a pipe or a file gets no bars and no carriage returns).
#pragma once

#include <cstddef>
#include <string>

namespace tools {

class ProgressDisplay {
 public:
  // Draws on the terminal `fd`; draws nothing when `fd` is not a terminal.
  explicit ProgressDisplay(int fd);
  // Ends the line, when one was drawn, so that what is written next starts on a line of its own.
  ~ProgressDisplay();
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  // Shows "LABEL [#####.....]  42%" in fewer columns than the terminal has, so that it never
  // wraps: the bar shrinks first, then the label loses characters in its middle
  // ("/home/.../db2.mdb" keeps a path's start and its file's name). Redrawn only when what it shows
  // changes.
  void Show(const std::string& label, std::size_t done, std::size_t total);

 private:
  int fd_;
  bool terminal_;
  std::string shown_;
};

// `text` cut in its middle to at most `columns` characters (UTF-8 characters, never split),
// the cut marked "...". Text that fits is returned as it is.
std::string ShortenedInTheMiddle(const std::string& text, std::size_t columns);

}  // namespace tools
