#include "gui/Application.h"

#include "app/CaptionFile.h"
#include "app/DataHome.h"
#include "app/SettingsFile.h"
#include "gui/LanguageSelectDialog.h"
#include "gui/MainWindow.h"
#include "gui/SoftVersionDialog.h"
#include "gui/connection/ComConfigPage.h"
#include "gui/dialogs/SaveInfoDialog.h"
#include "gui/graph/GraphToolWindow.h"
#include "gui/motion/PointRunPage.h"
#include "gui/parameters/ParameterGainWindow.h"
#include "gui/parameters/ParameterSelectPage.h"
#include "gui/terminal/CommandPage.h"
#include "gui/wizard/ConfigPulseDialog.h"
#include "gui/wizard/InitResoultionDialog.h"
#include "gui/wizard/OriginSetDialog.h"
#include "gui/wizard/Tool1Dialog.h"
#include "sim/VirtualMotor.h"

#include <QCoreApplication>
#include <QDir>
#include <QSerialPortInfo>

#include <cstdlib>
#include <filesystem>

namespace servotrim {

std::optional<std::vector<PortEntry>> listSerialPorts()
{
    std::vector<PortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.systemLocation().isEmpty())
            continue;
        ports.push_back({info.systemLocation().toStdString(), info.description().toStdString()});
    }
    return ports;
}

namespace {

std::optional<std::string> environment(const char* name)
{
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

} // namespace

Application::Application(Options options)
    : options_(std::move(options)),
      device_(options_.device != nullptr ? *options_.device : static_cast<SerialDevice&>(posixDevice_)),
      ui_(options_.ui != nullptr ? *options_.ui : static_cast<Ui&>(qtUi_))
{
}

void Application::showPendingDialogs() { qtUi_.showPending(); }

Application::~Application()
{
    window_.reset();
    receiver_.stop();
    port_.setTrace(nullptr);
    port_.close();
    if (motor_)
        motor_->stop();
}

std::optional<int> Application::start()
{
    // The receiver runs before any window and idles while no port is open.
    receiver_.start();

    const QString lockDir = options_.lockDir.empty() ? QDir::tempPath() : QString::fromStdString(options_.lockDir);
    lock_ = std::make_unique<QLockFile>(lockDir + QStringLiteral("/Tool_TQ8.lock"));
    if (!lock_->tryLock(0)) {
        ui_.showMessage(CTQ8SerialV1Dlg::kAlreadyRunning);
        return -9;
    }

    const auto home = resolveDataHome(options_.dataDir, std::filesystem::current_path(),
                                      installedDefaults(QCoreApplication::applicationDirPath().toStdString()),
                                      environment("XDG_DATA_HOME"), environment("HOME"));
    for (const auto& problem : home.problems)
        ui_.showMessage("The data folder could not be set up fully: " + problem);
    const DataFolder data(home.folder);
    ctx_ =
        std::make_unique<AppContext>(AppContext{state_, port_, clock_, ui_, data, AccessCodes::load(data), samples_});

    if (!options_.traceFile.empty()) {
        std::string error;
        trace_ = TrafficTrace::open(options_.traceFile, clock_, error);
        if (!trace_) {
            ui_.showMessage("The trace file cannot be written: " + error);
            return 2;
        }
        port_.setTrace(trace_.get());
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
        extra.push_back({p, {}});
    port_.setExtraPorts(extra);

    readSettings(state_, ctx_->data, ui_);
    limitGraphSettings(state_);

    PortLister lister;
    if (options_.systemPorts)
        lister = [] { return listSerialPorts(); };
    comConfig_ = std::make_unique<ComConfig>(*ctx_, lister);
    comConfig_->setCaptionLoader(
        [this] { return loadCaptions(CaptionPage::Infomation, state_.language, ctx_->data, ui_); });

    tool1_ = std::make_unique<Tool1>(*ctx_);
    initResoultion_ = std::make_unique<InitResoultion>(*ctx_);
    configPulse_ = std::make_unique<ConfigPulse>(*ctx_);
    originSet_ = std::make_unique<OriginSet>(*ctx_);
    parameterSelect_ = std::make_unique<ParameterSelect>(*ctx_);
    pointRun_ = std::make_unique<PointRun>(*ctx_);
    command_ = std::make_unique<Command>(*ctx_);
    gain_ = std::make_unique<ParameterGain>(*ctx_);
    command_->setGainWindowOpener([this] { gain_->openGainWindow(); });
    plot_ = std::make_unique<Tool>(state_, samples_);
    graph_ = std::make_unique<GraphTool>(*ctx_, *plot_);
    command_->setGraphWindowOpener([this] { graph_->openGraphWindow(); });
    graph_->setMotionStop([this] { pointRun_->stopRun(); });
    pointRun_->setGainWindowOpener([this] { gain_->openGainWindow(); });
    pointRun_->setGraphWindowOpener([this] { graph_->openGraphWindow(); });

    CTQ8SerialV1Dlg::Hooks hooks;
    hooks.writeSettings = [this] { writeSettings(state_, ctx_->data, ui_); };
    hooks.stopPoints = [this] { pointRun_->stopRun(); };
    hooks.letGoOfJog = [this] { pointRun_->letGoOfJog(); };
    hooks.closeList = [this] {
        if (parameterPage_ != nullptr)
            parameterPage_->closeList();
    };
    dlg_ = std::make_unique<CTQ8SerialV1Dlg>(*ctx_, hooks);

    connectionPage_ = new ComConfigPage(*comConfig_);
    parameterPage_ = new ParameterSelectPage(*parameterSelect_);
    motionPage_ = new PointRunPage(*pointRun_);
    commandPage_ = new CommandPage(*command_);
    window_ = std::make_unique<MainWindow>(
        *dlg_, state_,
        std::array<QWidget*, MainWindow::kTabCount>{connectionPage_, parameterPage_, motionPage_, commandPage_});
    qtUi_.setParent(window_.get());
    // Any box or window takes the operator's hand off the jog buttons.
    ui_.setBeforeDialog([this] { pointRun_->letGoOfJog(); });
    if (&ui_ != &qtUi_)
        qtUi_.setBeforeDialog([this] { pointRun_->letGoOfJog(); });

    QObject::connect(window_.get(), &MainWindow::versionMenuChosen, window_.get(), [this] {
        qtUi_.showLater([this] {
            SoftVersionDialog dialog(window_.get());
            dialog.exec();
        });
    });
    QObject::connect(window_.get(), &MainWindow::languageMenuChosen, window_.get(), [this] {
        qtUi_.showLater([this] {
            LanguageSelectDialog dialog(state_, window_.get());
            dialog.exec();
            dlg_->onLanguageDialogClosed();
        });
    });
    graph_->setOpenHook([this] {
        if (graphWindow_ == nullptr)
            graphWindow_ = new GraphToolWindow(*graph_, *plot_, window_.get());
        graphWindow_->refresh();
    });
    gain_->setOpenHook([this] {
        if (gainWindow_ == nullptr)
            gainWindow_ = new ParameterGainWindow(*gain_, window_.get());
        gainWindow_->refresh();
    });
    // The wizard's pages, made once; the connection page runs one per step.
    wizardPages_ = {new Tool1Dialog(*tool1_, window_.get()), new InitResoultionDialog(*initResoultion_, window_.get()),
                    new ConfigPulseDialog(*configPulse_, window_.get()),
                    new OriginSetDialog(*originSet_, window_.get())};
    comConfig_->setWizardPageRunner([this](int step) {
        static constexpr std::array<int, 4> kSteps = {1, 3, 4, 5};
        for (std::size_t i = 0; i < kSteps.size(); ++i) {
            if (kSteps[i] == step) {
                // Shown after the connection page's tick; the page's logic
                // closes it and the connection page sees the step's status.
                qtUi_.showLater([page = wizardPages_[i]] { page->exec(); });
                return true;
            }
        }
        return false;
    });
    qtUi_.registerModal("SaveInfo", [this] {
        SaveInfoDialog dialog(state_, window_.get());
        dialog.exec();
    });

    if (comConfig_->onPageOpened() == ComConfig::OpenResult::NoPort)
        return -1;
    connectionPage_->refresh();
    connectionPage_->startTimer();
    // Every page's timer runs from the start: pages load their texts on
    // their first ticks whatever tab is shown.
    parameterPage_->refresh();
    parameterPage_->startTimers();
    motionPage_->refresh();
    motionPage_->startTimer();
    commandPage_->refresh();
    commandPage_->startTimer();
    window_->startTimer();
    window_->show();
    return std::nullopt;
}

} // namespace servotrim
