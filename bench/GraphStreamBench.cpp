// SPDX-License-Identifier: Apache-2.0
// End to end: the virtual motor on a pty at 230400 bits per second streams
// samples at the fastest sampling the graph window allows (K89 5, one sample
// every 2.5 ms) while the real receiver thread, the Command page draining the
// ring every 25 ms, the graph window's 25 ms tick and the plot panel's 30 ms
// tick with its repaints run on Qt timers as in the tool. The motor runs in a
// child process, so the CPU figures are the tool's alone.
//
//   graph_bench --benchmark_filter=Stream --stream_seconds=600
//
// Figures: samples the motor sent (and dropped itself because the line was
// busy), samples that reached the history, lines the ring dropped, CPU of the
// tool's process per second of streaming, the longest gap between two ticks
// of the draining page.

#include "app/Runtime.h"
#include "gui/graph/PlotPaint.h"
#include "link/PosixSerialDevice.h"
#include "pages/graph/GraphWindowLogic.h"
#include "pages/terminal/CommandPage.h"
#include "sim/SimServer.h"
#include "tests/support/Fakes.h"

#include "bench/PipeLine.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using servotrim::bench::forkWithPipes;
using servotrim::bench::readPipeLine;

using namespace servotrim;

int streamSeconds = 60;
constexpr int kBaud = 230400;
constexpr int kBaudIndex = 5;
constexpr int kDrainAfterStopMs = 500;

double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The virtual motor in a process of its own: it reports its pty's path, serves
// until told to stop, then reports what it sent.
class MotorProcess {
public:
    ~MotorProcess() { finish(); }

    // Forks before the tool starts any thread of its own.
    bool start(std::string& path)
    {
        pid_ = forkWithPipes(commandFd_, replyFd_, [](int commands, int replies) { serve(commands, replies); });
        if (pid_ < 0)
            return false;
        return readPipeLine(replyFd_, path) && path.rfind("/dev/", 0) == 0;
    }

    // Stops the motor; samples it sent and samples it dropped itself.
    bool finish(unsigned long* sent = nullptr, unsigned long* dropped = nullptr)
    {
        if (pid_ <= 0)
            return false;
        [[maybe_unused]] const auto n = ::write(commandFd_, "q", 1);
        std::string line;
        unsigned long s = 0;
        unsigned long d = 0;
        const bool ok = readPipeLine(replyFd_, line) && std::sscanf(line.c_str(), "%lu %lu", &s, &d) == 2;
        if (sent != nullptr)
            *sent = s;
        if (dropped != nullptr)
            *dropped = d;
        ::close(commandFd_);
        ::close(replyFd_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return ok;
    }

private:
    [[noreturn]] static void serve(int commandFd, int replyFd)
    {
        sim::SimOptions options;
        options.engine.baud = kBaud;
        sim::SimServer server;
        if (!server.start(options)) {
            ::dprintf(replyFd, "!%s\n", server.lastError().c_str());
            ::_exit(1);
        }
        ::dprintf(replyFd, "%s\n", server.slavePath().c_str());
        char c = 0;
        [[maybe_unused]] const auto n = ::read(commandFd, &c, 1);
        const auto counts = server.withEngine([](sim::MotorEngine& e) {
            return std::pair<unsigned long, unsigned long>(e.samplesSent(), e.samplesDropped());
        });
        server.stop();
        ::dprintf(replyFd, "%lu %lu\n", counts.first, counts.second);
        ::_exit(0);
    }

    pid_t pid_ = -1;
    int commandFd_ = -1;
    int replyFd_ = -1;
};

// Runs the event loop for ms milliseconds.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_StreamEndToEnd(benchmark::State& bm)
{
    MotorProcess motor;
    std::string path;
    if (!motor.start(path)) {
        bm.SkipWithError(("the virtual motor did not start: " + path).c_str());
        return;
    }
    static int argc = 1;
    static char name[] = "graph_bench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv); // lives to the end of the process

    PosixSerialDevice device;
    SystemClock clock;
    testing::ScriptedUi ui;
    Runtime runtime{device, clock, ui, DataFolder(SERVOTRIM_DATA_DIR)};
    AppState& state = runtime.state;
    SerialPort& port = runtime.port();
    SampleHistory& samples = runtime.samples();
    AppContext& ctx = runtime.context();
    CommandPage command{ctx};
    PlotPanelLogic tool{state.settings, state.sampling, samples};
    GraphWindowLogic graph{ctx, tool};

    port.portPath = path;
    port.baudIndex = kBaudIndex;
    port.open();
    if (!port.isOpen()) {
        bm.SkipWithError(("cannot open " + path).c_str());
        return;
    }
    runtime.startReceiver();
    state.settings.language = 0;
    state.connection.motorType = MotorType::Direct;
    state.coordination.activePage = CommandPage::kPage;
    // The connection page leaves the motor's echo off.
    port.sendText("W.1=6049,K66.1=9\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    port.flushInput();
    state.settings.graphSamplingSetting = GraphWindowLogic::kFastestSampling;

    std::int64_t repaints = 0;
    std::int64_t longestGapMs = 0;
    QElapsedTimer sinceTick;
    QImage image(kPlotClientWidth, kPlotClientHeight, QImage::Format_RGB32);
    PlotPanelLogic::Picture picture;
    std::uint64_t repaintShown = tool.repaintRevision();

    QTimer commandTimer;
    QTimer graphTimer;
    QTimer panelTimer;
    for (QTimer* t : {&commandTimer, &graphTimer, &panelTimer})
        t->setTimerType(Qt::PreciseTimer);
    commandTimer.setInterval(25);
    graphTimer.setInterval(GraphWindowLogic::kTickMs);
    panelTimer.setInterval(PlotPanelLogic::kTickMs);
    QObject::connect(&commandTimer, &QTimer::timeout, [&] {
        if (sinceTick.isValid()) {
            longestGapMs = std::max<std::int64_t>(longestGapMs, sinceTick.restart());
        } else {
            sinceTick.start();
        }
        command.tick();
    });
    QObject::connect(&graphTimer, &QTimer::timeout, [&] { graph.tick(); });
    QObject::connect(&panelTimer, &QTimer::timeout, [&] {
        tool.tick();
        if (repaintShown == tool.repaintRevision())
            return;
        repaintShown = tool.repaintRevision();
        image.fill(Qt::white);
        QPainter painter(&image);
        tool.computePicture(picture);
        paintPlot(painter, picture);
        ++repaints;
    });

    double wall = 0;
    double cpu = 0;
    for (auto _ : bm) {
        commandTimer.start();
        graphTimer.start();
        panelTimer.start();
        graph.openGraphWindow();
        const double wall0 = wallSeconds();
        const double cpu0 = processCpuSeconds();
        runFor(streamSeconds * 1000);
        wall = wallSeconds() - wall0;
        cpu = processCpuSeconds() - cpu0;
        graph.onClose();
        runFor(kDrainAfterStopMs); // what was on its way still arrives
        commandTimer.stop();
        graphTimer.stop();
        panelTimer.stop();
    }
    runtime.shutDown();

    unsigned long sent = 0;
    unsigned long motorDropped = 0;
    if (!motor.finish(&sent, &motorDropped)) {
        bm.SkipWithError("the virtual motor did not report");
        return;
    }
    const auto stored = samples.storedCount();
    bm.counters["samples_sent"] = static_cast<double>(sent);
    bm.counters["samples_stored"] = static_cast<double>(stored);
    bm.counters["samples_lost"] = static_cast<double>(sent) - static_cast<double>(stored);
    bm.counters["motor_dropped"] = static_cast<double>(motorDropped);
    bm.counters["ring_dropped"] = static_cast<double>(runtime.ring().droppedLines());
    bm.counters["overlong_lines"] = static_cast<double>(port.overLongLines());
    bm.counters["samples_per_s"] = static_cast<double>(sent) / wall;
    bm.counters["repaints"] = static_cast<double>(repaints);
    bm.counters["process_cpu_%"] = 100.0 * cpu / wall;
    bm.counters["longest_tick_gap_ms"] = static_cast<double>(longestGapMs);
    if (!ui.messages.empty())
        bm.SetLabel(ui.messages.front());
}
BENCHMARK(BM_StreamEndToEnd)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Our own flag first: the benchmark library refuses flags it does not know.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        constexpr const char* kFlag = "--stream_seconds=";
        if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) == 0) {
            streamSeconds = std::max(1, std::atoi(argv[i] + std::strlen(kFlag)));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
