// SPDX-License-Identifier: Apache-2.0
#include "gui/VersionDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace servotrim {

// Widgets made with this as parent are deleted along with the dialog, so the pointers are not
// kept.
VersionDialog::VersionDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Soft Version"));
    setObjectName(QStringLiteral("versionDialog"));
    auto* text = new QLabel(QString::fromLatin1(kSoftVersion), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    // As the default button, OK also answers Enter; accept() then closes the dialog with the
    // Accepted result.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

} // namespace servotrim
