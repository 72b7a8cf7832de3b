// SPDX-License-Identifier: Apache-2.0
#include "tests/support/Pty.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace servotrim::testing {

// Plays the far end of a serial line over a pseudo-terminal, so the code under test can open a
// real device path. The constructor makes the pair and sets it raw, send() and receive() then work
// on the non-blocking master, and hangUp() or the destructor closes what is still open.
PtyPair::PtyPair()
{
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // Raw mode turns off echo and the translation of CR and LF, so bytes pass unchanged and what
    // send() writes does not come back in receive().
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    slavePath_ = name;
    // Keep one slave descriptor so the master does not see a hang-up before
    // the code under test opens the port; close it to let TIOCEXCL be tested.
    slaveKeepAlive_ = slave;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair()
{
    if (slaveKeepAlive_ >= 0)
        ::close(slaveKeepAlive_);
    if (master_ >= 0)
        ::close(master_);
}

void PtyPair::send(const std::string& bytes) const
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // No room in the terminal or a signal broke in: wait up to 100 ms, then go on from
            // done, so a partial write repeats nothing.
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            throw std::runtime_error("pty write failed");
        }
    }
}

std::string PtyPair::receive(int timeoutMs, const std::string& until) const
{
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // An empty until never ends the wait early: what arrives before the deadline is collected.
        if (!until.empty() && out.find(until) != std::string::npos)
            return out;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return out;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return out;
        }
        if (until.empty() && n > 0)
            continue;
    }
}

void PtyPair::hangUp()
{
    if (slaveKeepAlive_ >= 0) {
        ::close(slaveKeepAlive_);
        // Marked closed so that the destructor does not close the same number again.
        slaveKeepAlive_ = -1;
    }
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

} // namespace servotrim::testing
