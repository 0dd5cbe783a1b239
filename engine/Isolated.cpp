// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Isolated_p.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/Value.h"

namespace engine::detail {
namespace {

constexpr char kResult = 'R';
constexpr char kError = 'E';
constexpr int kOtherFailure = 2;  // the child's exit code for an exception other than Error

class Pipe {
 public:
  Pipe() {
    if (::pipe2(ends_, O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool Ok() const { return ends_[0] >= 0; }
  int Read() const { return ends_[0]; }
  int Write() const { return ends_[1]; }
  void CloseRead() { Close(ends_[0]); }
  void CloseWrite() { Close(ends_[1]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int ends_[2] = {-1, -1};
};

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) ::_exit(kOtherFailure);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// In the child: the program's signal handlers and blocked signals are not the child's.
void ResetSignals() {
  // Handlers go back to the default before the mask is cleared, so a signal held back until then
  // cannot run one of the program's. SIGKILL and SIGSTOP are skipped because their action cannot
  // be changed.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &standard, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void RunChild(const std::function<std::string()>& work, int output) {
  ResetSignals();
  std::string message;
  char tag = kResult;
  // No exception may leave this function: it would unwind into the caller's code, running in the
  // child.
  try {
    message = work();
  } catch (const Error& error) {
    tag = kError;
    message = error.what();
  } catch (...) {
    ::_exit(kOtherFailure);
  }
  // The tag goes out even when the result is empty, so the parent can tell an empty result from
  // none.
  WriteAll(output, std::string_view(&tag, 1));
  WriteAll(output, message);
  ::_exit(0);
}

std::string Seconds(std::chrono::milliseconds limit) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

int Reap(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

std::string RunIsolated(const std::function<std::string()>& work, std::chrono::milliseconds limit,
                        const std::function<std::string(const std::string& how)>& stopped) {
  Pipe pipe;
  if (!pipe.Ok())
    throw Error(std::string("Could not start the file reader (") + std::strerror(errno) + ")");
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0)
    throw Error(std::string("Could not start the file reader (") + std::strerror(errno) + ")");
  if (child == 0) {
    // The child must not outlive the program (killed, or crashed): it would hold the file,
    // the program's own output and the files the program was writing. The signal is asked
    // for at once; a parent that ended before the request is seen in getppid().
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(kOtherFailure);
    // Only the program may hold the read end: when it ends, the child's next write fails.
    pipe.CloseRead();
    RunChild(work, pipe.Write());
  }
  pipe.CloseWrite();

  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool late = false;
  int lost = 0;  // errno when the pipe could not be read: the child is ended, its result unknown
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      late = true;
      break;
    }
    pollfd ready{pipe.Read(), POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) continue;
    char buffer[65536];
    const ssize_t got = polled < 0 ? -1 : ::read(pipe.Read(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) lost = errno;
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  if (late || lost != 0) ::kill(child, SIGKILL);
  const int status = Reap(child);

  if (late) throw Error(stopped("did not finish reading it within " + Seconds(limit)));
  if (lost)
    throw Error(
        stopped(std::string("could not hand over what it read (") + std::strerror(lost) + ")"));
  if (WIFSIGNALED(status))
    throw Error(stopped(std::string("crashed on it: ") + ::strsignal(WTERMSIG(status))));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw Error(stopped("stopped on it with exit code " + std::to_string(WEXITSTATUS(status))));
  if (received.empty()) throw Error(stopped("stopped on it without a result"));
  if (received[0] == kError) throw Error(received.substr(1));
  return received.substr(1);
}

void Packer::Number(std::uint64_t value) {
  // Writes the lowest byte first whatever the machine's byte order: 258 becomes 02 01 and six zero
  // bytes.
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<char>(value >> (8 * i)));
}

void Packer::Text(std::string_view text) {
  Number(text.size());
  bytes_.append(text);
}

std::uint64_t Unpacker::Number() {
  if (bytes_.size() < 8) throw UnpackError{};
  std::uint64_t value = 0;
  // Starts at the highest byte, so 02 01 gives 1 * 256 + 2 = 258. The unsigned cast keeps bytes
  // from 0x80 up from spreading their sign over the rest.
  for (int i = 7; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes_[static_cast<std::size_t>(i)]);
  bytes_.remove_prefix(8);
  return value;
}

std::string Unpacker::Text() {
  const std::uint64_t size = Number();
  // Checked before the size is used, as remove_prefix past the end is undefined. The length is
  // already consumed when this throws, so reading cannot resume.
  if (size > bytes_.size()) throw UnpackError{};
  std::string text(bytes_.substr(0, size));
  bytes_.remove_prefix(size);
  return text;
}

}  // namespace engine::detail
