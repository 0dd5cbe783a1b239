// A scripted answerer for the message-box seam: records every box, answers from a queue and
// fails the test on a box nobody expected.
#pragma once

#include <deque>
#include <vector>

#include "platform/MessageBox.h"

namespace platform_test {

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

}  // namespace platform_test
