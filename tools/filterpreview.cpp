// Runs the bevel and the emboss filter with their start settings on a sprite
// and writes what they make, to look at the results without the program:
// the normal maps, the sprite lit through them from the top left, and one
// sheet with everything side by side.
//
//   filterpreview [sprite.png] output-folder
//
// Without a sprite it draws a sample one (a round wooden shield).

#include "imageio/gqimageenhancements.h"
#include "imaging/normalmapper.h"
#include "imaging/pointlighting.h"
#include "tools/filters/bevelfilter.h"
#include "tools/filters/embossfilter.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <QVector3D>

#include <cmath>

namespace {

QImage sampleShield(int n)
{
    QImage image(n, n, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(n / 2.0, n / 2.0);
    const double r = n * 0.44;
    QPainterPath disc;
    disc.addEllipse(c, r, r);
    // Planks: vertical bands of two browns with dark joints.
    p.setClipPath(disc);
    const int planks = 6;
    for (int i = 0; i < planks; ++i) {
        const double x = c.x() - r + i * 2 * r / planks;
        p.fillRect(QRectF(x, 0, 2 * r / planks, n), i % 2 ? QColor(150, 100, 55) : QColor(170, 115, 65));
        p.fillRect(QRectF(x, 0, 2, n), QColor(70, 45, 25));
    }
    // Metal rim and boss.
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(150, 150, 160), n * 0.05));
    p.drawEllipse(c, r - n * 0.025, r - n * 0.025);
    p.setPen(Qt::NoPen);
    QRadialGradient boss(c, n * 0.1);
    boss.setColorAt(0, QColor(230, 230, 235));
    boss.setColorAt(1, QColor(120, 120, 130));
    p.setBrush(boss);
    p.drawEllipse(c, n * 0.1, n * 0.1);
    // Rivets on the rim.
    p.setBrush(QColor(210, 210, 215));
    for (int k = 0; k < 12; ++k) {
        const double a = k * M_PI / 6;
        p.drawEllipse(c + QPointF(std::cos(a), std::sin(a)) * (r - n * 0.025), n * 0.012, n * 0.012);
    }
    return image;
}

QImage lit(const QImage& sprite, const QImage& normalMap)
{
    PointLighting lighting;
    lighting.setAmbientLightColor(QColor(90, 90, 90));
    lighting.setLightColor(QColor(Qt::white), 1.0f);
    lighting.setLightPosition(QVector3D(sprite.width() * 0.2f, sprite.height() * 0.2f, sprite.width() * 0.3f));
    return lighting.render(sprite, normalMap);
}

QImage colours(const AngleImage& slopes)
{
    QImage image(slopes.size(), QImage::Format_RGB32);
    NormalMapper::angleImageToNormalMap(slopes, image);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() > 2) {
        err << "usage: filterpreview [sprite.png] output-folder\n";
        return 2;
    }
    const QImage sprite = args.size() == 2 ? QImage(args.first()).convertToFormat(QImage::Format_ARGB32)
                                           : sampleShield(256);
    if (sprite.isNull()) {
        err << "cannot read " << args.first() << "\n";
        return 1;
    }
    const QDir out(args.last());
    out.mkpath(QStringLiteral("."));

    FilterCreateRim::RimParams rim;
    rim.image = sprite;
    rim.boundingBox = sprite.rect();
    rim.normalMap = AngleImage(sprite.size(), AngleImage::Pixel());
    rim.mask = FloatImage(sprite.size(), 1.0f);
    rim.rimWidth = 16;
    rim.rimHeight = 100;
    rim.smoothness = 8;
    rim.bodyIndex = 0;
    FilterCreateRimAlgorithm bevel;
    const QImage bevelMap = colours(bevel.run(rim));

    FilterEmboss::EmbossParams emboss;
    // As the filter does: the outline's colours reach into the transparency.
    emboss.image = GQImageEnhancements::transparencyFill(sprite, FilterEmboss::kTransparencyFillDistance,
                                                         GQImageEnhancements::ExtrudeMode::ColorOnly);
    emboss.boundingBox = sprite.rect();
    emboss.normalMap = AngleImage(sprite.size(), AngleImage::Pixel());
    emboss.embossHeight = 4.0f;
    emboss.smoothness = 1;
    emboss.bodyIndex = 0;
    FilterEmbossAlgorithm embosser;
    const QImage embossMap = colours(embosser.run(emboss));

    const QImage flat = colours(AngleImage(sprite.size(), AngleImage::Pixel()));
    const QList<QImage> row = {sprite, bevelMap, lit(sprite, bevelMap), embossMap, lit(sprite, embossMap),
                               lit(sprite, flat)};
    sprite.save(out.filePath(QStringLiteral("sprite.png")));
    bevelMap.save(out.filePath(QStringLiteral("bevel-normalmap.png")));
    row.at(2).save(out.filePath(QStringLiteral("bevel-lit.png")));
    embossMap.save(out.filePath(QStringLiteral("emboss-normalmap.png")));
    row.at(4).save(out.filePath(QStringLiteral("emboss-lit.png")));

    QImage sheet(sprite.width() * int(row.size()), sprite.height(), QImage::Format_RGB32);
    sheet.fill(QColor(40, 40, 40));
    QPainter painter(&sheet);
    for (int i = 0; i < row.size(); ++i)
        painter.drawImage(i * sprite.width(), 0, row.at(i));
    painter.end();
    sheet.save(out.filePath(QStringLiteral("sheet.png")));
    return 0;
}
