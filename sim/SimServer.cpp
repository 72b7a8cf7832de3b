// SPDX-License-Identifier: Apache-2.0
#include "sim/SimServer.h"

#include "sim/StateFile.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace servotrim::sim {

namespace {

struct RateEntry {
    int baud;
    speed_t speed;
};

constexpr std::array<RateEntry, 10> kRates = {{{1200, B1200},
                                               {2400, B2400},
                                               {4800, B4800},
                                               {9600, B9600},
                                               {19200, B19200},
                                               {38400, B38400},
                                               {57600, B57600},
                                               {115200, B115200},
                                               {230400, B230400},
                                               {460800, B460800}}};

int baudOf(speed_t speed)
{
    for (const auto& r : kRates) {
        if (r.speed == speed)
            return r.baud;
    }
    return 0;
}

speed_t speedOf(int baud)
{
    for (const auto& r : kRates) {
        if (r.baud == baud)
            return r.speed;
    }
    return B38400;
}

// How long the loop sleeps when nothing is due, and while nobody has the
// slave open (the master then reports a hang-up at once: never spin on it).
constexpr int kIdleWaitMs = 20;

} // namespace

SimServer::SimServer() = default;

SimServer::~SimServer() { stop(); }

std::string SimServer::slavePath() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return slavePath_;
}

std::string SimServer::lastError() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
}

bool SimServer::start(const SimOptions& options)
{
    stop();
    std::lock_guard<std::mutex> lock(mutex_);
    options_ = options;
    engine_ = std::make_unique<MotorEngine>(options_.engine);
    engine_->faults() = options_.faults;
    engine_->onLine = options_.trace;

    if (!options_.statePath.empty()) {
        struct stat st {};
        if (::stat(options_.statePath.c_str(), &st) == 0) {
            std::string error;
            const auto data = loadStateFile(options_.statePath, &error);
            if (!data) {
                // Never overwrite a file we cannot read: it may hold someone's work.
                lastError_ = error;
                engine_.reset();
                return false;
            }
            engine_->loadStored(*data);
        }
        const std::string path = options_.statePath;
        engine_->onStore = [this, path](const StoredData& data) {
            std::string error;
            if (!saveStateFile(path, data, &error) && options_.warn)
                options_.warn("state file not written: " + error);
        };
    }

    int slave = -1;
    std::array<char, 256> name{};
    if (::openpty(&master_, &slave, name.data(), nullptr, nullptr) != 0) {
        lastError_ = std::string("openpty: ") + std::strerror(errno);
        engine_.reset();
        return false;
    }
    // Raw at the motor's rate until the far end sets its own: a program that
    // does not touch termios (cat, socat without options) then just works.
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, speedOf(options_.engine.baud));
    ::cfsetospeed(&tio, speedOf(options_.engine.baud));
    ::tcsetattr(slave, TCSANOW, &tio);
    ::close(slave);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    slavePath_ = name.data();
    lastError_.clear();
    outPending_.clear();
    stopping_ = false;
    hungUp_ = false;
    connected_ = false;
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void SimServer::stop()
{
    stopping_ = true;
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
    running_ = false;
    connected_ = false;
}

void SimServer::hangUp()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
    hungUp_ = true;
    connected_ = false;
    outPending_.clear();
}

void SimServer::pollBaud()
{
    termios tio{};
    // On Linux the master reports the slave's settings: the rate the tool chose.
    if (::tcgetattr(master_, &tio) == 0)
        engine_->setLineBaud(baudOf(::cfgetospeed(&tio)));
}

void SimServer::writePending()
{
    while (!outPending_.empty()) {
        const ssize_t n = ::write(master_, outPending_.data(), outPending_.size());
        if (n > 0) {
            outPending_.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return; // the far end is not reading: try again next turn
        connected_ = false;
        outPending_.clear();
        return;
    }
}

void SimServer::run()
{
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    std::int64_t lastMs = 0;
    std::array<char, 512> buffer{};

    while (!stopping_) {
        bool quiet = false;
        int fd = -1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quiet = engine_->idle() && outPending_.empty();
            fd = master_;
        }
        pollfd p{fd, POLLIN, 0};
        int ready = 0;
        if (fd < 0 || !connected_) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs), [this] { return stopping_.load(); });
            if (stopping_)
                break;
            if (master_ >= 0) {
                p.fd = master_;
                ready = ::poll(&p, 1, 0);
            }
        } else {
            ready = ::poll(&p, 1, quiet ? kIdleWaitMs : 1);
        }

        std::lock_guard<std::mutex> lock(mutex_);
        const bool ours = master_ >= 0 && master_ == p.fd; // not closed by hangUp() meanwhile
        if (ours && ready > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(master_, buffer.data(), buffer.size());
            if (n > 0) {
                connected_ = true;
                pollBaud();
                engine_->receive(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
            } else if (n < 0 && errno == EIO) {
                connected_ = false; // no slave open (Linux): wait for the next one
            }
        } else if (!ours || (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))) {
            connected_ = false;
        } else if (ready == 0) {
            connected_ = true; // no hang-up reported: someone has the slave open
        }

        const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
        const std::int64_t elapsed = std::min<std::int64_t>(nowMs - lastMs, 5000);
        lastMs = nowMs;
        engine_->advance(static_cast<int>(elapsed));
        // Take more only when the last batch is out, so a far end that does not
        // read holds the backlog in the engine, where the stream sees it.
        if (outPending_.empty())
            outPending_ = engine_->takeOutput();
        if (connected_ && master_ >= 0) {
            writePending();
        } else {
            outPending_.clear();
        }
    }
}

} // namespace servotrim::sim
