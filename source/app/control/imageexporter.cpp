#include "control/imageexporter.h"

#include "project/animationexport.h"
#include "project/body.h"
#include "project/gifwriter.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"

#include "base/error.h"
#include "imaging/normalmapper.h"
#include "imaging/pointlighting.h"
#include "properties/values/propertycolor.h"
#include "properties/values/propertyint.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QTransform>
#include <QVector3D>

#include <algorithm>

const QString ImageExporter::kGifComment = QStringLiteral("Lit sprite animation made with Lumaretto");

namespace {

constexpr QRgb kFlatNormal = 0xff8080ff;

QImage normalMapImage(const QImage& sprite, const AngleImage& normalMap)
{
    QImage normals(sprite.size(), QImage::Format_RGB32);
    if (normals.isNull() && !sprite.isNull())
        throw OutOfMemoryError();
    // A painted map smaller than the sprite (a placeholder, an old file) only
    // covers part of it; the rest stays flat instead of undefined memory.
    if (normalMap.size() != sprite.size())
        normals.fill(kFlatNormal);
    NormalMapper::angleImageToNormalMap(normalMap, normals);
    return normals;
}

QImage renderWithNormals(const QImage& sprite, const QImage& normals, const QColor& lightColor, double brightness,
                         const QPointF& lightOffset, double lightHeight, const QColor& ambientColor)
{
    PointLighting lighting;
    lighting.setLightColor(lightColor, float(brightness / 100.0));
    lighting.setAmbientLightColor(ambientColor);
    const double x = sprite.width() / 2 + lightOffset.x();
    const double y = sprite.height() / 2 + lightOffset.y();
    lighting.setLightPosition(QVector3D(float(x), float(y), float(lightHeight)));
    return lighting.render(sprite, normals);
}

} // namespace

void ImageExporter::setProject(QSharedPointer<Project> project)
{
    mProject = std::move(project);
}

QImage ImageExporter::renderLitSprite(const QImage& sprite, const AngleImage& normalMap, const QColor& lightColor,
                                      double brightness, const QPointF& lightOffset, double lightHeight,
                                      const QColor& ambientColor)
{
    return renderWithNormals(sprite, normalMapImage(sprite, normalMap), lightColor, brightness, lightOffset,
                             lightHeight, ambientColor);
}

QImage ImageExporter::addBackgroundColor(const QImage& image, const QColor& color)
{
    QImage result(image.size(), image.format());
    if (result.isNull())
        return result;
    result.fill(color);
    QPainter painter(&result);
    painter.drawImage(0, 0, image);
    painter.end();
    return result;
}

bool ImageExporter::exportLitSprite(Body* body, const QString& path, const QPointF& lightOffset)
{
    if (!body || !mProject)
        return false;
    const QImage lit = renderLitSprite(body->sprite()->image(), body->paintedNormalMap()->image(),
                                       mProject->lightColor()->value(), mProject->lightBrightness()->value(),
                                       lightOffset, mProject->lightHeight()->value(),
                                       mProject->ambientLightColor()->value());
    const QImage image = addBackgroundColor(lit, QColor(255, 255, 255, 0));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, QFileInfo(path).suffix().toLower().toLatin1());
    if (!writer.canWrite() || !writer.write(image))
        return false;
    return file.commit();
}

ImageExporter::AnimationParams ImageExporter::animationParams(Body* body, const QPointF& lightOffset) const
{
    AnimationParams params;
    if (!body || !mProject)
        return params;
    const AnimationExport* animation = mProject->animationExport();
    params.spriteImage = body->sprite()->image();
    params.normalMap = body->paintedNormalMap()->image();
    params.lightColor = mProject->lightColor()->value();
    params.brightness = mProject->lightBrightness()->value();
    params.lightOffset = lightOffset;
    params.lightHeight = mProject->lightHeight()->value();
    params.ambientColor = mProject->ambientLightColor()->value();
    params.backgroundColor = animation->backgroundColor()->value();
    params.numFrames = animation->numFrames()->value();
    params.speed = animation->speed()->value();
    params.numColors = animation->numColors()->value();
    return params;
}

bool ImageExporter::exportLitAnimation(Body* body, QIODevice& device, const QPointF& lightOffset)
{
    if (!body || !mProject)
        return false;
    return exportLitAnimation(animationParams(body, lightOffset), device);
}

int ImageExporter::frameDelay(int speed, int numFrames)
{
    // Values outside what the editors offer can only come from an edited file.
    speed = std::clamp(speed, AnimationExport::kMinSpeed, AnimationExport::kMaxSpeed);
    numFrames = std::max(numFrames, 1);
    const int delay = 1000 / speed / numFrames;
    return delay < 3 ? 2 : delay;
}

QPointF ImageExporter::rotatedOffset(const QPointF& offset, int frame, int numFrames)
{
    QTransform rotation;
    rotation.rotate(frame * 360.0 / numFrames);
    return rotation.map(offset);
}

bool ImageExporter::exportLitAnimation(const AnimationParams& params, QIODevice& device)
{
    if (!device.isOpen() && !device.open(QIODevice::WriteOnly))
        return false;
    const int numFrames = std::clamp(params.numFrames, 1, AnimationExport::kMaxFrames);
    const int delay = frameDelay(params.speed, numFrames);
    const QImage& sprite = params.spriteImage;
    GifWriter writer(&device, sprite.width(), sprite.height(), params.numColors, 1.0f, 3, true);
    writer.setComment(kGifComment);
    // The normal map does not change between frames: convert it once.
    const QImage normals = normalMapImage(sprite, params.normalMap);
    for (int i = 0; i < numFrames; ++i) {
        const QPointF offset = rotatedOffset(params.lightOffset, i, numFrames);
        const QImage lit = renderWithNormals(sprite, normals, params.lightColor, params.brightness, offset,
                                             params.lightHeight, params.ambientColor);
        writer.addFrame(addBackgroundColor(lit, params.backgroundColor), delay);
    }
    writer.write();
    return true;
}
