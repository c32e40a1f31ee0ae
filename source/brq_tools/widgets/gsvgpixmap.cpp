#include "widgets/gsvgpixmap.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

GSvgPixmap::GSvgPixmap(const QString& path)
    : GSvgPixmap(path, QSize())
{
}

GSvgPixmap::GSvgPixmap(const QString& path, const QSize& logicalSize)
{
    QSvgRenderer renderer(path);
    const QSize logical = logicalSize.isValid() ? logicalSize : renderer.defaultSize();
    const double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QSize device(int(std::round(logical.width() * ratio)), int(std::round(logical.height() * ratio)));
    if (device.isEmpty())
        return;
    QPixmap pixmap(device);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(device)));
    }
    pixmap.setDevicePixelRatio(ratio);
    QPixmap::operator=(pixmap);
}
