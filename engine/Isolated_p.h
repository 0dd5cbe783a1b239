// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Work that may crash or hang, run in a child process (private to engine/).
//
// The reader of old Access files goes through libmdb, which is not written for hostile input:
// a damaged file can make it read or write outside its buffers, or loop. Each read runs in a
// child made by fork(): a crash or a hang there ends the child, never the program, and
// becomes a clear report. The child shares nothing with the program but its memory as it
// was at the fork (copy-on-write): it only reads the file and writes its result to a pipe,
// then ends with _exit, so no destructor, exit handler or stdio flush of the program runs in
// it. Signal handlers are reset in the child so that a signal meant for it never reaches the
// program's own handlers. The child ends when the program ends, however it ends (SIGKILL
// included): it is sent SIGKILL then, and it holds no read end of its pipe.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine::detail {

// Runs `work` in a child process and returns the bytes it returned. An engine::Error thrown
// by `work` is thrown again here with the same message. When the child ends any other way (a
// signal, another exception, running past `limit`, which kills it), `stopped` is called
// with a clause saying how ("crashed on it: Segmentation fault", "did not finish reading it
// within 60 seconds", ...) and the message it returns is thrown as engine::Error. Throws
// engine::Error when no child can be started.
std::string RunIsolated(const std::function<std::string()>& work, std::chrono::milliseconds limit,
                        const std::function<std::string(const std::string& how)>& stopped);

// A result built in the child and read back in the parent: numbers, texts and byte strings
// one after the other, each text and byte string after its length.
class Packer {
 public:
  void Number(std::uint64_t value);
  void Text(std::string_view text);
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Reads what a Packer wrote, in the same order. Throws UnpackError when the bytes end early
// or a length runs past them.
class Unpacker {
 public:
  explicit Unpacker(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Number();
  std::string Text();
  bool AtEnd() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
};

struct UnpackError {};

}  // namespace engine::detail
