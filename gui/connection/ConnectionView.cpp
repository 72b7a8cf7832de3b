// SPDX-License-Identifier: Apache-2.0
#include "gui/connection/ConnectionView.h"

#include "gui/Pictures.h"
#include "gui/QtUi.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace servotrim {

namespace {

// Without focus the field is left out of the Tab order and takes no key presses.
QLineEdit* readOnlyField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setStyleSheet(colourStyle(kBlue));
    return field;
}

// Refills a list only when its items changed (not only its length); shown
// keeps what the list holds, so an unchanged tick allocates nothing.
void setItemsIfChanged(QComboBox* list, std::vector<std::string>& shown, const std::vector<std::string>& items)
{
    if (shown == items)
        return;
    shown = items;
    // clear() and addItem() move the current index, which would emit change signals for a choice
    // nobody made. The refill leaves the first item current, so the caller has to set the
    // selection afterwards.
    const QSignalBlocker block(list);
    list->clear();
    for (const auto& item : items)
        list->addItem(toQt(item));
}

// Same idea for a text field: shown starts empty like the new field, so the two agree before the
// first call.
void setIfChanged(QLineEdit* field, std::string& shown, const std::string& text)
{
    if (shown == text)
        return;
    shown = text;
    field->setText(toQt(text));
}

} // namespace

// Builds the widgets with their starting texts and connects them, but reads no state from the
// page; that comes with the first refresh(). The page is held by reference and must outlive the
// view.
ConnectionView::ConnectionView(ConnectionPage& logic, QWidget* parent) : QWidget(parent), logic_(logic)
{
    QFont bigGreen = font();
    bigGreen.setPixelSize(20);
    bigGreen.setWeight(QFont::Black);

    portGroup_ = new QGroupBox(QStringLiteral("Select Baudrate and COM Port"), this);
    baudLabel_ = new QLabel(QStringLiteral("Buadrate"), portGroup_);
    portLabel_ = new QLabel(QStringLiteral("COM Port"), portGroup_);
    baudList_ = new QComboBox(portGroup_);
    portList_ = new QComboBox(portGroup_);
    // Keeps room for 28 characters even while the list is empty or its names are short.
    portList_->setMinimumContentsLength(28);
    openCom_ = new QPushButton(QStringLiteral("OPEN COM"), portGroup_);
    openCom_->setFont(bigGreen);
    openCom_->setStyleSheet(colourStyle(kGreen));
    auto* portGrid = new QGridLayout(portGroup_);
    portGrid->addWidget(baudLabel_, 0, 0);
    portGrid->addWidget(baudList_, 0, 1);
    portGrid->addWidget(portLabel_, 1, 0);
    portGrid->addWidget(portList_, 1, 1);
    // Column 2, spanning both rows, so the button stands beside the two lists.
    portGrid->addWidget(openCom_, 0, 2, 2, 1);
    portGrid->setColumnStretch(1, 1);

    status_ = new QLabel(this);
    status_->setMinimumHeight(28);
    QFont statusFont = font();
    statusFont.setPixelSize(16);
    statusFont.setBold(true);
    status_->setFont(statusFont);
    progress_ = new QProgressBar(this);
    progress_->setVisible(false);
    progress_->setMaximumWidth(220);

    infoGroup_ = new QGroupBox(QStringLiteral("Motor Infomation"), this);
    idLabel_ = new QLabel(QStringLiteral("ID Information:"), infoGroup_);
    serialLabel_ = new QLabel(QStringLiteral("Serial Number:"), infoGroup_);
    typeLabel_ = new QLabel(QStringLiteral("Control Type :"), infoGroup_);
    firmwareLabel_ = new QLabel(QStringLiteral("Firmware Version:"), infoGroup_);
    id_ = readOnlyField(infoGroup_);
    serial_ = readOnlyField(infoGroup_);
    type_ = readOnlyField(infoGroup_);
    firmware_ = readOnlyField(infoGroup_);
    // Object names let tests and style sheets find the widgets.
    baudList_->setObjectName(QStringLiteral("baudList"));
    portList_->setObjectName(QStringLiteral("portList"));
    openCom_->setObjectName(QStringLiteral("openComButton"));
    status_->setObjectName(QStringLiteral("statusLine"));
    progress_->setObjectName(QStringLiteral("transferProgress"));
    id_->setObjectName(QStringLiteral("idField"));
    serial_->setObjectName(QStringLiteral("serialField"));
    type_->setObjectName(QStringLiteral("controlTypeField"));
    firmware_->setObjectName(QStringLiteral("firmwareField"));
    auto* infoGrid = new QGridLayout(infoGroup_);
    infoGrid->addWidget(idLabel_, 0, 0);
    infoGrid->addWidget(id_, 0, 1);
    infoGrid->addWidget(serialLabel_, 1, 0);
    infoGrid->addWidget(serial_, 1, 1);
    infoGrid->addWidget(typeLabel_, 2, 0);
    infoGrid->addWidget(type_, 2, 1);
    infoGrid->addWidget(firmwareLabel_, 3, 0);
    infoGrid->addWidget(firmware_, 3, 1);

    wizardGroup_ = new QGroupBox(QStringLiteral("Initial Settings"), this);
    startWizard_ = new QPushButton(QStringLiteral("Start Initial Setting"), wizardGroup_);
    startWizard_->setFont(bigGreen);
    startWizard_->setStyleSheet(colourStyle(kGreen));
    (new QVBoxLayout(wizardGroup_))->addWidget(startWizard_);

    saveGroup_ = new QGroupBox(QStringLiteral("SAVE Current  Settings"), this);
    backup_ = new QPushButton(saveGroup_);
    backup_->setIconSize(QSize(40, 40));
    backup_->setToolTip(QStringLiteral("Backup All Data"));
    (new QVBoxLayout(saveGroup_))->addWidget(backup_);
    openGroup_ = new QGroupBox(QStringLiteral("OPEN Settings from File"), this);
    restore_ = new QPushButton(openGroup_);
    restore_->setIconSize(QSize(40, 40));
    restore_->setToolTip(QStringLiteral("Restore All Data"));
    (new QVBoxLayout(openGroup_))->addWidget(restore_);
    startWizard_->setObjectName(QStringLiteral("startWizardButton"));
    backup_->setObjectName(QStringLiteral("backupButton"));
    restore_->setObjectName(QStringLiteral("restoreButton"));

    // Has no title yet: refresh() sets it from the comparison's caption, apart from the captions
    // that name the other groups.
    compareGroup_ = new QGroupBox(this);
    compareFile_ = new QPushButton(toQt(MotorComparison::kWithFile), compareGroup_);
    compareDefaults_ = new QPushButton(toQt(MotorComparison::kWithDefaults), compareGroup_);
    compareCancel_ = new QPushButton(toQt(MotorComparison::kCancel), compareGroup_);
    compareCancel_->setEnabled(false);
    compareFile_->setObjectName(QStringLiteral("compareFileButton"));
    compareDefaults_->setObjectName(QStringLiteral("compareDefaultsButton"));
    compareCancel_->setObjectName(QStringLiteral("compareCancelButton"));
    auto* compareRow = new QHBoxLayout(compareGroup_);
    compareRow->addWidget(compareFile_);
    compareRow->addWidget(compareDefaults_);
    compareRow->addStretch(1);
    compareRow->addWidget(compareCancel_);

    // Flat and without focus, the button looks like a plain picture; refresh() chooses its icon.
    logo_ = new QPushButton(this);
    logo_->setIconSize(QSize(96, 48));
    logo_->setFlat(true);
    logo_->setFocusPolicy(Qt::NoFocus);

    auto* top = new QHBoxLayout;
    top->addWidget(portGroup_, 1);
    top->addWidget(logo_, 0, Qt::AlignTop);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(progress_);
    auto* transfer = new QHBoxLayout;
    transfer->addWidget(wizardGroup_, 2);
    transfer->addWidget(saveGroup_, 1);
    transfer->addWidget(openGroup_, 1);
    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addLayout(statusRow);
    page->addWidget(infoGroup_);
    page->addLayout(transfer);
    page->addWidget(compareGroup_);
    page->addStretch(1);

    // The page acts first and refresh() then copies the outcome, so the operator sees it without
    // waiting for the next tick. The other handlers that call refresh() keep the same order.
    connect(openCom_, &QPushButton::clicked, this, [this] {
        logic_.onOpenCom();
        refresh();
    });
    // activated is emitted only when the operator picks an entry, not by setCurrentIndex(). So
    // refresh() can set the selection without the page taking it for a new choice. The handler
    // does not refresh; the next tick shows what the page made of it.
    connect(baudList_, &QComboBox::activated, this, [this](int row) { logic_.onBaudSelected(row); });
    connect(portList_, &QComboBox::activated, this, [this](int row) { logic_.onPortSelected(row); });
    connect(startWizard_, &QPushButton::clicked, this, [this] { logic_.onStartInitialSetting(); });
    connect(backup_, &QPushButton::clicked, this, [this] {
        logic_.onBackup();
        refresh();
    });
    connect(restore_, &QPushButton::clicked, this, [this] {
        logic_.onRestore();
        refresh();
    });
    connect(compareFile_, &QPushButton::clicked, this, [this] {
        logic_.onCompareWithFile();
        refresh();
    });
    connect(compareDefaults_, &QPushButton::clicked, this, [this] {
        logic_.onCompareWithDefaults();
        refresh();
    });
    connect(compareCancel_, &QPushButton::clicked, this, [this] {
        logic_.onCompareCancel();
        refresh();
    });
}

// Gets the keys that the focused child has not used.
void ConnectionView::keyPressEvent(QKeyEvent* event)
{
    // Enter never closes or triggers anything here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    // The base class ignores the keys it does not use, so they travel on to the parent. Returning
    // early above leaves Enter accepted, and it stops here.
    QWidget::keyPressEvent(event);
}

void ConnectionView::tick()
{
    // run() returns false when the page's tick is still in progress further up the stack; the
    // nested call then leaves both page and widgets alone. The refresh comes after the tick so
    // that it shows the state just computed.
    if (tickGuard_.run([this] { logic_.tick(); }))
        refresh();
}

// Copies the page's state into the widgets. Most values are compared with a remembered copy first,
// because this runs with every tick and setting texts, icons and style sheets again would be
// wasted work. Code that changes such a widget elsewhere must update its copy too, or the change
// stays until the page's value moves.
void ConnectionView::refresh()
{
    const auto& c = logic_.controls();

    setItemsIfChanged(baudList_, baudShown_, c.baudItems);
    // Comes after the refill, which leaves index 0 current: with baudSelected at 2 the list is
    // moved from 0 to 2 here. The index is compared with the widget itself, so a pick the page did
    // not take is undone.
    if (baudList_->currentIndex() != c.baudSelected)
        baudList_->setCurrentIndex(c.baudSelected);
    setItemsIfChanged(portList_, portsShown_, c.portItems);
    // Unlike the baud rate, a negative port selection is not applied; the list keeps the entry it
    // shows.
    if (c.portSelected >= 0 && portList_->currentIndex() != c.portSelected)
        portList_->setCurrentIndex(c.portSelected);
    // The casts give the braced list a single element type, which the loop needs to deduce it. The
    // information group is shown and hidden together with the two lists.
    for (QWidget* w :
         {static_cast<QWidget*>(baudList_), static_cast<QWidget*>(portList_), static_cast<QWidget*>(infoGroup_)})
        w->setVisible(c.listsVisible);

    // The remembered colour starts at -1, -1, -1, so the first real colour differs and is applied
    // even when the status text is still empty.
    if (statusShown_ != c.status || !(colourShown_ == c.statusColor)) {
        statusShown_ = c.status;
        colourShown_ = c.statusColor;
        status_->setText(toQt(c.status));
        status_->setStyleSheet(colourStyle(c.statusColor));
    }

    // Each index in fieldsShown_ belongs to one field; two fields sharing an index would overwrite
    // each other's copy and be set again on each refresh.
    setIfChanged(id_, fieldsShown_[0], c.idText);
    setIfChanged(serial_, fieldsShown_[1], c.serialText);
    setIfChanged(type_, fieldsShown_[2], c.typeText);
    setIfChanged(firmware_, fieldsShown_[3], c.firmwareText);

    // The copy starts at -1, so the first variant, 0 included, loads its picture.
    if (logoShown_ != c.logoVariant) {
        logoShown_ = c.logoVariant;
        logo_->setIcon(logoPicture(c.logoVariant));
    }
    const auto& b = logic_.backupControls();
    // The image is remembered as an int so that -1 can stand for no picture yet, a state apart
    // from the first image's 0.
    if (backupShown_ != static_cast<int>(b.backupImage)) {
        backupShown_ = static_cast<int>(b.backupImage);
        // The first argument picks the picture set: true here for the backup button, false below
        // for the restore button.
        backup_->setIcon(transferPicture(true, backupShown_));
    }
    if (restoreShown_ != static_cast<int>(b.restoreImage)) {
        restoreShown_ = static_cast<int>(b.restoreImage);
        restore_->setIcon(transferPicture(false, restoreShown_));
    }
    progress_->setVisible(b.progressVisible);
    if (b.progressVisible) {
        // The maximum goes first because a progress bar ignores a value outside its range. Going
        // from a maximum of 100 to 300 with the value at 200, the other order would drop the 200.
        progress_->setMaximum(b.progressMax);
        progress_->setValue(b.progressValue);
    }

    // Cancel can be pressed only while the comparison is reading.
    compareCancel_->setEnabled(logic_.comparison().reading());
    // The caption is only a view of the text, so the copy kept for the next comparison is a string
    // of its own.
    if (const std::string_view caption = logic_.comparison().caption(); compareCaptionShown_ != caption) {
        compareCaptionShown_ = caption;
        compareGroup_->setTitle(toQt(caption));
    }

    // The captions are compared as one list, so a change in one of them sets them all again.
    if (captionsShown_ != c.captions) {
        captionsShown_ = c.captions;
        // In caption file order.
        QWidget* targets[] = {portGroup_, baudLabel_,     portLabel_,   infoGroup_, idLabel_,  serialLabel_,
                              typeLabel_, firmwareLabel_, wizardGroup_, saveGroup_, openGroup_};
        // Stops at the shorter of the two lists. With four captions, portGroup_ to infoGroup_
        // change and the rest keep the text they have; captions beyond the eleven targets are not
        // used.
        for (std::size_t i = 0; i < c.captions.size() && i < std::size(targets); ++i) {
            const QString text = toQt(c.captions[i]);
            // A group box has a title and a label has a text, so the widget's real type decides
            // the call. qobject_cast gives null for the wrong type.
            if (auto* group = qobject_cast<QGroupBox*>(targets[i])) {
                group->setTitle(text);
            } else if (auto* label = qobject_cast<QLabel*>(targets[i])) {
                label->setText(text);
            }
        }
    }
}

} // namespace servotrim
