// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A strict answerer for the message-box seam: records every box, answers from a queue of
// expected boxes, fails the test on a box beyond them and, when it goes, on an expected box
// that never came. (BoxRecorder, in TestSupport.h, answers Ok to any box and only records.)
#pragma once

#include <deque>
#include <vector>

#include "platform/MessageBox.h"

namespace testsupport {

class ScriptedBoxes {
 public:
  ScriptedBoxes();
  ~ScriptedBoxes();
  ScriptedBoxes(const ScriptedBoxes&) = delete;
  ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

  void Expect(platform::MessageAnswer answer) { answers_.push_back(answer); }
  const std::vector<platform::MessageBoxRequest>& Shown() const { return shown_; }

 private:
  platform::MessageBoxHandler previous_;
  std::deque<platform::MessageAnswer> answers_;
  std::vector<platform::MessageBoxRequest> shown_;
};

}  // namespace testsupport
