// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "tests/gui/NamedChild.h"
#include "tests/support/PageFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <functional>

namespace servotrim::testing {

// A wizard page's view on the fake link with the delivered data files: the
// wiring only, the behaviour is tested on the page logic. The receiver runs
// whenever the test waits, so the motor's replies reach the ring.
class WizardDialogFixture : public PageFixture {
protected:
    WizardDialogFixture()
    {
        std::filesystem::copy(std::filesystem::path(SERVOTRIM_SOURCE_DIR) / "data", dir.path(),
                              std::filesystem::copy_options::recursive);
        openPort();
        settings.language = 0;
        coordination.activePage = Tab::Information;
        coordination.wizard.start(); // the first run
        coordination.wizard.markShown();
    }

    // Runs the event loop (and the receiver) until done() or the time is up.
    bool waitFor(const std::function<bool()>& done, int ms = 10000)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            if (elapsed.elapsed() > ms)
                return false;
            drain();
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QTest::qWait(5);
        }
        return true;
    }

    template <typename T>
    static T* child(const QWidget& parent, const char* name)
    {
        return namedChild<T>(parent, name);
    }

    // On the caption: a radio's click area is its indicator and text, not its whole width.
    static void clickRadio(QRadioButton* radio)
    {
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
    }
};

} // namespace servotrim::testing
