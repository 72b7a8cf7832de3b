// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pages/motion/MotionPage.h"

#include <QWidget>

#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace servotrim {

// The view of the " Motion Data " tab, bound to MotionPage: the point table,
// the page buttons, the point file buttons and the message line.
class MotionView : public QWidget {
    Q_OBJECT
public:
    explicit MotionView(MotionPage& logic, QWidget* parent = nullptr);
    ~MotionView() override;
    MotionView(const MotionView&) = delete;
    MotionView& operator=(const MotionView&) = delete;

    // One tick of the page: its logic, then what changed into the widgets.
    // The page heartbeat calls it every 25 ms.
    void tick();
    // Copies the controls that changed into the widgets.
    void refresh();

private:
    // Runs an operator event or the tick on the logic, never one inside the other.
    void runAction(void (MotionPage::*action)());
    template <typename Action>
    void act(Action action);
    void onFocusChanged(QWidget* now);
    void showRow(int r, const MotionPage::RowControls& row);
    void showCaptions();
    void showMonitor();
    void showManual();
    QPushButton* quickButton(const QIcon& icon, const char* objectName, void (MotionPage::*action)());
    QLayout* buildMonitor();
    QLayout* buildManual();

    MotionPage& logic_;
    // The logic is never entered twice. Dialogs show after the event or tick
    // has returned, so the timer never waits for one.
    bool busy_ = false;
    QMetaObject::Connection focusWatch_;

    // What the widgets show, to copy only what changed.
    MotionPage::Controls shown_;
    bool everShown_ = false;
    std::uint64_t captionsShown_ = 0;

    std::array<QPushButton*, MotionPage::kRows> runButtons_{};
    std::array<QComboBox*, MotionPage::kRows> modeBoxes_{};
    std::array<std::array<QLineEdit*, MotionPage::kValueCount>, MotionPage::kRows> cells_{};
    std::array<QPushButton*, MotionPage::kPages> pageButtons_{};
    QPushButton* saveToMotor_;
    QPushButton* openFile_;
    QPushButton* saveFile_;
    QLabel* message_;
    std::array<QLabel*, MotionPage::kCaptionCount> labels_{};
    QLineEdit* repeat_;
    QLineEdit* testSpeed_;
    QLineEdit* inchingStep_;

    // Runs and the live monitor.
    QPushButton* home_ = nullptr;
    QLineEdit* statusWord_ = nullptr;
    QLabel* statusText_ = nullptr;
    QLineEdit* position_ = nullptr;
    QLineEdit* speed_ = nullptr;
    QLineEdit* torque_ = nullptr;
    QPushButton* servo_ = nullptr;
    QLabel* alarm_ = nullptr;
    QLabel* busyLamp_ = nullptr;
    QLabel* warningLamp_ = nullptr;

    // Manual operation.
    QSlider* testSpeedSlider_ = nullptr;
    QSlider* jogSpeedSlider_ = nullptr;
    QRadioButton* jogRadio_ = nullptr;
    QRadioButton* inchingRadio_ = nullptr;
    QPushButton* plus_ = nullptr;
    QPushButton* minus_ = nullptr;
    QComboBox* capturePoint_ = nullptr;
};

} // namespace servotrim
