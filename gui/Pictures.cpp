#include "gui/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace servotrim {

QIcon logoPicture(int variant)
{
    QPixmap pm(96, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor back = variant == 0 ? QColor(0, 70, 160) : QColor(255, 200, 0);
    const QColor fore = variant == 0 ? QColor(255, 255, 255) : QColor(0, 70, 160);
    p.setBrush(back);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(pm.rect().adjusted(1, 1, -1, -1), 8, 8);
    QFont f = p.font();
    f.setPixelSize(26);
    f.setWeight(QFont::Black);
    p.setFont(f);
    p.setPen(fore);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("TQ8"));
    return QIcon(pm);
}

QIcon transferPicture(bool save, int image)
{
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = image == 0 ? QColor(60, 90, 140) : (image == 1 ? QColor(220, 120, 0) : QColor(0, 150, 0));
    p.setBrush(body);
    p.setPen(QPen(Qt::black, 1));
    p.drawRoundedRect(QRectF(6, 14, 28, 22), 3, 3); // the file
    QPainterPath arrow;
    if (save) { // down into the file
        arrow.moveTo(20, 26);
        arrow.lineTo(12, 14);
        arrow.lineTo(28, 14);
    } else { // up out of the file
        arrow.moveTo(20, 2);
        arrow.lineTo(12, 14);
        arrow.lineTo(28, 14);
    }
    arrow.closeSubpath();
    p.setBrush(image == 0 ? QColor(255, 255, 255) : QColor(255, 255, 0));
    p.drawPath(arrow);
    return QIcon(pm);
}

QIcon warningPicture(bool red)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tri;
    tri.moveTo(16, 2);
    tri.lineTo(30, 29);
    tri.lineTo(2, 29);
    tri.closeSubpath();
    p.setBrush(QColor(255, 220, 0));
    p.setPen(QPen(Qt::black, 1.5));
    p.drawPath(tri);
    p.setPen(QPen(red ? Qt::red : Qt::black, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 11), QPointF(16, 20));
    p.drawPoint(QPointF(16, 25));
    return QIcon(pm);
}

} // namespace servotrim
