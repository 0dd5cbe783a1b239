// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Work run in a child process: its result comes back whole, its engine errors come back as
// they were, and however else it ends (a crash, an exit, a hang) the caller gets a report and
// goes on.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <stdexcept>

#include "engine/Isolated_p.h"
#include "engine/Value.h"

namespace {

using engine::detail::RunIsolated;

// Turns the ways RunIsolated can end into one string: a result gets the prefix "result ", and an
// engine::Error gives its bare text. The callback words the error for a crash, an exit or a
// timeout, so "stopped: the reader" marks an ending that was not an engine error thrown by the
// work.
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
  // The explicit length 13 keeps the zero byte and what follows it; without it the string would
  // end after "rows". An exception other than engine::Error shows as exit code 2, while _exit(3)
  // shows its own code.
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
                  // pause returns after a handled signal, so the loop keeps the work from ever
                  // finishing by itself.
                  for (;;) ::pause();
                },
                std::chrono::seconds(1)),
            "stopped: the reader did not finish reading it within 1 second");
}

TEST(RunIsolated, HandsOverALargeResultWhole) {
  // 3 MiB and 7 bytes, 3145735 in all, so the end does not fall on a round block. The pattern
  // repeats every 251 bytes, a prime, so losing a block of a power-of-two size would shift it and
  // show as a mismatch.
  std::string large(3 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 31 % 251);
  EXPECT_EQ(Outcome([&] { return large; }), "result " + large);
}

// This is the type a signal handler may write. The child process has its own copy, so it answers
// through its result, and the parent's copy is checked separately at the end.
volatile std::sig_atomic_t handled = 0;

// The program's own signal handlers (the end of the session, ...) must not run in the child.
TEST(RunIsolated, TheChildDoesNotRunTheProgramsSignalHandlers) {
  struct sigaction handler {};
  struct sigaction previous {};
  handler.sa_handler = [](int) { handled = 1; };
  sigemptyset(&handler.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &handler, &previous), 0);
  // With the handler still in place, raise would return and the result would be "handled". The
  // expected crash report shows that the signal had its default action, which ends the process.
  EXPECT_EQ(Outcome([]() -> std::string {
              ::raise(SIGUSR1);
              return handled ? "handled" : "not handled";
            }),
            "stopped: the reader crashed on it: User defined signal 1");
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(handled, 0);
}

struct OrphanCase {
  const char* name;
  bool hands_over_a_large_result;  // else it waits for ever
};

// The program killed while its reader runs: the reader ends too, whether it was waiting or
// about to write more than a pipe holds into the pipe the dead program no longer reads.
// The test process is the subreaper, so an orphaned reader becomes its child and is waited for.
TEST(RunIsolated, TheChildEndsWhenTheProgramIsKilled) {
  const OrphanCase cases[] = {{"waiting", false}, {"writing a large result", true}};
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (const OrphanCase& c : cases) {
    SCOPED_TRACE(c.name);
    int told[2], go[2];
    ASSERT_EQ(::pipe(told), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
      Outcome([&]() -> std::string {
        const pid_t reader = ::getpid();
        if (::write(told[1], &reader, sizeof reader) != sizeof reader) ::_exit(9);
        char byte;
        while (::read(go[0], &byte, 1) != 1) ::pause();
        return c.hands_over_a_large_result ? std::string(4 << 20, 'x') : std::string();
      });
      ::_exit(0);
    }
    pid_t reader = 0;
    ASSERT_EQ(::read(told[0], &reader, sizeof reader), static_cast<ssize_t>(sizeof reader));
    ASSERT_EQ(::kill(program, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    if (c.hands_over_a_large_result) {
      ASSERT_EQ(::write(go[1], "x", 1), 1);
    }
    // Bounded so that a reader left running fails the case instead of hanging the suite.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, reader, 0));
    ASSERT_GE(pidfd, 0);
    pollfd ended{pidfd, POLLIN, 0};
    const bool gone = ::poll(&ended, 1, 60000) == 1;
    if (!gone) ::kill(reader, SIGKILL);
    EXPECT_TRUE(gone) << "the reader outlived the program that started it";
    EXPECT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFSIGNALED(status));
    for (int fd : {told[0], told[1], go[0], go[1], pidfd}) ::close(fd);
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Values are read back in the order and by the kinds they were packed in; the extremes 0 and all
// bits set, a zero byte inside a text and an empty text must all survive.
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
  // Text first reads a length, so this number promises 1000 bytes where far fewer follow.
  lying.Number(1000);
  lying.Text("x");
  engine::detail::Unpacker text(lying.Bytes());
  EXPECT_THROW(text.Text(), engine::detail::UnpackError);
  // Seven bytes are too few for a number, and the read must throw rather than return a partial
  // value.
  engine::detail::Unpacker number(std::string_view(lying.Bytes()).substr(0, 7));
  EXPECT_THROW(number.Number(), engine::detail::UnpackError);
}

}  // namespace
