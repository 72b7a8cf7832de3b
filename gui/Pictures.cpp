// SPDX-License-Identifier: Apache-2.0
#include "gui/Pictures.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace servotrim {

// Variant 0 is white on blue; any other value gives blue on yellow, so alternating two variants
// makes the logo blink.
QIcon logoPicture(int variant)
{
    Canvas canvas(96, 48);
    QPainter& p = canvas.painter;
    const QColor back = variant == 0 ? QColor(0, 70, 160) : QColor(255, 200, 0);
    const QColor fore = variant == 0 ? QColor(255, 255, 255) : QColor(0, 70, 160);
    p.setBrush(back);
    p.setPen(Qt::NoPen);
    // One pixel is kept free on each side, 94 by 46 of the 96 by 48, so the smoothed edge is not
    // cut off.
    p.drawRoundedRect(canvas.pixmap.rect().adjusted(1, 1, -1, -1), 8, 8);
    QFont f = p.font();
    f.setPixelSize(26);
    f.setWeight(QFont::Black);
    p.setFont(f);
    p.setPen(fore);
    p.drawText(canvas.pixmap.rect(), Qt::AlignCenter, QStringLiteral("TQ8"));
    return QIcon(canvas.take());
}

// Draws a file box with an arrow. Image 0 has a blue box and a white arrow; 1 is orange and any
// other value green, both with a yellow arrow. The arrow's base lies at y 14, the top edge of the
// box: with save the tip is at 26, inside it, otherwise at 2, above it.
QIcon transferPicture(bool save, int image)
{
    Canvas canvas(40, 40);
    QPainter& p = canvas.painter;
    const QColor body = image == 0 ? QColor(60, 90, 140) : (image == 1 ? QColor(220, 120, 0) : QColor(0, 150, 0));
    p.setBrush(body);
    p.setPen(QPen(Qt::black, 1));
    p.drawRoundedRect(QRectF(6, 14, 28, 22), 3, 3); // the file
    // Its tip down into the file, or up out of it.
    const QPolygonF arrow{{20, save ? 26.0 : 2.0}, {12, 14}, {28, 14}};
    p.setBrush(image == 0 ? QColor(255, 255, 255) : QColor(255, 255, 0));
    p.drawPolygon(arrow);
    return QIcon(canvas.take());
}

// Only the exclamation mark changes with red; the triangle stays yellow with a black edge.
QIcon warningPicture(bool red)
{
    Canvas canvas(32, 32);
    QPainter& p = canvas.painter;
    const QPolygonF tri{{16, 2}, {30, 29}, {2, 29}};
    p.setBrush(QColor(255, 220, 0));
    p.setPen(QPen(Qt::black, 1.5));
    p.drawPolygon(tri);
    p.setPen(QPen(red ? Qt::red : Qt::black, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 11), QPointF(16, 20));
    // The round cap turns this single point into a dot 3.5 pixels wide, the mark's lower part.
    p.drawPoint(QPointF(16, 25));
    return QIcon(canvas.take());
}

// Draws the symbol in the upper part of a 64 by 64 picture and its word below. Each case sets its
// own pen and brush, because the painter keeps whatever was set last. A new enumerator needs a
// case here, or its picture stays blank.
QIcon quickPicture(QuickPicture which)
{
    Canvas canvas(64, 64);
    QPainter& p = canvas.painter;
    const QRectF art(8, 4, 48, 40);
    QString word;
    switch (which) {
    case QuickPicture::Graph: {
        word = QStringLiteral("Graph");
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(art.bottomLeft(), art.topLeft());
        p.drawLine(art.bottomLeft(), art.bottomRight());
        p.setPen(QPen(QColor(0, 120, 220), 2.5));
        const QPointF wave[] = {{10, 36}, {20, 18}, {30, 30}, {40, 10}, {54, 22}};
        p.drawPolyline(wave, 5);
        break;
    }
    case QuickPicture::Gain: {
        word = QStringLiteral("Gain");
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(110, 110, 110));
        const QPointF c = art.center();
        // Eight teeth at 45 degrees make the full turn. Each reaches from 19 to 11 pixels off the
        // centre, so the disc of radius 14 drawn next covers its inner end and leaves no gap.
        // save() and restore() keep the turns from adding up.
        for (int i = 0; i < 8; ++i) { // the gear's teeth
            p.save();
            p.translate(c);
            p.rotate(45.0 * i);
            p.drawRect(QRectF(-4, -19, 8, 8));
            p.restore();
        }
        p.drawEllipse(c, 14, 14);
        p.setBrush(Qt::white);
        p.drawEllipse(c, 5, 5);
        break;
    }
    case QuickPicture::Home:
    case QuickPicture::HomeRunning: {
        word = QStringLiteral("HOME");
        // A running home differs from a resting one only in this colour, orange instead of black.
        const QColor house = which == QuickPicture::Home ? Qt::black : QColor(255, 140, 0);
        const QPolygonF roof{{32, 6}, {54, 24}, {10, 24}};
        p.setPen(Qt::NoPen);
        p.setBrush(house);
        p.drawPolygon(roof);
        p.drawRect(QRectF(16, 24, 32, 18));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(28, 30, 8, 12));
        break;
    }
    case QuickPicture::Zero: {
        word = QStringLiteral("ZERO");
        p.setPen(QPen(QColor(0, 140, 60), 4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QRectF ring(16, 8, 32, 32);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. These
        // run from 30 to 180 and from 210 to 360 degrees, leaving two gaps of 30; the arrow heads
        // sit at the 180 and 360 ends.
        p.drawArc(ring, 30 * 16, 150 * 16);
        p.drawArc(ring, 210 * 16, 150 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 140, 60));
        const QPolygonF head1{{18, 14}, {12, 24}, {24, 22}};
        const QPolygonF head2{{46, 34}, {52, 24}, {40, 26}};
        p.drawPolygon(head1);
        p.drawPolygon(head2);
        break;
    }
    case QuickPicture::SaveToMotor: {
        word = QStringLiteral("SAVE to Motor");
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(70, 90, 120));
        p.drawRoundedRect(QRectF(24, 8, 30, 24), 3, 3); // the motor
        p.drawRect(QRectF(54, 17, 6, 6));               // its shaft
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 120, 0));
        // The tip at (24, 20) touches the motor's left edge at half its height.
        const QPolygonF arrow{{4, 16}, {14, 16}, {14, 10}, {24, 20}, {14, 30}, {14, 24}, {4, 24}};
        p.drawPolygon(arrow);
        break;
    }
    case QuickPicture::Stop:
        word = QStringLiteral("STOP");
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 0, 0));
        p.drawRect(QRectF(16, 6, 32, 32));
        break;
    }
    QFont f = p.font();
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    // A word too wide for the button ("SAVE to Motor") breaks onto two lines.
    QRectF below(0, 44, 64, 20);
    // Measured with the 12 pixel font; 62 of the 64 pixels leaves one free on each side. The
    // smaller font needs 24 pixels for two lines, so the text area starts at 40 and reaches into
    // the symbol's last rows.
    if (QFontMetrics(f).horizontalAdvance(word) > 62) {
        f.setPixelSize(10);
        p.setFont(f);
        below = QRectF(0, 40, 64, 24);
    }
    p.drawText(below, Qt::AlignCenter | Qt::TextWordWrap, word);
    return QIcon(canvas.take());
}

QPixmap rotationPicture()
{
    Canvas canvas(120, 120);
    QPainter& p = canvas.painter;
    const QRectF circle(14, 14, 92, 92);
    p.setPen(QPen(QColor(0, 70, 160), 3));
    p.setBrush(Qt::NoBrush);
    // Nearly the whole turn, with an arrow head where it ends.
    p.drawArc(circle, 80 * 16, -340 * 16);
    const QPolygonF head{{68, 8}, {68, 20}, {78, 14}};
    p.setBrush(QColor(0, 70, 160));
    p.drawPolygon(head);
    QFont f = p.font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    // The two texts share the circle's middle: cutting 16 off the bottom centres this one at y 52,
    // and cutting 20 off the top centres the next at y 70.
    p.drawText(circle.adjusted(0, 0, 0, -16), Qt::AlignCenter, QStringLiteral("One Rotation"));
    p.drawText(circle.adjusted(0, 20, 0, 0), Qt::AlignCenter, QString::fromUtf8("360\u00b0"));
    return canvas.take();
}

} // namespace servotrim
