#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// An SVG file rendered once into a pixmap for the screen's pixel ratio.
class GSvgPixmap : public QPixmap
{
public:
    explicit GSvgPixmap(const QString& path);
    // logicalSize in device-independent pixels; empty: the file's own size.
    GSvgPixmap(const QString& path, const QSize& logicalSize);
};
