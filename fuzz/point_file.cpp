// SPDX-License-Identifier: Apache-2.0
// OPEN from file on any point file: a file of more than 4096 bytes sends
// nothing; any other goes out whole in one write, every line ended by CR LF,
// followed by the save.

#include "FuzzCheck.h"
#include "FuzzFiles.h"

#include "app/Runtime.h"
#include "pages/motion/MotionPage.h"
#include "tests/support/Fakes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace servotrim;
using servotrim::testing::FakeClock;
using servotrim::testing::FakeSerialDevice;
using servotrim::testing::ScriptedUi;
using servotrim::testing::Transcript;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto path = writeFuzzFile("points.txt", bytes);

    Transcript transcript;
    FakeSerialDevice device{transcript};
    FakeClock clock{transcript};
    ScriptedUi ui;
    Runtime runtime{device, clock, ui, DataFolder(fuzzFolder())};
    runtime.state.connection.motorType = MotorType::Direct;
    runtime.port().portPath = "/dev/fake";
    runtime.port().open();
    MotionPage page(runtime.context());
    transcript.clear();
    ui.openAnswers.push_back(path.string());
    page.onOpenFromFile();

    // Events, not writes(): a file may well begin with "wait " or read "flush".
    const auto& writes = transcript.events();
    if (size > PointFiles::kMaxPointFileBytes) {
        FUZZ_CHECK(writes.empty());
        FUZZ_CHECK(!ui.messages.empty() && ui.messages.back() == PointFiles::kFileTooBig);
        return 0;
    }
    FUZZ_CHECK(!writes.empty());
    const std::string& sent = writes.front();
    FUZZ_CHECK(sent.size() >= 5 && sent.substr(sent.size() - 5) == "$.1\r\n");
    std::string expected;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            expected.push_back('\r');
        expected.push_back(bytes[i]);
    }
    FUZZ_CHECK(sent.substr(0, sent.size() - 5) == expected);
    return 0;
}
