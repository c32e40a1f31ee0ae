// Turns a sprite into the normal map of a bevel along its outline, so the result
// of the bevel chain can be looked at:
//   bevelnormalmap [options] sprite.png normalmap.png
//   bevelnormalmap --sample sprite.png [size]      writes a sample sprite

#include "base/error.h"
#include "imageio/plugins/png/pngencoder.h"
#include "imaging/bevelchain.h"
#include "imaging/largebuffers.h"
#include "imaging/samplesprite.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

int main(int argc, char** argv)
{
    LargeBuffers::keepFreedBuffers();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Writes the bevel normal map of a sprite.");
    parser.addHelpOption();
    parser.addPositionalArgument("sprite", "Sprite image to read (or, with --sample, to write).");
    parser.addPositionalArgument("normalmap", "Normal-map PNG to write (with --sample: the sprite size).");
    const QCommandLineOption widthOption("width", "Bevel width in pixels (default 16).", "pixels", "16");
    const QCommandLineOption heightOption("height", "Bevel height in percent of the width (default 100).", "percent",
                                          "100");
    const QCommandLineOption smoothOption("smoothness", "Blur radius in pixels (default 8).", "pixels", "8");
    const QCommandLineOption tileOption("tile", "Tile mode: the image border is not an edge.");
    const QCommandLineOption downOption("down", "A sunken instead of a raised rim.");
    const QCommandLineOption sampleOption("sample", "Write a sample sprite instead.");
    parser.addOptions({widthOption, heightOption, smoothOption, tileOption, downOption, sampleOption});
    parser.process(app);

    QTextStream err(stderr);
    const QStringList args = parser.positionalArguments();
    if (parser.isSet(sampleOption)) {
        if (args.isEmpty())
            parser.showHelp(1);
        const int size = args.size() > 1 ? args[1].toInt() : 256;
        if (size <= 0 || !SampleSprite::ring(size).save(args[0])) {
            err << "Cannot write " << args[0] << "\n";
            return 1;
        }
        return 0;
    }
    if (args.size() != 2)
        parser.showHelp(1);
    const QImage sprite = QImage(args[0]).convertToFormat(QImage::Format_ARGB32);
    if (sprite.isNull()) {
        err << "Cannot read " << args[0] << "\n";
        return 1;
    }
    try {
        BevelChain::Settings settings;
        settings.rimWidth = parser.value(widthOption).toInt();
        settings.rimHeight = parser.value(heightOption).toInt();
        settings.smoothness = parser.value(smoothOption).toInt();
        settings.tileMode = parser.isSet(tileOption);
        settings.directionUp = !parser.isSet(downOption);
        const QImage normals = BevelChain::normalMap(sprite, settings);
        const bool png = args[1].endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
        if (!(png ? QtUniversalImageLoader::PNGEncoder::save(normals, args[1]) : normals.save(args[1]))) {
            err << "Cannot write " << args[1] << "\n";
            return 1;
        }
    } catch (const Error& e) {
        err << e.toString() << "\n";
        return 1;
    }
    return 0;
}
