#pragma once

#include "imageio/uilimage.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace QtUniversalImageLoader {

// Decoding and encoding of the TGA and PSD bytes behind the TGA and PSD plug-ins.
// Sizes announced by a file are checked against the image allocation limit
// before anything is allocated; such a file throws with its name.
class UilImageIO
{
public:
    // Null when the data are not a TGA image.
    static UilImage* loadTGA(const QByteArray& data, const QString& fileName);
    // The composite image of a Photoshop file with its colours as stored (the
    // white matte is left for the caller to remove); null when it cannot be decoded.
    static UilImage* loadPSD(const QByteArray& data, const QString& fileName);
    // False when the image cannot be encoded or the device refuses a byte.
    static bool saveTGA(QIODevice* device, const UilImage* image);
};

} // namespace QtUniversalImageLoader
