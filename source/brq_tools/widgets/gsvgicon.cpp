#include "widgets/gsvgicon.h"

#include "widgets/gsvgiconengine.h"

GSvgIcon::GSvgIcon(const QString& path)
    : QIcon(new GSvgIconEngine(path))
{
}

QPixmap GSvgIcon::pixmap() const
{
    const QList<QSize> sizes = availableSizes(QIcon::Normal, QIcon::Off);
    if (sizes.isEmpty() || sizes.first().isEmpty())
        return QPixmap();
    return QIcon::pixmap(sizes.first(), QIcon::Normal, QIcon::Off);
}
