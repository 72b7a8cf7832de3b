// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace servotrim::bench {

// Installed on the application: writes "exposed" to standard output when the
// window it is given is first exposed (its handle, not the widget, gets the
// event), for the start-up benchmark to time.
class FirstExpose : public QObject {
public:
    explicit FirstExpose(std::function<const QWidget*()> window) : window_(std::move(window)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!told_ && event->type() == QEvent::Expose) {
            const QWidget* window = window_();
            if (window != nullptr && watched == window->windowHandle() && window->windowHandle()->isExposed()) {
                told_ = true;
                std::fputs("exposed\n", stdout);
                std::fflush(stdout);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<const QWidget*()> window_;
    bool told_ = false;
};

} // namespace servotrim::bench
