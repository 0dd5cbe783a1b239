// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/ScriptedBoxes.h"

#include <gtest/gtest.h>

namespace testsupport {

// Takes over the message-box handler until this object goes. Each box is recorded before its
// answer is chosen, so Shown also holds the unexpected ones; those get Ok so that the code under
// test can go on.
ScriptedBoxes::ScriptedBoxes() {
  previous_ = platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& box) {
    shown_.push_back(box);
    if (answers_.empty()) {
      ADD_FAILURE() << "unexpected box [" << box.caption << "] " << box.text;
      return platform::MessageAnswer::Ok;
    }
    const platform::MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  });
}

ScriptedBoxes::~ScriptedBoxes() {
  // The earlier handler is put back first, as the installed one refers to this object.
  platform::SetMessageBoxHandler(std::move(previous_));
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " expected box(es) not shown";
}

}  // namespace testsupport
