// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Work run in a child process: its result comes back whole, its engine errors come back as
// they were, and however else it ends (a crash, an exit, a hang) the caller gets a report and
// goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <stdexcept>

#include "engine/Isolated_p.h"
#include "engine/Value.h"

namespace {

using engine::detail::RunIsolated;

std::string Outcome(const std::function<std::string()>& work,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  try {
    return "result " + RunIsolated(work, limit, [](const std::string& how) {
             return "stopped: the reader " + how;
           });
  } catch (const engine::Error& error) {
    return error.what();
  }
}

struct IsolatedCase {
  const char* name;
  std::function<std::string()> work;
  std::string outcome;
};

TEST(RunIsolated, ReportsHowTheChildEnded) {
  const IsolatedCase cases[] = {
      {"a result", [] { return std::string("rows\0and more", 13); },
       "result " + std::string("rows\0and more", 13)},
      {"an empty result", [] { return std::string(); }, "result "},
      {"an engine error", []() -> std::string { throw engine::Error("Table 'T' cannot be read"); },
       "Table 'T' cannot be read"},
      {"another exception", []() -> std::string { throw std::runtime_error("bad"); },
       "stopped: the reader stopped on it with exit code 2"},
      {"a segmentation fault",
       []() -> std::string {
         std::raise(SIGSEGV);
         return "";
       },
       "stopped: the reader crashed on it: Segmentation fault"},
      {"an abort", []() -> std::string { std::abort(); },
       "stopped: the reader crashed on it: Aborted"},
      {"an exit", []() -> std::string { ::_exit(3); },
       "stopped: the reader stopped on it with exit code 3"},
  };
  for (const IsolatedCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Outcome(c.work), c.outcome);
  }
}

TEST(RunIsolated, EndsAChildThatRunsPastItsLimit) {
  EXPECT_EQ(Outcome(
                []() -> std::string {
                  for (;;) ::pause();
                },
                std::chrono::seconds(1)),
            "stopped: the reader did not finish reading it within 1 second");
}

TEST(RunIsolated, HandsOverALargeResultWhole) {
  std::string large(3 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 31 % 251);
  EXPECT_EQ(Outcome([&] { return large; }), "result " + large);
}

volatile std::sig_atomic_t handled = 0;

// The program's own signal handlers (the end of the session, ...) must not run in the child.
TEST(RunIsolated, TheChildDoesNotRunTheProgramsSignalHandlers) {
  struct sigaction handler {};
  struct sigaction previous {};
  handler.sa_handler = [](int) { handled = 1; };
  sigemptyset(&handler.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &handler, &previous), 0);
  EXPECT_EQ(Outcome([]() -> std::string {
              ::raise(SIGUSR1);
              return handled ? "handled" : "not handled";
            }),
            "stopped: the reader crashed on it: User defined signal 1");
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(handled, 0);
}

TEST(Packer, RoundTripsAndRefusesBytesThatEndEarly) {
  engine::detail::Packer out;
  out.Number(0);
  out.Number(~std::uint64_t{0});
  out.Text(std::string("a\0b", 3));
  out.Text("");
  engine::detail::Unpacker in(out.Bytes());
  EXPECT_EQ(in.Number(), 0u);
  EXPECT_EQ(in.Number(), ~std::uint64_t{0});
  EXPECT_EQ(in.Text(), std::string("a\0b", 3));
  EXPECT_EQ(in.Text(), "");
  EXPECT_TRUE(in.AtEnd());
  EXPECT_THROW(in.Number(), engine::detail::UnpackError);

  // A length that runs past the bytes, and a number cut short.
  engine::detail::Packer lying;
  lying.Number(1000);
  lying.Text("x");
  engine::detail::Unpacker text(lying.Bytes());
  EXPECT_THROW(text.Text(), engine::detail::UnpackError);
  engine::detail::Unpacker number(std::string_view(lying.Bytes()).substr(0, 7));
  EXPECT_THROW(number.Number(), engine::detail::UnpackError);
}

}  // namespace
