// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace servotrim {

// A transparent picture with an antialiased painter on it; take() ends the
// painting and hands the picture over.
struct Canvas {
    Canvas(int width, int height) : pixmap(width, height)
    {
        pixmap.fill(Qt::transparent);
        painter.begin(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
    }

    QPixmap take()
    {
        painter.end();
        return pixmap;
    }

    QPixmap pixmap;
    QPainter painter;
};

// The pictures are drawn here rather than shipped as files.
QIcon logoPicture(int variant);              // the blinking logo, variants 0 and 1
QIcon transferPicture(bool save, int image); // backup/restore buttons: 0 normal, 1 and 2 busy
QIcon warningPicture(bool red);

// The quick buttons of the command and motion pages: a picture with its word.
enum class QuickPicture { Graph, Gain, Home, HomeRunning, Zero, SaveToMotor, Stop };
QIcon quickPicture(QuickPicture which);

// The resolution page's circle: one rotation, 360 degrees.
QPixmap rotationPicture();

} // namespace servotrim
