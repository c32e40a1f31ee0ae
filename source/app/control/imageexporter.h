#pragma once

#include "imaging/angleimage.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSharedPointer>
#include <QString>

class Body;
class Project;
class QIODevice;

// Renders a sprite lit by the project's point light on the CPU and writes it
// out: as one image (the lit sprite) or as a looping GIF in which the light
// circles the sprite (the lit animation). The static functions use only their
// arguments and may run on a worker thread.
class ImageExporter
{
public:
    // Everything the animation needs, copied by value to a worker.
    struct AnimationParams
    {
        QImage spriteImage;
        AngleImage normalMap;
        QColor lightColor;
        int brightness = 0; // percent
        QPointF lightOffset; // pixels from the sprite centre
        int lightHeight = 0; // pixels
        QColor ambientColor;
        QColor backgroundColor;
        int numFrames = 0;
        int speed = 0;
        int numColors = 0;
    };

    void setProject(QSharedPointer<Project> project);
    QSharedPointer<Project> project() const { return mProject; }

    // Saves the lit body on transparent white; the format follows the file's
    // suffix. Written beside the target and renamed, so a failure leaves an
    // existing file as it was. False on any failure.
    bool exportLitSprite(Body* body, const QString& path, const QPointF& lightOffset);
    // The animation with the project's light and animation settings.
    bool exportLitAnimation(Body* body, QIODevice& device, const QPointF& lightOffset);
    AnimationParams animationParams(Body* body, const QPointF& lightOffset) const;

    // Opens the device for writing when it is not open; false when that fails.
    // Errors of the GIF writer are thrown as Error.
    static bool exportLitAnimation(const AnimationParams& params, QIODevice& device);

    static QImage renderLitSprite(const QImage& sprite, const AngleImage& normalMap, const QColor& lightColor,
                                  double brightness, const QPointF& lightOffset, double lightHeight,
                                  const QColor& ambientColor);
    static QImage addBackgroundColor(const QImage& image, const QColor& color);

    // Hundredths of a second per frame: one turn takes 60 / speed seconds
    // (never below 2, which browsers would slow down).
    static int frameDelay(int speed, int numFrames);
    // The light offset of frame i, turned about the sprite centre.
    static QPointF rotatedOffset(const QPointF& offset, int frame, int numFrames);

    static const QString kGifComment;

private:
    QSharedPointer<Project> mProject;
};
