// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tools/ProgressDisplay.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace tools {
namespace {

constexpr std::size_t kDefaultColumns = 80;  // a terminal that does not tell its size
constexpr std::size_t kLongestBar = 40;
constexpr std::size_t kShortestBar = 10;
constexpr std::string_view kCut = "...";

std::size_t Columns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

// Where each UTF-8 character of `text` starts.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  return starts;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written <= 0) return;  // a terminal that went away takes no progress
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

std::string ShortenedInTheMiddle(const std::string& text, std::size_t columns) {
  const std::vector<std::size_t> starts = CharacterStarts(text);
  if (starts.size() <= columns) return text;
  if (columns <= kCut.size()) return std::string(kCut.substr(0, columns));
  const std::size_t kept = columns - kCut.size();
  const std::size_t tail = kept / 2 + kept % 2;  // the file's name matters most
  const std::size_t head = kept - tail;
  return text.substr(0, starts[head]) + std::string(kCut) +
         text.substr(starts[starts.size() - tail]);
}

ProgressDisplay::ProgressDisplay(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {}

ProgressDisplay::~ProgressDisplay() {
  if (!shown_.empty()) WriteAll(fd_, "\n");
}

void ProgressDisplay::Show(const std::string& label, std::size_t done, std::size_t total) {
  if (!terminal_) return;
  const std::size_t percent = total == 0 ? 100 : std::min<std::size_t>(done, total) * 100 / total;
  const std::string number = std::to_string(percent);
  const std::string tail =
      "] " + std::string(3 - std::min<std::size_t>(3, number.size()), ' ') + number + "%";
  // One column is left free: a character written into the last one makes some terminals wrap.
  const std::size_t usable = Columns(fd_) - 1;
  const std::size_t fixed = 2 + tail.size();  // " [" and the tail
  const std::size_t labelColumns = CharacterStarts(label).size();
  std::size_t bar =
      std::min(kLongestBar, usable > fixed + labelColumns ? usable - fixed - labelColumns : 0);
  bar = std::max(bar, std::min(kShortestBar, usable > fixed ? usable - fixed : 0));
  const std::size_t room = usable > fixed + bar ? usable - fixed - bar : 0;
  const std::size_t filled = bar * percent / 100;
  const std::string line = ShortenedInTheMiddle(label, room) + " [" + std::string(filled, '#') +
                           std::string(bar - filled, '.') + tail;
  if (line == shown_) return;
  shown_ = line;
  // Back to the line's start, the new line, and the rest of the old one erased.
  WriteAll(fd_, "\r" + line + "\x1b[K");
}

}  // namespace tools
