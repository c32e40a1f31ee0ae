#pragma once

#include "properties/values/propertystructdynamic.h"

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>

class PropertyFilename;
class PropertyString;

// The source image of a body: its file name and checksum are document data;
// the decoded image, its list icon and the loaded flag are run-time state,
// rebuilt whenever the file is loaded.
class Sprite : public PropertyStructDynamic
{
public:
    explicit Sprite(GProject* project);
    ~Sprite() override;

    PropertyFilename* filename() const;
    PropertyString* checksum() const;

    // (Re)reads the file. A file that is missing, unreadable or (with
    // checkSize) not of expectedSize leaves a red placeholder of expectedSize
    // and a state icon; never throws for the file's sake.
    bool load(const QSize& expectedSize, bool checkSize);

    bool isLoaded() const { return mLoaded; }
    QImage image() const { return mImage; }
    // The image's size, also the size of the body's painted normal map; 0 x 0 while there is no image.
    QSize size() const { return mImage.isNull() ? QSize(0, 0) : mImage.size(); }
    QPixmap icon() const;

    // Installs a decoded image as the run-time state, for callers that
    // decoded it themselves.
    void setLoadedImage(const QImage& image);

    // The list icon: the opaque part of the image fitted into 64 x 64, flush
    // right and centred vertically, shown at 32 x 32 points.
    static QPixmap prepareIcon(const QImage& image);

    static constexpr int kIconSize = 64;
    static constexpr double kIconPixelRatio = 2.0;

private:
    // The icon of an opaque-area crop of source (ARGB32), premultiplied.
    static QImage iconImage(const QImage& source, QRect area);

    bool mLoaded = false;
    QImage mImage;
    // The loaded image and its opaque area, kept until the icon is made.
    mutable QImage mIconSource;
    QRect mIconArea;
    mutable QPixmap mIcon;
};
