// SPDX-License-Identifier: Apache-2.0
// Lines per second and CPU through the receiver: a writer thread feeds sample
// lines into a pseudo-terminal as fast as it takes them, the real SerialPort on a
// PosixSerialDevice assembles them, and the benchmark thread takes them from
// the ring the way a page does.

#include "app/AppState.h"
#include "link/LineRing.h"
#include "link/PosixSerialDevice.h"
#include "link/ReceiverLoop.h"
#include "link/SerialPort.h"
#include "tests/support/Fakes.h"
#include "tests/support/Pty.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using servotrim::AppState;
using servotrim::LineRing;
using servotrim::PosixSerialDevice;
using servotrim::ReceiverLoop;
using servotrim::RingLine;
using servotrim::SerialPort;
using servotrim::testing::PtyPair;

constexpr const char* kSampleLine = "01,120,-35,7,2400\r";
constexpr int kLinesPerIteration = 1000;

double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double threadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Writes the sample line to the pty master at full speed until stopped; the
// pty's buffer and the reader set the pace.
class PtyWriter {
public:
    explicit PtyWriter(int masterFd) : fd_(masterFd)
    {
        for (int i = 0; i < 256; ++i)
            block_ += kSampleLine;
        thread_ = std::thread([this] { run(); });
    }
    ~PtyWriter() { stop(); }
    PtyWriter(const PtyWriter&) = delete;
    PtyWriter& operator=(const PtyWriter&) = delete;

    void stop()
    {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
    }
    double cpuSeconds() const { return cpu_.load(); }

private:
    void run()
    {
        std::size_t offset = 0;
        while (!stop_.load(std::memory_order_relaxed)) {
            const ssize_t n = ::write(fd_, block_.data() + offset, block_.size() - offset);
            if (n > 0) {
                offset = (offset + static_cast<std::size_t>(n)) % block_.size();
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 20);
            } else {
                break;
            }
            cpu_.store(threadCpuSeconds(), std::memory_order_relaxed);
        }
        cpu_.store(threadCpuSeconds());
    }

    int fd_;
    std::string block_;
    std::atomic<bool> stop_{false};
    std::atomic<double> cpu_{0.0};
    std::thread thread_;
};

struct PtyPort {
    PtyPair pty;
    PosixSerialDevice device;
    LineRing ring;
    AppState state;
    SerialPort port{device, ring};

    bool open()
    {
        port.portPath = pty.slavePath();
        port.baudIndex = 4;
        port.open();
        return port.isOpen();
    }
};

// Takes one line the way a page does; false when the ring is empty.
bool takeLine(LineRing& ring, std::int64_t& bytes)
{
    RingLine line;
    if (!ring.take(line))
        return false;
    bytes += line.length;
    benchmark::DoNotOptimize(line);
    return true;
}

void reportCpu(benchmark::State& state, double wall, double process, double writer, double consumer, std::int64_t lines)
{
    const double receiver = process - writer - consumer;
    const double perLine = lines > 0 ? 1e6 / static_cast<double>(lines) : 0.0;
    state.counters["process_cpu_%"] = 100.0 * process / wall;
    state.counters["receiver_cpu_%"] = 100.0 * receiver / wall;
    state.counters["writer_cpu_%"] = 100.0 * writer / wall;
    state.counters["taker_cpu_%"] = 100.0 * consumer / wall;
    state.counters["receiver_cpu_us/line"] = receiver * perLine;
    state.counters["process_cpu_us/line"] = process * perLine;
}

// The real receiver thread: 15 line reads per burst, 5 ms pause between bursts.
void BM_ReceiverThreadFromPty(benchmark::State& state)
{
    PtyPort rig;
    if (!rig.open()) {
        state.SkipWithError("cannot open the pty slave");
        return;
    }
    ReceiverLoop receiver(rig.port);
    PtyWriter writer(rig.pty.masterFd());
    receiver.start();

    std::int64_t lines = 0;
    std::int64_t bytes = 0;
    const double wall0 = wallSeconds();
    const double process0 = processCpuSeconds();
    const double consumer0 = threadCpuSeconds();
    const double writer0 = writer.cpuSeconds();
    for (auto _ : state) {
        for (int taken = 0; taken < kLinesPerIteration;) {
            if (takeLine(rig.ring, bytes)) {
                ++taken;
                continue;
            }
            // An empty ring: look again shortly, like a page timer but finer.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        lines += kLinesPerIteration;
    }
    const double wall = wallSeconds() - wall0;
    const double consumer = threadCpuSeconds() - consumer0;
    const double process = processCpuSeconds() - process0;
    const double writerCpu = writer.cpuSeconds() - writer0;
    receiver.stop();
    writer.stop();
    rig.port.close();

    state.SetItemsProcessed(lines);
    state.SetBytesProcessed(bytes);
    reportCpu(state, wall, process, writerCpu, consumer, lines);
    state.counters["ring_dropped"] = static_cast<double>(rig.ring.droppedLines());
}
BENCHMARK(BM_ReceiverThreadFromPty)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The same port and line assembly with passes back to back (no pause): what
// the read path itself can carry.
void BM_ReceivePassFromPty(benchmark::State& state)
{
    PtyPort rig;
    if (!rig.open()) {
        state.SkipWithError("cannot open the pty slave");
        return;
    }
    PtyWriter writer(rig.pty.masterFd());

    std::int64_t lines = 0;
    std::int64_t bytes = 0;
    const double wall0 = wallSeconds();
    const double process0 = processCpuSeconds();
    const double writer0 = writer.cpuSeconds();
    for (auto _ : state) {
        for (int taken = 0; taken < kLinesPerIteration;) {
            rig.port.receivePass();
            while (takeLine(rig.ring, bytes))
                ++taken;
        }
        lines += kLinesPerIteration;
    }
    const double wall = wallSeconds() - wall0;
    const double process = processCpuSeconds() - process0;
    const double writerCpu = writer.cpuSeconds() - writer0;
    writer.stop();
    rig.port.close();

    state.SetItemsProcessed(lines);
    state.SetBytesProcessed(bytes);
    // Receiver and taker are one thread here.
    reportCpu(state, wall, process, writerCpu, 0.0, lines);
}
BENCHMARK(BM_ReceivePassFromPty)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Line assembly alone on the in-memory device, reads of 256 bytes.
void BM_ReceivePassFake(benchmark::State& state)
{
    servotrim::testing::Transcript transcript;
    servotrim::testing::FakeSerialDevice device(transcript);
    LineRing ring;
    AppState appState;
    SerialPort port(device, ring);
    port.portPath = "/dev/fake0";
    port.open();
    std::string burst;
    for (int i = 0; i < 15; ++i)
        burst += kSampleLine;

    std::int64_t lines = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        device.feed(burst);
        port.receivePass();
        while (takeLine(ring, bytes))
            ++lines;
    }
    state.SetItemsProcessed(lines);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReceivePassFake);

} // namespace
