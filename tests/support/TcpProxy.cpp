// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/TcpProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace testsupport {
namespace {

// One till's connection: the accepted socket and the one to the server, and what the proxy
// holds for each under Freeze.
struct Link {
  int till = -1;
  int server = -1;
  std::string toServer;
  std::string toTill;
};

void Close(Link& link) {
  if (link.till >= 0) ::close(link.till);
  if (link.server >= 0) ::close(link.server);
  // Both sockets become -1, so closing a link twice does nothing the second time, and a negative
  // `till` marks a link that is to be removed.
  link.till = link.server = -1;
}

// Writes all of `bytes`; false when the peer is gone.
bool SendAll(int socket, const std::string& bytes) {
  // send may take only part of the bytes, so the rest is offered again from where it stopped.
  // MSG_NOSIGNAL turns a vanished peer into an error return in place of a SIGPIPE that would end
  // the test program.
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

int ConnectUnix(const std::filesystem::path& path) {
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(socket);
    return -1;
  }
  return socket;
}

}  // namespace

// Listens on the loopback address only and starts the thread that does all the forwarding. The
// thread starts last, when the listener and the wake pipe it polls exist.
TcpProxy::TcpProxy(std::filesystem::path upstream) : upstream_(std::move(upstream)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname then writes the chosen one back into
  // `address`, from which port_ is taken.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listener_ < 0 ||
      ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wake_, O_CLOEXEC) != 0) {
    const std::string why = std::strerror(errno);
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("the proxy cannot listen on 127.0.0.1: " + why);
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

TcpProxy::~TcpProxy() {
  {
    const std::lock_guard lock(mutex_);
    // The flag is set before the wake byte is written, so the thread finds it when poll returns.
    // The descriptors are closed only after the join, when the thread no longer polls them.
    stopping_ = true;
  }
  Wake();
  thread_.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

std::string TcpProxy::Location(const std::string& database, const std::string& role) const {
  return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=" + database + " user=" + role;
}

void TcpProxy::SetFault(Fault fault, std::chrono::milliseconds delay) {
  {
    const std::lock_guard lock(mutex_);
    fault_ = fault;
    delay_ = delay;
    // Starting again from zero makes WaitUntilHolding wait for bytes that are held after this
    // call, not for those of an earlier freeze.
    heldFromTill_ = 0;
  }
  Wake();
}

void TcpProxy::CutNow() {
  {
    const std::lock_guard lock(mutex_);
    cutRequested_ = true;
  }
  Wake();
  // The cut is made by the proxy's thread; it is done once that thread has seen the request.
  std::unique_lock lock(mutex_);
  holding_.wait(lock, [this] { return !cutRequested_; });
}

// Returns once at least one byte from a till is held back under Freeze. Replies from the server do
// not count.
void TcpProxy::WaitUntilHolding() {
  std::unique_lock lock(mutex_);
  holding_.wait(lock, [this] { return heldFromTill_ > 0; });
}

int TcpProxy::RepliesDropped() const {
  const std::lock_guard lock(mutex_);
  return repliesDropped_;
}

// The thread sleeps in poll without a timeout, so a byte in the pipe is what makes it look at the
// shared state again. The byte's value has no meaning.
void TcpProxy::Wake() {
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
}

// The proxy's thread. Each round copies the fault settings under the mutex, sends on what was
// held, polls the sockets and passes on what came. `links` belongs to this thread alone and needs
// no lock, which is why other threads ask for a cut by a flag.
void TcpProxy::Run() {
  std::vector<Link> links;
  for (;;) {
    Fault fault;
    std::chrono::milliseconds delay;
    {
      std::unique_lock lock(mutex_);
      if (stopping_) break;
      if (cutRequested_) {
        for (Link& link : links) Close(link);
        links.clear();
        // Cleared only after the links are closed, so when CutNow returns the cut has been made.
        // holding_ serves both CutNow and WaitUntilHolding, each with its own condition, hence
        // notify_all.
        cutRequested_ = false;
        holding_.notify_all();
      }
      fault = fault_;
      delay = delay_;
    }
    // What was held under Freeze goes on, in order, once the network is back.
    if (fault != Fault::Freeze) {
      for (Link& link : links) {
        // The exchange empties the buffer as it hands the bytes over, so they are not sent again
        // next round.
        if (!link.toServer.empty() && !SendAll(link.server, std::exchange(link.toServer, {})))
          Close(link);
        if (link.till >= 0 && !link.toTill.empty() &&
            !SendAll(link.till, std::exchange(link.toTill, {})))
          Close(link);
      }
    }
    // Closed links must go before the poll list is built, as that list takes two entries from
    // every link.
    std::erase_if(links, [](const Link& link) { return link.till < 0; });

    // Entry 0 is the wake pipe, entry 1 the listener, and link i has its till at 2 + 2i and its
    // server at 3 + 2i: link 1 uses entries 4 and 5.
    std::vector<pollfd> polled{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const Link& link : links) {
      polled.push_back({link.till, POLLIN, 0});
      polled.push_back({link.server, POLLIN, 0});
    }
    if (::poll(polled.data(), polled.size(), -1) < 0) continue;
    if (polled[0].revents) {
      char drained[64];
      // Several wake bytes may be waiting and one read takes up to 64 of them. The round then
      // starts over, so a new fault applies before any more traffic is read.
      [[maybe_unused]] const ssize_t n = ::read(wake_[0], drained, sizeof drained);
      continue;
    }
    if (polled[1].revents & POLLIN) {
      Link link;
      link.till = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (link.till >= 0) {
        // Every accepted till gets its own connection to the server; when that fails the till is
        // closed at once.
        link.server = ConnectUnix(upstream_);
        if (link.server < 0) {
          Close(link);
        } else {
          links.push_back(std::move(link));
        }
      }
    }
    // A link accepted in this round has no poll entries yet. With one old link `polled` has 4
    // entries, so for i = 1 the test 5 < 4 fails and the new link waits for the next round.
    for (std::size_t i = 0; i < links.size() && 2 + 2 * i + 1 < polled.size(); ++i) {
      Link& link = links[i];
      for (const bool fromTill : {true, false}) {
        if (link.till < 0) break;
        const pollfd& entry = polled[2 + 2 * i + (fromTill ? 0 : 1)];
        // A hang-up or error also leads to recv, whose result of 0 or less closes the link; passed
        // over, it would make poll return at once every time.
        if (!(entry.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[16384];
        const ssize_t n = ::recv(fromTill ? link.till : link.server, buffer, sizeof buffer, 0);
        if (n <= 0) {
          Close(link);
          break;
        }
        const std::string bytes(buffer, static_cast<std::size_t>(n));
        if (fault == Fault::Freeze) {
          (fromTill ? link.toServer : link.toTill) += bytes;
          if (fromTill) {
            const std::lock_guard lock(mutex_);
            heldFromTill_ += bytes.size();
            holding_.notify_all();
          }
          continue;
        }
        if (fault == Fault::DropNextReplyAndCut && !fromTill) {
          {
            // Counted before the cut, which the till may see at once.
            const std::lock_guard lock(mutex_);
            ++repliesDropped_;
            // The shared fault is reset only when it is still this one, so a fault set by the test
            // in the meantime is kept.
            if (fault_ == Fault::DropNextReplyAndCut) fault_ = Fault::Forward;
          }
          // The local copy changes too, so that only one reply is dropped even when other links
          // have replies in the same round.
          fault = Fault::Forward;
          Close(link);
          break;
        }
        // The sleep holds up the whole thread, so the delay applies to each chunk in turn and
        // other links wait with it.
        if (fault == Fault::Delay) std::this_thread::sleep_for(delay);
        if (!SendAll(fromTill ? link.server : link.till, bytes)) Close(link);
      }
    }
  }
  for (Link& link : links) Close(link);
}

}  // namespace testsupport
