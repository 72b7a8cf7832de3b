// SPDX-License-Identifier: Apache-2.0
#include "app/SettingsFile.h"
#include "tests/app/SettingsFileFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace servotrim::testing {
namespace {

// Makes every write beyond the given size fail, as a full disk does; applies
// to root as well.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Passing RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write fail with an error the settings code can report.
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit drops. The hard limit stays as saved, so the destructor can raise
        // the soft one again without privileges.
        const rlimit limit{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*handler_)(int) = nullptr;
};

TEST_F(SettingsFileTest, FullDiskLeavesTheOldFileWhole)
{
    const std::string old = join(kFull);
    dir.write(kSettingsFileName, old);
    bool written = true;
    {
        // At 0 not even one byte can be written. The block ends before the checks, so files can be
        // written again when results are reported.
        FileSizeLimit full(0);
        written = writeSettings(settings, folder, ui);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"File Write Open Error"});
    EXPECT_EQ(dir.read(kSettingsFileName), old);
    EXPECT_EQ(setFolderEntries(), std::vector<std::string>{"SetFile.set"});
}

} // namespace
} // namespace servotrim::testing
