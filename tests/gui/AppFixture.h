// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "gui/Application.h"
#include "link/PosixSerialDevice.h"
#include "tests/gui/DialogDriver.h"
#include "tests/gui/NamedChild.h"
#include "tests/support/TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace servotrim::testing {

// The real device, with every write also handed to a test's observer.
class ObservedDevice final : public SerialDevice {
public:
    bool open(const std::string& path, int baud) override { return real_.open(path, baud); }
    int read(unsigned char* buffer, std::size_t capacity, int timeoutMs) override
    {
        return real_.read(buffer, capacity, timeoutMs);
    }
    bool write(const char* data, std::size_t length) override
    {
        if (onWrite)
            onWrite(std::string(data, length));
        // A line the motor never gets, as a noisy line loses it.
        if (loses && loses(std::string(data, length)))
            return true;
        return real_.write(data, length);
    }
    bool waitForInput(int timeoutMs) override { return real_.waitForInput(timeoutMs); }
    bool waitsForInput() const override { return real_.waitsForInput(); }
    void wake() override { real_.wake(); }
    void close() override { real_.close(); }
    bool isOpen() const override { return real_.isOpen(); }
    std::string lastError() const override { return real_.lastError(); }

    std::function<void(const std::string&)> onWrite; // window thread only
    std::function<bool(const std::string&)> loses;   // window thread only

private:
    PosixSerialDevice real_;
};

// The real application with its real dialogs, offscreen, in a data folder of
// its own; the driver answers the dialogs by their own buttons.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy(std::filesystem::path(SERVOTRIM_SOURCE_DIR) / "data", dir.path(),
                              std::filesystem::copy_options::recursive);
    }

    Application::Options options(const std::string& simulate)
    {
        Application::Options o;
        o.simulate = simulate;
        o.dataDir = dir.path().string();
        o.lockDir = dir.path().string();
        o.systemPorts = false;
        return o;
    }

    template <class W>
    static W* find(Application& app, const char* name)
    {
        return namedChild<W>(*app.window(), name);
    }
    static QTabWidget* tabs(Application& app) { return find<QTabWidget>(app, "tabs"); }
    static std::string typeText(Application& app)
    {
        return find<QLineEdit>(app, "controlTypeField")->text().toStdString();
    }
    static std::string statusText(Application& app) { return find<QLabel>(app, "statusLine")->text().toStdString(); }

    bool connect(Application& app, const std::string& type)
    {
        return waitFor([&] { return typeText(app) == type; });
    }

    TempDir dir;
    DialogDriver dialogs;
};

} // namespace servotrim::testing
