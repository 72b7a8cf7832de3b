// SPDX-License-Identifier: Apache-2.0
// Line assembly fed arbitrary bytes in arbitrary chunks, with silences,
// flushes and device losses in between, checked against a plain model.
//
// Input: the first byte sets the fake device's largest read (0 means 4096).
// Then every byte is line data, except 0xFE which starts a command:
//   0xFE 'c'        end the current chunk (feed it to the device)
//   0xFE 'p'        one receiver pass, lines taken from the ring
//   0xFE 's'        silence: passes until the device is drained and quiet
//   0xFE 'f'        flushInput with whatever is still pending
//   0xFE 'h'        the device hangs up; the port is opened again later
//   0xFE 'r' b n    a run of n * 2 bytes b (reaches the slot limit quickly)
//   0xFE 0xFE       a literal 0xFE byte
// Any other command byte just ends the chunk.

#include "FuzzCheck.h"

#include "app/AppState.h"
#include "link/LineRing.h"
#include "link/SerialPort.h"
#include "tests/support/Fakes.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

using servotrim::AppState;
using servotrim::LineRing;
using servotrim::RingLine;
using servotrim::SerialPort;
using servotrim::testing::FakeSerialDevice;
using servotrim::testing::Transcript;

namespace {

// What the receiver should produce from the bytes it has taken off the device:
// CR ends a line and is kept, LF never enters one, a line longer than a slot
// (CR included) is dropped whole.
class Model {
public:
    void fed(const std::string& bytes) { stream_ += bytes; }

    // Runs the model over every byte the device has handed out so far.
    void catchUp(std::size_t pendingOnDevice)
    {
        const std::size_t handedOut = stream_.size() - pendingOnDevice;
        for (; done_ < handedOut; ++done_) {
            const char byte = stream_[done_];
            if (byte == '\n')
                continue;
            partial_ += byte;
            if (byte != '\r')
                continue;
            if (partial_.size() <= static_cast<std::size_t>(LineRing::kMaxLineLength))
                expected_.push_back(partial_);
            else
                ++overLong_;
            partial_.clear();
        }
    }

    // A flush or a loss throws away everything handed out so far.
    void resync(std::size_t pendingOnDevice, std::uint64_t overLong)
    {
        done_ = stream_.size() - pendingOnDevice;
        partial_.clear();
        expected_.clear();
        overLong_ = overLong;
    }

    std::deque<std::string>& expected() { return expected_; }
    std::uint64_t overLong() const { return overLong_; }

private:
    std::string stream_;
    std::size_t done_ = 0;
    std::string partial_;
    std::deque<std::string> expected_;
    std::uint64_t overLong_ = 0;
};

struct Rig {
    Transcript transcript;
    FakeSerialDevice device{transcript};
    LineRing ring;
    AppState state;
    SerialPort port{device, ring};
    Model model;
    std::uint64_t losses = 0;

    void checkLine(std::string_view line)
    {
        FUZZ_CHECK(line.size() >= 1 && line.size() <= static_cast<std::size_t>(LineRing::kMaxLineLength));
        FUZZ_CHECK(line.back() == '\r');
        FUZZ_CHECK(line.find('\n') == std::string_view::npos);
        FUZZ_CHECK(line.find('\r') == line.size() - 1);
        model.catchUp(device.pendingBytes());
        auto& expected = model.expected();
        FUZZ_CHECK(!expected.empty());
        FUZZ_CHECK(expected.front() == line);
        expected.pop_front();
    }

    // One receiver pass; returns the number of lines it stored.
    int pass()
    {
        port.receivePass();
        int taken = 0;
        RingLine line;
        while (ring.take(line)) {
            FUZZ_CHECK(line.text[static_cast<std::size_t>(line.length)] == '\0');
            checkLine(line.view());
            ++taken;
        }
        FUZZ_CHECK(taken <= 15);
        if (port.lossCount() != losses) {
            losses = port.lossCount();
            FUZZ_CHECK(!port.isOpen());
            model.resync(device.pendingBytes(), port.overLongLines());
        }
        return taken;
    }

    void reopenIfLost()
    {
        if (!port.isOpen()) {
            port.open();
            FUZZ_CHECK(port.isOpen());
        }
    }

    void drain()
    {
        for (int guard = 0;; ++guard) {
            FUZZ_CHECK(guard < 100000); // every pass with bytes pending must make progress
            reopenIfLost();
            const int taken = pass();
            if (taken == 0 && device.pendingBytes() == 0 && port.isOpen())
                break;
        }
        model.catchUp(device.pendingBytes());
        FUZZ_CHECK(model.expected().empty());
        FUZZ_CHECK(model.overLong() == port.overLongLines());
    }

    void feed(std::string& chunk)
    {
        if (chunk.empty())
            return;
        model.fed(chunk);
        device.feed(chunk);
        chunk.clear();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Rig rig;
    rig.device.maxChunk = data[0] == 0 ? 4096 : data[0];
    rig.port.portPath = "/dev/fake0";
    rig.port.open();
    FUZZ_CHECK(rig.port.isOpen());

    std::string chunk;
    for (std::size_t i = 1; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (byte != 0xFE) {
            chunk += static_cast<char>(byte);
            continue;
        }
        if (++i >= size)
            break;
        const auto command = static_cast<unsigned char>(data[i]);
        if (command == 0xFE) {
            chunk += static_cast<char>(0xFE);
            continue;
        }
        rig.feed(chunk);
        switch (command) {
        case 'p':
            rig.reopenIfLost();
            rig.pass();
            break;
        case 's': rig.drain(); break;
        case 'f':
            rig.port.flushInput();
            FUZZ_CHECK(rig.ring.empty());
            if (rig.port.lossCount() != rig.losses)
                rig.losses = rig.port.lossCount();
            rig.model.resync(rig.device.pendingBytes(), rig.port.overLongLines());
            break;
        case 'h': rig.device.hangUp(); break;
        case 'r':
            if (i + 2 < size) {
                chunk.append(static_cast<std::size_t>(data[i + 2]) * 2, static_cast<char>(data[i + 1]));
                i += 2;
            }
            break;
        default: break;
        }
    }
    rig.feed(chunk);
    rig.drain();
    return 0;
}
