// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace servotrim::testing {

// The widget called `name` under `parent`; a test failure (and null) when
// there is none, so a renamed object name shows as such.
template <class T>
T* namedChild(const QObject& parent, const QString& name)
{
    T* widget = parent.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
}

template <class T>
T* namedChild(const QObject& parent, const char* name)
{
    return namedChild<T>(parent, QString::fromLatin1(name));
}

} // namespace servotrim::testing
