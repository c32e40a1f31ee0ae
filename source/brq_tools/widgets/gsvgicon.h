#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// A QIcon drawn from an SVG file that follows the light and dark scheme.
class GSvgIcon : public QIcon
{
public:
    explicit GSvgIcon(const QString& path);

    using QIcon::pixmap;
    // At the icon's own size; null when it has none.
    QPixmap pixmap() const;
};
