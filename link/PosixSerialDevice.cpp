// SPDX-License-Identifier: Apache-2.0
#include "link/PosixSerialDevice.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace servotrim {

unsigned int termiosSpeed(int baud)
{
    switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return 0;
    }
}

PosixSerialDevice::PosixSerialDevice() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PosixSerialDevice::~PosixSerialDevice()
{
    close();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void PosixSerialDevice::setError(const std::string& what, int err)
{
    std::lock_guard<std::mutex> lock(errorMutex_);
    lastError_ = what + ": " + std::strerror(err);
}

std::string PosixSerialDevice::lastError() const
{
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastError_;
}

bool PosixSerialDevice::open(const std::string& path, int baud)
{
    close();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setError(path, errno);
        return false;
    }
    // One program per port: the lock holds against every program that locks
    // too (root included), TIOCEXCL against the others that open the device.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        setError(path + ": " + std::string(err == EWOULDBLOCK ? kInUse : "lock"), err);
        ::close(fd);
        return false;
    }
    if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
        setError(path + " (exclusive)", errno);
        ::close(fd);
        return false;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        setError(path + " (not a serial device)", errno);
        ::close(fd);
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    // An unknown rate keeps what the device had.
    if (const speed_t speed = termiosSpeed(baud); speed != 0) {
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
    }
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        setError(path + " (settings)", errno);
        ::close(fd);
        return false;
    }
    ::tcflush(fd, TCIOFLUSH);
    fd_.store(fd);
    return true;
}

int PosixSerialDevice::read(unsigned char* buffer, std::size_t capacity, int timeoutMs)
{
    const int fd = fd_.load();
    if (fd < 0)
        return kLost;
    if (capacity == 0)
        return 0;
    // Read first: after a wait for input the bytes are there, and a poll
    // would only cost another system call.
    const ssize_t ready = ::read(fd, buffer, capacity);
    if (ready > 0)
        return static_cast<int>(ready);
    if (ready < 0 && errno != EAGAIN && errno != EINTR) {
        setError("read", errno);
        return kLost;
    }
    pollfd p{fd, POLLIN, 0};
    const int polled = ::poll(&p, 1, timeoutMs);
    if (polled < 0)
        return errno == EINTR ? 0 : kLost;
    if (polled == 0)
        return 0;
    if (p.revents & POLLIN) {
        const ssize_t n = ::read(fd, buffer, capacity);
        if (n > 0)
            return static_cast<int>(n);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return 0;
        // End of file without a hang-up is a spurious wake-up, not a lost device.
        if (n == 0 && !(p.revents & (POLLHUP | POLLERR)))
            return 0;
        setError("read", n == 0 ? EPIPE : errno);
        return kLost;
    }
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        setError("device hung up", p.revents & POLLHUP ? EPIPE : EIO);
        return kLost;
    }
    return 0;
}

bool PosixSerialDevice::waitForInput(int timeoutMs)
{
    const int fd = fd_.load();
    if (fd < 0 || wakeFd_ < 0)
        return true; // read() reports the closed device, or paces the caller
    pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(p, 2, timeoutMs) <= 0)
        return false;
    if (p[1].revents & POLLIN) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
        return false;
    }
    // Input, or a hang-up that read() turns into a lost device.
    return p[0].revents != 0;
}

void PosixSerialDevice::pause(int timeoutMs)
{
    const int fd = fd_.load();
    if (fd < 0 || wakeFd_ < 0) {
        SerialDevice::pause(timeoutMs);
        return;
    }
    // No input events: only a hang-up, an error or a wake ends it early. The
    // wake stays for the wait that follows, which it is meant to end.
    pollfd p[2] = {{fd, 0, 0}, {wakeFd_, POLLIN, 0}};
    ::poll(p, 2, timeoutMs);
}

void PosixSerialDevice::wake()
{
    if (wakeFd_ < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

bool PosixSerialDevice::write(const char* data, std::size_t length)
{
    const int fd = fd_.load();
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // Output buffer full: wait for room, but never for ever.
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, writeLimitMs_);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
                setError(ready == 0 ? "write stalled" : "write", ready == 0 ? ETIMEDOUT : EIO);
                // Drop the cut-off command rather than let it join the next one.
                ::tcflush(fd, TCOFLUSH);
                return false;
            }
            continue;
        }
        setError("write", n < 0 ? errno : EIO);
        ::tcflush(fd, TCOFLUSH);
        return false;
    }
    return true;
}

void PosixSerialDevice::close()
{
    const int fd = fd_.exchange(-1);
    if (fd >= 0) {
        // On a pseudo-terminal the exclusive flag outlives the close: clear it
        // so the port can be opened again.
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
    }
}

} // namespace servotrim
