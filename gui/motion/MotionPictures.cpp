#include "gui/motion/MotionPictures.h"

#include "gui/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace servotrim {

QIcon pointFilePicture(bool save, bool busy)
{
    Canvas canvas(64, 64);
    QPainter& p = canvas.painter;
    p.setPen(Qt::NoPen);
    p.setBrush(busy ? QColor(210, 0, 0) : QColor(225, 230, 240));
    p.drawRoundedRect(QRectF(1, 1, 62, 62), 6, 6); // the panel

    QPainterPath page; // a sheet with a folded corner
    page.moveTo(20, 6);
    page.lineTo(38, 6);
    page.lineTo(46, 14);
    page.lineTo(46, 40);
    page.lineTo(20, 40);
    page.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    for (int y = 18; y <= 34; y += 5)
        p.drawLine(QPointF(24, y), QPointF(42, y));

    QPainterPath arrow;
    if (save) { // down into the file
        arrow.moveTo(10, 14);
        arrow.lineTo(10, 24);
        arrow.lineTo(5, 24);
        arrow.lineTo(14, 34);
        arrow.lineTo(23, 24);
        arrow.lineTo(18, 24);
        arrow.lineTo(18, 14);
    } else { // out of the file
        arrow.moveTo(50, 34);
        arrow.lineTo(50, 24);
        arrow.lineTo(45, 24);
        arrow.lineTo(54, 14);
        arrow.lineTo(63, 24);
        arrow.lineTo(58, 24);
        arrow.lineTo(58, 34);
    }
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 120, 220));
    p.drawPath(arrow);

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
    const qreal left = 32 - count * width / 2;
    for (int i = 0; i < count; ++i) {
        const qreal x = left + i * width;
        QPainterPath triangle;
        triangle.moveTo(x, 8);
        triangle.lineTo(x + width, 24);
        triangle.lineTo(x, 40);
        triangle.closeSubpath();
        p.drawPath(triangle);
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
