// SPDX-License-Identifier: Apache-2.0
#include "gui/Application.h"

#include "app/CaptionFile.h"
#include "app/DataHome.h"
#include "app/SettingsFile.h"
#include "gui/LanguageSelectDialog.h"
#include "gui/MainWindow.h"
#include "gui/VersionDialog.h"
#include "gui/connection/ConnectionView.h"
#include "gui/graph/GraphWindow.h"
#include "gui/graph/PlotPanel.h"
#include "gui/motion/MotionView.h"
#include "gui/parameters/GainTuningWindow.h"
#include "gui/parameters/ParameterTabView.h"
#include "gui/terminal/CommandView.h"
#include "gui/wizard/ControlTypeDialog.h"
#include "gui/wizard/InputPulseTypeDialog.h"
#include "gui/wizard/OriginSearchDialog.h"
#include "gui/wizard/ResolutionDialog.h"
#include "gui/wizard/WizardDialog.h"
#include "link/PortScan.h"
#include "link/base/ProcessEnvironment.h"
#include "link/base/Utf8Path.h"
#include "sim/VirtualMotor.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <filesystem>

namespace servotrim {

// The operator's hand on the keyboard or mouse may give any page work.
bool InputWake::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Close: heartbeat_.wake(); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

Application::Application(Options options)
    : options_(std::move(options)),
      runtime_(options_.device != nullptr ? *options_.device : static_cast<SerialDevice&>(systemDevice_), clock_, ui_)
{
}

void Application::showPendingDialogs() { ui_.showPending(); }

void Application::endWith(int code)
{
    endedWith_ = code;
    if (onEnd_)
        onEnd_(code);
}

Application::~Application()
{
    runtime_.port().setInputListener(nullptr);
    inputWake_.reset();
    heartbeat_.reset();
    window_.reset();
    runtime_.shutDown();
    if (motor_)
        motor_->stop();
}

std::optional<int> Application::start()
{
    // The receiver runs before any window and idles while no port is open.
    runtime_.startReceiver();

    // One running tool per user: another user's does not block this one.
    const std::filesystem::path lockFile =
        options_.lockDir.empty() ? instanceLockFile(environmentVariable("XDG_RUNTIME_DIR"),
                                                    pathFromUtf8(QDir::tempPath().toStdString()), currentUserId())
                                 : pathFromUtf8(options_.lockDir) / "Tool_TQ8.lock";
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(utf8FromPath(lockFile)));
    if (!lock_->tryLock(0)) {
        ui_.showMessage(MainWindowLogic::kAlreadyRunning);
        return -9;
    }

    const auto home = resolveDataHomeFromEnvironment(
        options_.dataDir, std::filesystem::current_path(),
        installedDefaults(pathFromUtf8(QCoreApplication::applicationDirPath().toStdString())));
    for (const auto& problem : home.problems)
        ui_.showMessage("The data folder could not be set up fully: " + problem);
    runtime_.useDataFolder(DataFolder(home.folder, home.config));
    runtime_.keepEchoJournal();

    if (!options_.traceFile.empty()) {
        std::string error;
        if (!runtime_.traceTo(options_.traceFile, error)) {
            ui_.showMessage("The trace file cannot be written: " + error);
            return 2;
        }
    }

    std::vector<PortEntry> extra;
    if (options_.simulate) {
        motor_ = std::make_unique<VirtualMotor>();
        const auto path = motor_->start(*options_.simulate);
        if (!path) {
            ui_.showMessage("The virtual motor could not start: " + motor_->error());
            return 2;
        }
        extra.push_back({*path, "virtual TQ8 motor (" + *options_.simulate + ")"});
    }
    for (const auto& p : options_.ports)
        extra.push_back({p});
    runtime_.port().setExtraPorts(extra);

    readSettings(state_.settings, ctx_->data, ui_);
    limitGraphSettings(state_.settings);

    PortLister lister;
    if (options_.systemPorts)
        lister = [] { return scanSerialPorts(); };
    connectionPage_ = std::make_unique<ConnectionPage>(*ctx_, lister);
    connectionPage_->setCaptionLoader(
        [this] { return loadCaptions(CaptionPage::MotorInformation, state_.settings.language, ctx_->data, ui_); });

    controlTypePage_ = std::make_unique<ControlTypePage>(*ctx_);
    resolutionPage_ = std::make_unique<ResolutionPage>(*ctx_);
    inputPulseTypePage_ = std::make_unique<InputPulseTypePage>(*ctx_);
    originSearchPage_ = std::make_unique<OriginSearchPage>(*ctx_);
    parameterTab_ = std::make_unique<ParameterTab>(*ctx_);
    motionPage_ = std::make_unique<MotionPage>(*ctx_);
    command_ = std::make_unique<CommandPage>(*ctx_);
    gain_ = std::make_unique<GainTuning>(*ctx_);
    // The gain and graph windows take the keyboard off the pages as they open.
    const auto openGain = [this] {
        dlg_->onToolWindowOpening();
        gain_->openGainWindow();
    };
    const auto openGraph = [this] {
        dlg_->onToolWindowOpening();
        graph_->openGraphWindow();
    };
    command_->setGainWindowOpener(openGain);
    gain_->setListRebuild([this] { parameterTab_->list().requestRebuild(); });
    plot_ = std::make_unique<PlotPanelLogic>(state_.settings, state_.sampling, runtime_.samples());
    graph_ = std::make_unique<GraphWindowLogic>(*ctx_, *plot_);
    command_->setGraphWindowOpener(openGraph);
    graph_->setMotionStop([this] { motionPage_->stopRun(); });
    motionPage_->setGainWindowOpener(openGain);
    motionPage_->setGraphWindowOpener(openGraph);

    MainWindowLogic::Hooks hooks;
    hooks.writeSettings = [this] { writeSettings(state_.settings, ctx_->data, ui_); };
    dlg_ = std::make_unique<MainWindowLogic>(*ctx_, hooks);
    // The motion page first: a jog or run it stops goes out before anything else.
    dlg_->addPage(*motionPage_);
    dlg_->addPage(*parameterTab_);
    dlg_->addPage(*graph_);

    // Only the page the window opens on is built before the window shows;
    // the others follow once it is on the screen (buildHiddenPages).
    connectionView_ = new ConnectionView(*connectionPage_);
    window_ = std::make_unique<MainWindow>(
        *dlg_, std::array<QWidget*, MainWindow::kTabCount>{connectionView_, nullptr, nullptr, nullptr});
    ui_.setParent(window_.get());
    heartbeat_ = std::make_unique<PageHeartbeat>();
    // Any box or window takes the operator's hand off the pages.
    ui_.setBeforeDialog([this] { dlg_->onDialogShowing(); });

    QObject::connect(window_.get(), &MainWindow::versionMenuChosen, window_.get(), [this] {
        ui_.showLater([](QWidget* over) {
            VersionDialog dialog(over);
            dialog.exec();
        });
    });
    QObject::connect(window_.get(), &MainWindow::languageMenuChosen, window_.get(), [this] {
        ui_.showLater([this](QWidget* over) {
            LanguageSelectDialog dialog(state_, over);
            dialog.exec();
            dlg_->onLanguageDialogClosed();
            window_->wake();
        });
    });
    graph_->setOpenHook([this] {
        if (graphWindow_ == nullptr) {
            graphWindow_ = new GraphWindow(*graph_, *plot_, window_.get());
            heartbeat_->addView(graphWindow_, graph_.get());
        }
        graphWindow_->refresh();
    });
    gain_->setOpenHook([this] {
        if (gainWindow_ == nullptr) {
            gainWindow_ = new GainTuningWindow(*gain_, window_.get());
            heartbeat_->addView(gainWindow_, gain_.get());
        }
        gainWindow_->refresh();
    });
    connectionPage_->setWizardPageRunner([this](WizardStep step) {
        buildHiddenPages();
        static constexpr std::array<WizardStep, 4> kSteps = {WizardStep::ControlType, WizardStep::Resolution,
                                                             WizardStep::InputPulseType, WizardStep::OriginSearch};
        for (std::size_t i = 0; i < kSteps.size(); ++i) {
            if (kSteps[i] == step) {
                // Shown after the connection page's tick; the page's logic
                // closes it and the connection page sees the step's status.
                ui_.showLater([page = wizardPages_[i]](QWidget*) { page->exec(); });
                return true;
            }
        }
        return false;
    });

    // The window shows first; the page waits out its opening on its ticks,
    // then lists the ports and connects.
    connectionPage_->beginOpening();
    connectionPage_->setNoPortExit([this] { endWith(-1); });
    connectionView_->refresh();
    // Every page ticks from the start, whatever tab is shown: pages load
    // their texts on their first ticks; the pages behind the other tabs join
    // as they are built, in the same order. The gain and graph windows join
    // when they are first opened.
    // A lost port is told to the pages before they beat.
    heartbeat_->add(
        window_.get(), [this] { dlg_->noticePortLoss(); }, [] { return false; });
    heartbeat_->addView(connectionView_, connectionPage_.get());
    // The main window's and the plot's timers sleep while they have nothing
    // to do; every beat wakes the one that has work again.
    heartbeat_->setAfterBeat([this](bool pagesGoOn) {
        window_->wakeAfterBeat(pagesGoOn);
        if (graphWindow_ != nullptr)
            graphWindow_->plotPanel()->wake();
    });
    // What can give a sleeping page work wakes the heartbeat: the operator's
    // input, a tab change, a dialog's answer, a line or a lost port.
    inputWake_ = std::make_unique<InputWake>(*heartbeat_);
    QCoreApplication::instance()->installEventFilter(inputWake_.get());
    QObject::connect(window_.get(), &MainWindow::tabChanged, heartbeat_.get(), [this] {
        buildHiddenPages();
        heartbeat_->wake();
    });
    QObject::connect(window_.get(), &MainWindow::firstExposed, window_.get(), [this] { buildHiddenPages(); });
    // Should the window never be exposed (minimised at start), the pages are built anyway.
    QTimer::singleShot(kHiddenPagesLatestMs, window_.get(), [this] { buildHiddenPages(); });
    ui_.setAfterDialog([this] { heartbeat_->wake(); });
    runtime_.port().setInputListener([heartbeat = heartbeat_.get()] { heartbeat->wakeFromAnyThread(); });
    heartbeat_->wake();
    window_->wake();
    window_->show();
    return std::nullopt;
}

void Application::buildHiddenPages()
{
    if (parameterTabView_ != nullptr)
        return;
    parameterTabView_ = new ParameterTabView(*parameterTab_);
    motionView_ = new MotionView(*motionPage_);
    commandView_ = new CommandView(*command_);
    window_->setPage(1, parameterTabView_);
    window_->setPage(2, motionView_);
    window_->setPage(3, commandView_);
    parameterTabView_->refresh();
    motionView_->refresh();
    commandView_->refresh();
    heartbeat_->addView(parameterTabView_, parameterTab_.get());
    heartbeat_->add(
        parameterTabView_, [view = parameterTabView_] { view->tickList(); },
        [logic = parameterTab_.get()] { return logic->list().wantsTicks(); });
    heartbeat_->addView(motionView_, motionPage_.get());
    heartbeat_->addView(commandView_, command_.get());
    // The wizard's pages, made once; the connection page runs one per step.
    wizardPages_ = {new ControlTypeDialog(*controlTypePage_, window_.get()),
                    new ResolutionDialog(*resolutionPage_, window_.get()),
                    new InputPulseTypeDialog(*inputPulseTypePage_, window_.get()),
                    new OriginSearchDialog(*originSearchPage_, window_.get())};
    for (WizardDialog* page : wizardPages_)
        page->setUi(&ui_);
    heartbeat_->wake();
}

} // namespace servotrim
