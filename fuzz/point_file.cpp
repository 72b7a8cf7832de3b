// SPDX-License-Identifier: Apache-2.0
// OPEN from file on any point file: a file of more than 4096 bytes, or one
// that is not all the motor's own point lines, sends nothing; any other goes
// out in one write, each point line ended by its own CR LF. The save waits
// for the motor's listing read back, which never comes here: no "$.1".

#include "FuzzCheck.h"
#include "FuzzFiles.h"

#include "app/Runtime.h"
#include "pages/connection/ListingFile.h"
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
    ui.answerAll(); // the operator chose the file and closed what it said

    // Events, not writes(): a file may well begin with "wait " or read "flush".
    const auto& writes = transcript.events();
    if (size > PointFiles::kMaxPointFileBytes) {
        FUZZ_CHECK(writes.empty());
        FUZZ_CHECK(!ui.messages.empty() && ui.messages.back() == PointFiles::kFileTooBig);
        return 0;
    }
    const auto lines = listing::fileLines(bytes);
    if (listing::checkPointFile(lines, 2)) {
        FUZZ_CHECK(writes.empty());
        FUZZ_CHECK(!ui.messages.empty() && ui.messages.back().starts_with(PointFiles::kPointFileRefused));
        return 0;
    }
    FUZZ_CHECK(!writes.empty());
    std::string expected;
    for (const auto& line : listing::pointLines(lines)) {
        // Only the motor's own point lines: nothing else can start or change it.
        FUZZ_CHECK(line.starts_with("PN") || line.starts_with("ZL"));
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
        expected += line + "\r\n";
    }
    FUZZ_CHECK(writes.front() == expected);
    for (const auto& w : writes)
        FUZZ_CHECK(w.find("$.1") == std::string::npos);
    return 0;
}
