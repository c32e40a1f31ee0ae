#include "imaging/samplesprite.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

QImage SampleSprite::ring(int n)
{
    QImage image(n, n, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QPainterPath outline;
    const QPointF c(n * 0.5, n * 0.5);
    for (int k = 0; k <= 360; ++k) {
        const double a = k * M_PI / 180.0;
        const double r = n * (0.33 + 0.06 * std::sin(5 * a));
        const QPointF q = c + QPointF(std::cos(a) * r, std::sin(a) * r);
        k == 0 ? outline.moveTo(q) : outline.lineTo(q);
    }
    outline.addEllipse(c, n * 0.08, n * 0.08);
    outline.setFillRule(Qt::OddEvenFill);
    p.setBrush(QColor(190, 120, 60));
    p.drawPath(outline);
    p.setBrush(QColor(60, 110, 190));
    p.drawRoundedRect(QRectF(n * 0.04, n * 0.04, n * 0.22, n * 0.12), n * 0.03, n * 0.03);
    return image;
}
