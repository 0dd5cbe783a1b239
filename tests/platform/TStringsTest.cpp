// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TStrings.h"

namespace platform_test {
namespace {

std::vector<std::string> Entries(const platform::TStrings& list) {
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < list.Count(); ++i)
    entries.push_back(std::string(list[i]) + "=" + std::string(list.Value(i)));
  return entries;
}

// A copy shares the entries' storage until either list is changed; the change is the changed
// list's alone, whichever of them it is made to.
TEST(TStrings, ACopySharesTheEntriesUntilEitherIsChanged) {
  for (const bool changeTheCopy : {false, true}) {
    SCOPED_TRACE(changeTheCopy ? "the copy changed" : "the original changed");
    platform::TStrings original;
    original.Add("P-01,red,10", "P-01");
    original.Add("plain");
    original.Add("X,blue,2", "P-02");
    platform::TStrings copy = original;
    EXPECT_TRUE(copy.SharesEntriesWith(original));
    const std::vector<std::string> before = Entries(original);
    EXPECT_EQ(Entries(copy), before);
    platform::TStrings& changed = changeTheCopy ? copy : original;
    const platform::TStrings& kept = changeTheCopy ? original : copy;
    changed.Add("P-03,green,3", "P-03");
    EXPECT_FALSE(copy.SharesEntriesWith(original));
    EXPECT_EQ(Entries(kept), before);
    EXPECT_EQ(changed.Count(), 4u);
    EXPECT_EQ(Entries(changed).back(), "P-03,green,3=P-03");
    changed.Clear();
    EXPECT_EQ(Entries(kept), before);
    EXPECT_TRUE(changed.IsEmpty());
  }
}

// Two lists that share nothing are never taken for the same, even with equal entries; two
// empty lists hold the same entries; entries moved in by Append keep their values.
TEST(TStrings, SharesEntriesOnlyWithItsOwnCopiesAndMovesThemWhole) {
  platform::TStrings a;
  platform::TStrings b;
  EXPECT_TRUE(a.SharesEntriesWith(b));
  a.Add("same", "s");
  b.Add("same", "s");
  EXPECT_FALSE(a.SharesEntriesWith(b));
  platform::TStrings filled;
  filled.Append(std::move(a));
  EXPECT_EQ(Entries(filled), std::vector<std::string>{"same=s"});
  EXPECT_TRUE(a.IsEmpty());
  platform::TStrings later;
  later.FillLater([](platform::TStrings& list) { list.Add("late,1", "late"); });
  const platform::TStrings copy = later;
  EXPECT_EQ(Entries(copy), std::vector<std::string>{"late,1=late"});
  EXPECT_THROW(static_cast<void>(platform::TStrings()[0]), std::out_of_range);
}

// A list that grows: TakeArrived takes what has come without waiting, the watcher is told
// through the watch until the list is complete (without one the list takes what came itself),
// a use that needs every entry waits for the rest, and Truncate drops the entries from a point
// on (a read that started over).
TEST(TStrings, GrowsInPartsAndTellsItsWatcherUntilComplete) {
  platform::TStrings list;
  list.Add("first");
  std::vector<std::vector<std::string>> parts = {{"a,1", "b,2"}, {}, {"c,3"}};
  std::size_t next = 0;
  bool waited = false;
  const auto watch = list.GrowLater([&](platform::TStrings& into, bool wait) {
    waited = waited || wait;
    const std::size_t end = wait ? parts.size() : next + 1;
    for (; next < end; ++next)
      for (const std::string& entry : parts[next]) into.Add(entry, entry.substr(0, 1));
    return next < parts.size();
  });
  platform::TStrings::Tell(watch);
  EXPECT_EQ(Entries(list.Arrived()), (std::vector<std::string>{"first=first", "a,1=a", "b,2=b"}))
      << "with no watcher the list takes what came";
  int told = 0;
  list.WhenMoreArrives([&] { ++told; });
  platform::TStrings::Tell(watch);
  EXPECT_EQ(told, 1);
  list.TakeArrived();
  EXPECT_TRUE(list.FillPending());
  EXPECT_EQ(Entries(list.Arrived()), (std::vector<std::string>{"first=first", "a,1=a", "b,2=b"}));
  EXPECT_FALSE(waited);
  EXPECT_EQ(list.Count(), 4u) << "a count waits for the rest";
  EXPECT_TRUE(waited);
  EXPECT_FALSE(list.FillPending());
  platform::TStrings::Tell(watch);
  EXPECT_EQ(told, 1) << "a complete list tells no one";
  list.Truncate(1);
  EXPECT_EQ(Entries(list), std::vector<std::string>{"first=first"});
  list.Truncate(5);
  EXPECT_EQ(list.Count(), 1u);
}

}  // namespace
}  // namespace platform_test
