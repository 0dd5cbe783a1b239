// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A TCP proxy of the tests' own between a till and the test server, for network faults: it
// listens on a free port of 127.0.0.1, and a thread of its own forwards each connection it
// accepts, both ways, to the server's socket, doing to the bytes what the fault in force says.
//
// The till's side is real TCP, which is where a shop's network fails. The server's side is the
// test server's unix socket: the server's port number also names that socket, so a TCP port of
// its own would change every location the other tests use, and programs running at once must
// never meet on a fixed port.
//
// Every fault acts on the connections open at that moment and on those accepted later; the
// proxy keeps accepting until it is destroyed, so a till that lost its connection connects
// again through it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class TcpProxy {
 public:
  enum class Fault {
    Forward,              // passes every byte on at once
    Delay,                // passes every chunk on after the delay given
    Freeze,               // reads and holds every byte, passing none on (a network that hangs)
    DropNextReplyAndCut,  // the next bytes from the server are thrown away and that
                          // connection is cut both ways, then Forward again: a statement the
                          // server ran whose reply never arrives
  };

  // Starts forwarding to the unix socket `upstream`. Throws std::runtime_error when it cannot
  // listen.
  explicit TcpProxy(std::filesystem::path upstream);
  // Cuts every connection and stops the thread.
  ~TcpProxy();
  TcpProxy(const TcpProxy&) = delete;
  TcpProxy& operator=(const TcpProxy&) = delete;

  int Port() const { return port_; }
  // A libpq location through the proxy: "host=127.0.0.1 port=<Port()> dbname=... user=...".
  std::string Location(const std::string& database, const std::string& role = "postgres") const;

  // Sets the fault in force; leaving Freeze passes on what was held, in order.
  void SetFault(Fault fault, std::chrono::milliseconds delay = {});
  // Cuts every open connection both ways, now; bytes held are thrown away.
  void CutNow();
  // Waits until, under Freeze, bytes from a till are held (the till has sent what the network
  // swallowed).
  void WaitUntilHolding();
  // How many connections DropNextReplyAndCut has cut.
  int RepliesDropped() const;

 private:
  void Run();
  void Wake();

  std::filesystem::path upstream_;
  int listener_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::condition_variable holding_;
  Fault fault_ = Fault::Forward;
  std::chrono::milliseconds delay_{};
  bool cutRequested_ = false;
  bool stopping_ = false;
  std::size_t heldFromTill_ = 0;
  int repliesDropped_ = 0;
  std::thread thread_;
};

}  // namespace testsupport
