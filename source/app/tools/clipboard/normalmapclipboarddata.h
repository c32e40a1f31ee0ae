#pragma once

#include "imaging/angleimage.h"
#include "imaging/floatimage.h"

#include <QImage>
#include <QPoint>
#include <QString>

class QMimeData;

// One normal-map snippet on its way through the system clipboard: the slopes,
// how much of each applies, and where the snippet was taken from. Other programs
// get a picture of it beside the private payload.
class NormalMapClipboardData
{
public:
    static const QString mimeType;
    static constexpr qint32 magic = 20200;

    NormalMapClipboardData(const AngleImage& normals, const FloatImage& mask, const QPoint& position);
    // Never fails: anything but a well-formed payload gives an empty snippet, since
    // the clipboard may hold whatever another program put there.
    explicit NormalMapClipboardData(const QMimeData* mimeData);

    // A new data object for the clipboard, which takes it over; without formats
    // for an empty or inconsistent snippet.
    QMimeData* mimeData() const;

    // False, with the arguments untouched, unless the snippet has slopes and a mask of their size.
    bool getImageData(AngleImage& normals, FloatImage& mask, QPoint& position) const;

    // The normal-map colours, opaque except where the mask is exactly 0.
    static QImage toQImage(const AngleImage& normals, const FloatImage& mask);

private:
    bool isValid() const;

    AngleImage mNormals;
    FloatImage mMask;
    QPoint mPosition;
};
