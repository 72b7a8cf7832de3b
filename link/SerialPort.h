// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/LineRing.h"
#include "link/SerialDevice.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim {

class TrafficTrace;

// A serial port as both programs list it.
struct PortEntry {
    // What is opened: "/dev/serial/by-id/usb-FTDI_..." where the system
    // names the port so, else "/dev/ttyUSB0" or "COM3".
    std::string path;
    std::string description{};  // "FT232R USB UART", may be empty
    std::string device{};       // the kernel's name, "/dev/ttyUSB0"; empty when it is path
    std::string usbId{};        // "0403:6001" for a USB adapter, else empty
    std::string serialNumber{}; // the USB adapter's own, may be empty
    std::string manufacturer{};
};

// Lists the machine's serial ports; nullopt when the listing itself failed.
using PortLister = std::function<std::optional<std::vector<PortEntry>>()>;

// Baud table: index 0 is 38400, not 9600.
inline constexpr std::array<int, 6> kBaudTable = {38400, 9600, 19200, 57600, 115200, 230400};
int baudRateForIndex(int index);

// Record number of a port for the settings file: the trailing decimal number
// of its name (/dev/ttyUSB3 -> 3, /dev/pts/12 -> 12), 0 when it has none.
std::int32_t portNumberFromPath(std::string_view path);

// The one serial port of the program. Window thread: enumerate, open, send,
// close, flush. Receiver thread: readLine and storing lines, under ioMutex.
class SerialPort {
public:
    static constexpr int kMaxPorts = 100;
    // How long the receiver lets the rest of a line cut in the middle
    // gather: the time of kNapBytes on the line, within these bounds.
    static constexpr int kNapBytes = 32;
    static constexpr int kMinNapMs = 4;
    static constexpr int kMaxNapMs = 8;
    static int napMsForBaud(int baud);
    // After the first bytes of a reply it waits the time the answer to the
    // last command took (kNapBytes while none is known), so a reply to a
    // command sent again comes whole in one read; never longer than a
    // page's tick.
    static constexpr int kMaxReplyNapMs = 25;
    static int replyNapMs(int bytes, int baud);

    SerialPort(SerialDevice& device, LineRing& ring);

    // Told the port's record number and baud index after each successful open,
    // so the settings file keeps the port last used.
    using OpenedListener = std::function<void(std::int32_t comNumber, std::int32_t baudIndex)>;
    void setOpenedListener(OpenedListener listener) { openedListener_ = std::move(listener); }

    // Ports given on the command line (and the virtual motor); they are listed first.
    void setExtraPorts(std::vector<PortEntry> ports);
    // > 0 ports found, 0 none, -1 the listing failed (portList unchanged).
    int enumeratePorts(const PortLister& lister);

    // Opens portList[comIndex]-style selection: set portPath/baudIndex first.
    void open();
    // Sets isOpen to 0 first, then releases the device.
    void close();
    // Writes a command text whole; nothing waits for an answer. False when
    // nothing went out: no port open, or the write failed (the port is then lost).
    bool sendText(std::string_view text);
    // Empties the ring, drops the partial line and drains up to 100 pending bytes.
    void flushInput();

    bool isOpen() const { return isOpen_.load(std::memory_order_acquire); }

    // Receiver side: one pass of line assembly and storing. Returns false when
    // the port is closed. Runs under ioMutex. With idleWaitMs > 0 a pass that
    // finds nothing buffered first waits up to that long for input in the
    // device, and ends when the wait ends without any. Input that woke the
    // wait, and a line cut off in the middle, let the rest gather for a nap
    // (napMsForBaud) before the next look.
    bool receivePass(int idleWaitMs = 0);
    // After a pass: whether the receiver should pause before the next one. It
    // need not when the device waits for input itself, unless the pass made
    // way for a flush or close (which needs the lock meanwhile).
    bool pauseAfterPass() const { return passYielded_ || !device_.waitsForInput(); }
    // Ends the receiver's wait for input at once (stopping it).
    void wakeReceiver();
    // Called after each line stored and each loss of the device, on the
    // thread that saw it (mostly the receiver's), so a window that sleeps at
    // rest can wake. Set or cleared while no pass runs.
    void setInputListener(std::function<void()> listener);

    // Device loss seen by the receiver: a counter that grows per loss, and why.
    std::uint64_t lossCount() const { return lossCount_.load(std::memory_order_acquire); }
    std::string lossReason() const;
    // Lines longer than a slot, dropped whole.
    std::uint64_t overLongLines() const { return overLong_.load(std::memory_order_relaxed); }
    std::string lastOpenError() const { return lastOpenError_; }

    LineRing& ring() { return ring_; }

    // Every text written and every line received also goes to trace; nullptr
    // (the default) traces nothing. The trace must outlive its use here:
    // set nullptr before destroying it.
    void setTrace(TrafficTrace* trace) { trace_.store(trace, std::memory_order_release); }

    // Tests hook this to see FlushInput in their transcript.
    std::function<void()> flushObserver;

    // Fields read directly by the connection page.
    std::string portPath; // port to open
    std::int32_t comNumber = 0;
    std::int32_t baudIndex = 0;
    std::vector<PortEntry> portList;
    std::int32_t portCount = 0;

private:
    // Returns a finished line's length (CR included) or 0; reads at most one
    // block from the device when no buffered byte is left.
    int readLine();
    // Receiver: counts bytes read, per command they answer.
    void countReceived(int bytes);
    void markLost(const std::string& reason);

    SerialDevice& device_;
    LineRing& ring_;
    OpenedListener openedListener_;
    std::vector<PortEntry> extraPorts_;

    std::atomic<bool> isOpen_{false};
    std::mutex ioMutex_;    // a read+store pass, FlushInput and close exclude each other
    std::mutex writeMutex_; // a write and a release of the device exclude each other
    std::atomic<int> ioWaiters_{0};
    std::atomic<int> baud_{kBaudTable[0]}; // set at each open
    std::atomic<std::uint64_t> sends_{0};  // commands written

    // Line assembly, owned by the receiver (and reset by FlushInput).
    std::array<char, LineRing::kSlotBytes> partialLine_{};
    int partialFill_ = 0;
    bool discarding_ = false; // the current line grew past a slot
    bool passYielded_ = false;
    std::uint64_t sendsSeen_ = 0;
    int bytesSinceSend_ = 0; // read since the command sendsSeen_ counts
    int lastReplyBytes_ = 0; // what came between the two commands before, 0 while unknown
    int pendingNapMs_ = 0;   // the nap the next pass begins with: the receiver's alone, read outside ioMutex
    std::array<unsigned char, 256> inBuffer_{};
    std::size_t inPos_ = 0;
    std::size_t inEnd_ = 0;

    std::atomic<TrafficTrace*> trace_{nullptr};
    // The receiver loop's own wake-up, called after each open (set by ReceiverLoop).
    std::function<void()> receiverWake_;
    std::function<void()> inputListener_; // under ioMutex

    std::atomic<std::uint64_t> lossCount_{0};
    std::atomic<std::uint64_t> overLong_{0};
    mutable std::mutex reasonMutex_;
    std::string lossReason_;
    std::string lastOpenError_;

    friend class ReceiverLoop;
};

} // namespace servotrim
