// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The shape the process-wide seams share: installing hands back the handler replaced, and two
// seams of one handler type stay apart.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/HandlerSeam.h"

namespace {

using Handler = std::function<std::string()>;
using FirstSeam = platform::HandlerSeam<Handler, struct FirstTag>;
using SecondSeam = platform::HandlerSeam<Handler, struct SecondTag>;

TEST(HandlerSeamTest, SetReturnsTheHandlerReplacedAndSeamsStayApart) {
  EXPECT_FALSE(FirstSeam::Get()) << "nothing installed at first";
  EXPECT_FALSE(FirstSeam::Set([] { return std::string("one"); }));
  EXPECT_FALSE(SecondSeam::Get()) << "a seam of the same handler type is another seam";
  const Handler previous = FirstSeam::Set([] { return std::string("two"); });
  ASSERT_TRUE(previous);
  EXPECT_EQ(previous(), "one");
  EXPECT_EQ(FirstSeam::Get()(), "two");
  FirstSeam::Set(nullptr);
  EXPECT_FALSE(FirstSeam::Get());
}

}  // namespace
