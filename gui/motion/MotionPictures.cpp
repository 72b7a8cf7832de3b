// SPDX-License-Identifier: Apache-2.0
#include "gui/motion/MotionPictures.h"

#include "gui/Pictures.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace servotrim {

// Paints the 64 by 64 icons of the Motion Data page: a rounded panel, a symbol in the upper part
// and a legend in the strip from y = 44 down. Each call draws a new icon from its flags alone, so
// a caller that refreshes often should ask only when a flag has changed.
QIcon pointFilePicture(bool save, bool busy)
{
    Canvas canvas(64, 64);
    QPainter& p = canvas.painter;
    p.setPen(Qt::NoPen);
    p.setBrush(busy ? QColor(210, 0, 0) : QColor(225, 230, 240));
    p.drawRoundedRect(QRectF(1, 1, 62, 62), 6, 6); // the panel

    const QPolygonF page{{20, 6}, {38, 6}, {46, 14}, {46, 40}, {20, 40}}; // a sheet with a folded corner
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(page);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    // Four lines of writing, at y = 18, 23, 28 and 33.
    for (int y = 18; y <= 34; y += 5)
        p.drawLine(QPointF(24, y), QPointF(42, y));

    // Saving points down on the left of the sheet, opening points up on its right.
    const QPolygonF arrow =
        save ? QPolygonF{{10, 14}, {10, 24}, {5, 24}, {14, 34}, {23, 24}, {18, 24}, {18, 14}}   // into the file
             : QPolygonF{{50, 34}, {50, 24}, {45, 24}, {54, 14}, {63, 24}, {58, 24}, {58, 34}}; // out of it
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 120, 220));
    p.drawPolygon(arrow);

    QFont f = p.font();
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    p.setPen(busy ? Qt::white : Qt::black);
    p.drawText(QRectF(0, 44, 64, 20), Qt::AlignCenter,
               save ? QStringLiteral("SAVE to file") : QStringLiteral("OPEN from file"));
    return QIcon(canvas.take());
}

QIcon playPicture(bool allPages)
{
    Canvas canvas(64, 64);
    QPainter& p = canvas.painter;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 230, 240));
    p.drawRoundedRect(QRectF(1, 1, 62, 62), 6, 6);
    p.setBrush(QColor(0, 160, 60));
    const int count = allPages ? 2 : 1;
    const qreal width = allPages ? 18 : 26;
    // Centres the triangles on x = 32. Two of width 18 start at 32 - 18 = 14 and cover 14 to 50; a
    // single one of width 26 starts at 19 and covers 19 to 45.
    const qreal left = 32 - count * width / 2;
    for (int i = 0; i < count; ++i) {
        const qreal x = left + i * width;
        const QPolygonF triangle{{x, 8}, {x + width, 24}, {x, 40}};
        p.drawPolygon(triangle);
    }
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 44, 64, 20), Qt::AlignCenter, allPages ? QStringLiteral("PLAY ALL") : QStringLiteral("PLAY"));
    return QIcon(canvas.take());
}

} // namespace servotrim
