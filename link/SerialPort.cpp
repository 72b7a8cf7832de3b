// SPDX-License-Identifier: Apache-2.0
#include "link/SerialPort.h"

#include "link/Trace.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>

namespace servotrim {

namespace {

// Window-thread entry into ioMutex: tells the receiver to step aside so a
// flush or close is not kept waiting behind a burst of reads.
class WaiterLock {
public:
    WaiterLock(std::mutex& m, std::atomic<int>& waiters, SerialDevice& device) : waiters_(waiters)
    {
        waiters_.fetch_add(1, std::memory_order_acq_rel);
        device.wake(); // the receiver may be waiting for input, lock held
        lock_ = std::unique_lock<std::mutex>(m);
        waiters_.fetch_sub(1, std::memory_order_acq_rel);
    }

private:
    std::atomic<int>& waiters_;
    std::unique_lock<std::mutex> lock_;
};

} // namespace

int baudRateForIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(kBaudTable.size()))
        return 0;
    return kBaudTable[static_cast<std::size_t>(index)];
}

std::int32_t portNumberFromPath(std::string_view path)
{
    std::size_t end = path.size();
    std::size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(path[begin - 1])))
        --begin;
    // Keep the last few digits only, so a silly name cannot overflow.
    begin = std::max(begin, end > 6 ? end - 6 : 0);
    std::int32_t value = 0;
    for (std::size_t i = begin; i < end; ++i)
        value = value * 10 + (path[i] - '0');
    return value;
}

namespace {

// A stable link is numbered by the port it names now.
std::string linkTarget(const std::string& path)
{
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_symlink(path, ec))
        return path;
    const auto target = std::filesystem::canonical(path, ec);
    return ec ? path : target.string();
}

} // namespace

SerialPort::SerialPort(SerialDevice& device, LineRing& ring) : device_(device), ring_(ring) {}

void SerialPort::setExtraPorts(std::vector<PortEntry> ports) { extraPorts_ = std::move(ports); }

int SerialPort::enumeratePorts(const PortLister& lister)
{
    std::optional<std::vector<PortEntry>> listed;
    if (lister) {
        listed = lister();
    } else {
        listed.emplace();
    }
    if (!listed && extraPorts_.empty())
        return -1;

    std::vector<PortEntry> ports;
    auto add = [&ports](PortEntry entry) {
        if (entry.path.empty() || ports.size() >= kMaxPorts)
            return;
        // A port named on the command line by its kernel name is listed by its stable one.
        const bool known = std::any_of(ports.begin(), ports.end(), [&](const PortEntry& p) {
            return p.path == entry.path || (!entry.device.empty() && p.path == entry.device);
        });
        if (!known)
            ports.push_back(std::move(entry));
    };
    for (const auto& entry : extraPorts_)
        add(entry);
    if (listed) {
        for (auto& entry : *listed)
            add(std::move(entry));
    }

    portList = std::move(ports);
    portCount = static_cast<std::int32_t>(portList.size());
    return portCount;
}

void SerialPort::open()
{
    if (isOpen())
        close();
    comNumber = portNumberFromPath(linkTarget(portPath));
    if (portPath.empty()) {
        lastOpenError_ = "no port selected";
        return;
    }
    {
        WaiterLock io(ioMutex_, ioWaiters_, device_);
        std::lock_guard<std::mutex> write(writeMutex_);
        if (!device_.open(portPath, baudRateForIndex(baudIndex))) {
            lastOpenError_ = device_.lastError();
            return;
        }
        lastOpenError_.clear();
        baud_.store(baudRateForIndex(baudIndex), std::memory_order_relaxed);
        sendsSeen_ = sends_.load(std::memory_order_acquire);
        bytesSinceSend_ = lastReplyBytes_ = 0;
        partialFill_ = 0;
        discarding_ = false;
        inPos_ = inEnd_ = 0;
    }
    isOpen_.store(true, std::memory_order_release);
    if (receiverWake_)
        receiverWake_();
    if (openedListener_)
        openedListener_(comNumber, baudIndex);
}

void SerialPort::close()
{
    isOpen_.store(false, std::memory_order_release);
    WaiterLock io(ioMutex_, ioWaiters_, device_);
    std::lock_guard<std::mutex> write(writeMutex_);
    device_.close();
    partialFill_ = 0;
    discarding_ = false;
    inPos_ = inEnd_ = 0;
}

bool SerialPort::sendText(std::string_view text)
{
    if (!isOpen())
        return false;
    if (text.empty())
        return true;
    bool written = true;
    {
        std::lock_guard<std::mutex> write(writeMutex_);
        if (!device_.isOpen())
            return false;
        // What comes back from here on answers this: counted before a fast
        // motor's first byte can be.
        sends_.fetch_add(1, std::memory_order_release);
        written = device_.write(text.data(), text.size());
        if (auto* trace = trace_.load(std::memory_order_acquire); trace != nullptr && written)
            trace->sent(text);
    }
    if (written)
        return true;
    // A write that cannot complete leaves a cut command on the line: the port
    // is as good as unplugged.
    WaiterLock io(ioMutex_, ioWaiters_, device_);
    if (isOpen())
        markLost(device_.lastError());
    return false;
}

void SerialPort::wakeReceiver() { device_.wake(); }

void SerialPort::setInputListener(std::function<void()> listener)
{
    WaiterLock io(ioMutex_, ioWaiters_, device_);
    inputListener_ = std::move(listener);
}

void SerialPort::flushInput()
{
    {
        WaiterLock io(ioMutex_, ioWaiters_, device_);
        ring_.clear();
        partialFill_ = 0;
        discarding_ = false;
        inPos_ = inEnd_ = 0;
        bytesSinceSend_ = 0;
        sendsSeen_ = sends_.load(std::memory_order_acquire);
        if (isOpen()) {
            std::array<unsigned char, 100> sink{};
            std::size_t drained = 0;
            while (drained < sink.size()) {
                const int n = device_.read(sink.data(), sink.size() - drained, 10);
                if (n == SerialDevice::kLost) {
                    markLost(device_.lastError());
                    break;
                }
                if (n <= 0)
                    break;
                drained += static_cast<std::size_t>(n);
            }
        }
    }
    if (flushObserver)
        flushObserver();
}

std::string SerialPort::lossReason() const
{
    std::lock_guard<std::mutex> lock(reasonMutex_);
    return lossReason_;
}

void SerialPort::markLost(const std::string& reason)
{
    // Called with ioMutex held, from the receiver, a flush or a failed write.
    isOpen_.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> write(writeMutex_);
        device_.close();
    }
    {
        std::lock_guard<std::mutex> lock(reasonMutex_);
        lossReason_ = reason.empty() ? std::string("device lost") : reason;
    }
    partialFill_ = 0;
    discarding_ = false;
    inPos_ = inEnd_ = 0;
    lossCount_.fetch_add(1, std::memory_order_acq_rel);
    if (inputListener_)
        inputListener_();
}

int SerialPort::readLine()
{
    // At most one device read per call, so a line-less stream of noise cannot
    // hold the port lock for ever; and none when the call starts on buffered
    // bytes, so a line cut at the buffer's end waits in the caller (which
    // lets the rest gather) instead of in a read that wakes for one byte.
    bool readOnce = inPos_ != inEnd_;
    for (;;) {
        if (inPos_ == inEnd_) {
            if (readOnce)
                return 0;
            readOnce = true;
            const int n = device_.read(inBuffer_.data(), inBuffer_.size(), 10);
            if (n == SerialDevice::kLost) {
                markLost(device_.lastError());
                return 0;
            }
            if (n <= 0)
                return 0; // silence: the partial line waits for the next call
            countReceived(n);
            inPos_ = 0;
            inEnd_ = static_cast<std::size_t>(n);
        }
        while (inPos_ < inEnd_) {
            const char byte = static_cast<char>(inBuffer_[inPos_++]);
            if (byte == '\n')
                continue;
            if (discarding_) {
                if (byte == '\r') {
                    discarding_ = false;
                    overLong_.fetch_add(1, std::memory_order_relaxed);
                }
                continue;
            }
            if (partialFill_ >= LineRing::kMaxLineLength) {
                // No room left for this byte: the whole line is dropped, never wrapped.
                partialFill_ = 0;
                if (byte == '\r') {
                    overLong_.fetch_add(1, std::memory_order_relaxed);
                } else {
                    discarding_ = true;
                }
                continue;
            }
            partialLine_[static_cast<std::size_t>(partialFill_++)] = byte;
            if (byte == '\r') {
                const int length = partialFill_;
                partialLine_[static_cast<std::size_t>(length)] = '\0';
                partialFill_ = 0;
                return length;
            }
        }
    }
}

int SerialPort::napMsForBaud(int baud)
{
    if (baud <= 0)
        return kMaxNapMs;
    const int ms = (kNapBytes * 10 * 1000 + baud - 1) / baud; // 10 bits a byte
    return std::clamp(ms, kMinNapMs, kMaxNapMs);
}

void SerialPort::countReceived(int bytes)
{
    const auto sends = sends_.load(std::memory_order_acquire);
    if (sends != sendsSeen_) {
        // A command went out since: what came before answered the last one.
        sendsSeen_ = sends;
        if (bytesSinceSend_ > 0)
            lastReplyBytes_ = bytesSinceSend_;
        bytesSinceSend_ = 0;
    }
    bytesSinceSend_ += bytes;
}

int SerialPort::replyNapMs(int bytes, int baud)
{
    if (baud <= 0)
        return kMaxReplyNapMs;
    // 10 bits a byte, and a millisecond for a line that delivers in pieces.
    const long long ms = (static_cast<long long>(bytes) * 10 * 1000 + baud - 1) / baud + 1;
    return static_cast<int>(std::clamp<long long>(ms, kMinNapMs, kMaxReplyNapMs));
}

bool SerialPort::receivePass(int idleWaitMs)
{
    if (!isOpen())
        return false;
    passYielded_ = false;
    for (int pass = 0; pass < 15; ++pass) {
        if (ioWaiters_.load(std::memory_order_acquire) > 0) {
            passYielded_ = true;
            break; // a flush or close is waiting: let it in during our pause
        }
        // A reply trickles in a few bytes at a time and would wake us for
        // each: let the rest of it gather first (at most a page's tick). The
        // device still tells a hang-up at once. A nap left from the last call
        // is taken first: the pass limit does not cut a reply in two.
        const bool napped = pendingNapMs_ > 0;
        if (napped)
            device_.pause(pendingNapMs_);
        std::lock_guard<std::mutex> io(ioMutex_);
        if (!isOpen())
            break;
        // Nothing buffered: sleep in the device until bytes come, rather than
        // waking every few milliseconds on a quiet line. A flush, close or
        // stop wakes it.
        bool burstBegins = false;
        if (idleWaitMs > 0 && inPos_ == inEnd_) {
            const auto waitFrom = std::chrono::steady_clock::now();
            if (!device_.waitForInput(idleWaitMs))
                break;
            // Input that was there after a nap is the rest of a burst; input
            // we had to wait for begins one.
            burstBegins = !napped || std::chrono::steady_clock::now() - waitFrom >= std::chrono::milliseconds(1);
        }
        const int length = readLine();
        pendingNapMs_ = 0;
        if (idleWaitMs > 0 && inPos_ == inEnd_) {
            // Exactly as much as the last command's answer, and no line cut: all here.
            const bool whole = partialFill_ == 0 && bytesSinceSend_ == lastReplyBytes_;
            if (burstBegins && !whole) {
                // The first bytes of a burst are seldom all of it: wait for the
                // rest at once. They may have come in one piece just now, so
                // the time is the whole reply's.
                const int bytes = lastReplyBytes_ > bytesSinceSend_ ? lastReplyBytes_ : kNapBytes;
                pendingNapMs_ = replyNapMs(bytes, baud_.load(std::memory_order_relaxed));
            } else if (partialFill_ > 0) {
                // Longer than the last: only a line cut in the middle is worth another nap.
                pendingNapMs_ = napMsForBaud(baud_.load(std::memory_order_relaxed));
            }
        }
        if (length < 1)
            continue;
        const bool stored = ring_.store(partialLine_.data(), length);
        if (auto* trace = trace_.load(std::memory_order_acquire))
            trace->received({partialLine_.data(), static_cast<std::size_t>(length)}, stored);
        if (inputListener_)
            inputListener_();
    }
    return true;
}

} // namespace servotrim
