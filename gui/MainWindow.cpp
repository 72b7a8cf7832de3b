// SPDX-License-Identifier: Apache-2.0
#include "gui/MainWindow.h"

#include "gui/QtUi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWindow>

namespace servotrim {

namespace {
// The captions carry their spaces; the tab header shows them as they are.
const char* const kTabCaptions[MainWindow::kTabCount] = {" Informatiom ", "  Parameter ", " Motion Data ",
                                                         "  Command   "};
} // namespace

MainWindow::MainWindow(MainWindowLogic& logic, std::array<QWidget*, kTabCount> pages) : logic_(logic)
{
    setWindowTitle(toQt(MainWindowLogic::kTitle));

    menu_ = new QMenuBar(this);
    QMenu* menu = menu_->addMenu(QStringLiteral("Menu"));
    QAction* language = menu->addAction(QStringLiteral("Language"));
    language->setObjectName(QStringLiteral("languageAction"));
    QAction* option = menu->addAction(QStringLiteral("Option"));
    option->setEnabled(false);
    QAction* version = menu->addAction(QStringLiteral("Version"));
    version->setObjectName(QStringLiteral("versionAction"));
    connect(language, &QAction::triggered, this, &MainWindow::languageMenuChosen);
    connect(version, &QAction::triggered, this, &MainWindow::versionMenuChosen);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        QWidget* page = pages[i];
        if (page == nullptr) {
            page = holders_[i] = new QWidget(tabs_);
            auto* holding = new QVBoxLayout(page);
            holding->setContentsMargins(0, 0, 0, 0);
        }
        tabs_->addTab(page, QString::fromLatin1(kTabCaptions[i]));
    }
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::onTabChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu_);
    layout->setContentsMargins(10, 0, 10, 10);
    layout->addWidget(tabs_);

    exit_ = new QPushButton(QStringLiteral("EXIT"), this);
    exit_->setObjectName(QStringLiteral("exitButton"));
    exit_->setAutoDefault(false);
    exit_->setGeometry(790, 0, 50, 27);
    connect(exit_, &QPushButton::clicked, this, [this] {
        logic_.onExitRequested();
        wake();
    });

    setGeometry(10, 5, 860, 720);
    move(10, 5);

    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &MainWindow::onTick);
    // Disconnected in the destructor: QWidget's own destructor moves the focus.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [window = this](QWidget*, QWidget* now) { window->onFocusChanged(now); });
}

MainWindow::~MainWindow() { disconnect(focusWatch_); }

void MainWindow::setPage(int index, QWidget* page)
{
    QWidget* holder = holders_.at(static_cast<std::size_t>(index));
    if (holder == nullptr || holder->layout()->count() > 0)
        return;
    holder->layout()->addWidget(page);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Expose events go to the window's handle, not to the widget.
    if (!exposeWatched_ && windowHandle() != nullptr) {
        exposeWatched_ = true;
        windowHandle()->installEventFilter(this);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        windowHandle()->removeEventFilter(this);
        // Queued: the expose paints the window first.
        QMetaObject::invokeMethod(this, &MainWindow::firstExposed, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::onFocusChanged(QWidget* now)
{
    // Focus gone to another window (a dialog, another program) or nowhere.
    if (now != nullptr && now->window() == this)
        return;
    logic_.onFocusLost();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    exit_->raise();
}

void MainWindow::onTabChanged(int index)
{
    const auto tab = tabAt(index);
    if (!tab)
        return; // the bar has no tabs left
    const int shown = tabIndex(logic_.onTabChange(*tab));
    if (shown != tabs_->currentIndex()) {
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(shown);
    }
    emit tabChanged();
}

void MainWindow::wake() { startTimerIf(logic_.wantsTicks()); }

void MainWindow::wakeAfterBeat(bool pagesGoOn)
{
    // Asked on every beat, so the logic sees each beat's reading.
    startTimerIf(logic_.wantsTicksAfterBeat(pagesGoOn));
}

void MainWindow::startTimerIf(bool wanted)
{
    if (wanted && !mayClose_ && !timer_.isActive())
        timer_.start();
}

void MainWindow::onTick()
{
    // Boxes show after the tick has returned, so ticks never nest; the guard
    // only keeps it so if a tick ever waits.
    bool closeNow = false;
    tickGuard_.run([this, &closeNow] { closeNow = logic_.tick(); });
    if (closeNow) {
        timer_.stop();
        mayClose_ = true;
        close();
    } else if (!logic_.wantsTicks()) {
        timer_.stop(); // woken again by the page heartbeat or an exit request
    }
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        logic_.onExitRequested();
        wake();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: return; // Enter never closes the window
    default: QWidget::keyPressEvent(event);
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (mayClose_) {
        event->accept();
        return;
    }
    // The close box asks for the exit sequence; the timer closes the window.
    logic_.onExitRequested();
    wake();
    event->ignore();
}

} // namespace servotrim
