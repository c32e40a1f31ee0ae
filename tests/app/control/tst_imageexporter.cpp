#include "testmain.h"

#include "control/imageexporter.h"
#include "control/projectcontroller.h"
#include "project/animationexport.h"
#include "project/body.h"
#include "project/itemselectionmodel.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/values/propertycolor.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertyint.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gif_lib.h>

#include <cmath>
#include <cstring>

namespace {

// What an independent decoder (giflib) reads back from a GIF.
struct DecodedGif
{
    bool ok = false;
    int width = 0;
    int height = 0;
    int images = 0;
    QList<int> delays;
    bool loops = false;
    QByteArray comment;
};

struct ReadState
{
    const QByteArray* bytes;
    int offset;
};

int readFromBytes(GifFileType* gif, GifByteType* buffer, int length)
{
    auto* state = static_cast<ReadState*>(gif->UserData);
    const int n = qMin(length, int(state->bytes->size()) - state->offset);
    std::memcpy(buffer, state->bytes->constData() + state->offset, size_t(qMax(n, 0)));
    state->offset += qMax(n, 0);
    return qMax(n, 0);
}

void readExtensions(const ExtensionBlock* blocks, int count, DecodedGif& result, QList<int>* delays)
{
    for (int i = 0; i < count; ++i) {
        const ExtensionBlock& block = blocks[i];
        if (block.Function == GRAPHICS_EXT_FUNC_CODE && delays) {
            GraphicsControlBlock gcb;
            DGifExtensionToGCB(block.ByteCount, block.Bytes, &gcb);
            delays->append(gcb.DelayTime);
        } else if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11
                   && std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
            result.loops = true;
        } else if (block.Function == COMMENT_EXT_FUNC_CODE) {
            result.comment += QByteArray(reinterpret_cast<const char*>(block.Bytes), block.ByteCount);
        }
    }
}

DecodedGif decodeGif(const QByteArray& bytes)
{
    DecodedGif result;
    ReadState state{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&state, readFromBytes, &error);
    if (!gif)
        return result;
    if (DGifSlurp(gif) == GIF_OK) {
        result.ok = true;
        result.width = gif->SWidth;
        result.height = gif->SHeight;
        result.images = gif->ImageCount;
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            readExtensions(image.ExtensionBlocks, image.ExtensionBlockCount, result, &result.delays);
        }
        readExtensions(gif->ExtensionBlocks, gif->ExtensionBlockCount, result, nullptr);
    }
    DGifCloseFile(gif, &error);
    return result;
}

// Slopes that make every light position look different.
AngleImage bumpyMap(const QSize& size)
{
    AngleImage map(size, AngleImage::Pixel(0, 0));
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            map.setPixel(x, y, AngleImage::Pixel(qint16((x % 7) * 60 - 180), qint16((y % 5) * 70 - 140)));
    }
    return map;
}

ImageExporter::AnimationParams params(const QSize& size)
{
    ImageExporter::AnimationParams p;
    p.spriteImage = QImage(size, QImage::Format_ARGB32);
    p.spriteImage.fill(QColor(180, 140, 90));
    p.normalMap = bumpyMap(size);
    p.lightColor = Qt::white;
    p.brightness = 100;
    p.lightOffset = QPointF(10, 0);
    p.lightHeight = 20;
    p.ambientColor = QColor(64, 64, 64);
    p.backgroundColor = QColor(128, 128, 128);
    p.numFrames = 12;
    p.speed = 5;
    p.numColors = 64;
    return p;
}

} // namespace

class TestImageExporter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void litSpriteForAKnownLight_data();
    void litSpriteForAKnownLight();
    void transparentSpriteStaysTransparent();
    void firstSelectedInListOrderIsExported();
    void failedExportKeepsTheOldFile();
    void nothingSelectedExportsNothing();

    void frameDelay_data();
    void frameDelay();
    void lightCirclesTheCentre();
    void animationReadBackByGiflib_data();
    void animationReadBackByGiflib();
    void unmovedLightGivesOneFrame();
    void openDeviceIsWrittenWithoutReopening();
    void unopenableDeviceFails();
    void controllerWritesAnimationFile();

private:
    Body* addSprite(const QString& name, const QImage& image);

    QTemporaryDir mDir;
    ProjectController* mController = nullptr;
};

void TestImageExporter::init()
{
    QVERIFY(mDir.isValid());
    mController = new ProjectController;
    mController->newProject();
}

void TestImageExporter::cleanup()
{
    delete mController;
    QDir(mDir.path()).removeRecursively();
    QDir().mkpath(mDir.path());
}

Body* TestImageExporter::addSprite(const QString& name, const QImage& image)
{
    const QString path = mDir.filePath(name);
    if (!image.save(path))
        qFatal("cannot write %s", qPrintable(path));
    mController->addBodies({path});
    Project* project = mController->project().data();
    for (int i = 0; i < project->bodies()->count(); ++i) {
        if (project->bodies()->at(i)->sprite()->filename()->value() == path)
            return project->bodies()->at(i);
    }
    return nullptr;
}

void TestImageExporter::litSpriteForAKnownLight_data()
{
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<double>("expected");
    // A flat surface under a light at height 32: Lambert's cosine of the angle to the light.
    QTest::newRow("under the light") << QPointF(0, 0) << 100 << QPoint(32, 32) << 200.0;
    QTest::newRow("45 degrees") << QPointF(0, 0) << 100 << QPoint(0, 32) << 200.0 * std::sqrt(0.5);
    QTest::newRow("moved light") << QPointF(32, 0) << 100 << QPoint(64, 32) << 200.0;
    QTest::newRow("far from moved light") << QPointF(32, 0) << 100 << QPoint(0, 32) << 200.0 * 32 / std::hypot(64, 32);
    QTest::newRow("twice as bright, clipped") << QPointF(0, 0) << 200 << QPoint(32, 32) << 255.0;
}

void TestImageExporter::litSpriteForAKnownLight()
{
    QFETCH(QPointF, offset);
    QFETCH(int, brightness);
    QFETCH(QPoint, pixel);
    QFETCH(double, expected);
    QImage sprite(65, 65, QImage::Format_ARGB32);
    sprite.fill(QColor(200, 200, 200));
    Body* body = addSprite("grey.png", sprite);
    Project* project = mController->project().data();
    project->ambientLightColor()->setValue(QColor(0, 0, 0), QString());
    project->lightColor()->setValue(QColor(255, 255, 255), QString());
    project->lightHeight()->setValue(32, QString());
    project->lightBrightness()->setValue(brightness, QString());
    mController->itemSelectionModel()->setSelectedProperties({body});

    const QString out = mDir.filePath("lit.png");
    QVERIFY(mController->exportLitSprite(out, offset));
    const QImage lit = QImage(out).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(lit.size(), QSize(65, 65));
    const QRgb value = lit.pixel(pixel);
    QCOMPARE(qAlpha(value), 255);
    // The flat map is stored with a slight tilt (128 of 255), hence the margin.
    QVERIFY2(std::abs(qRed(value) - expected) <= 2.0, qPrintable(QString::number(qRed(value))));
    QCOMPARE(qGreen(value), qRed(value));
    QCOMPARE(qBlue(value), qRed(value));
}

void TestImageExporter::transparentSpriteStaysTransparent()
{
    QImage sprite(8, 8, QImage::Format_ARGB32);
    sprite.fill(Qt::transparent);
    const QImage lit = ImageExporter::renderLitSprite(sprite, AngleImage(8, 8, AngleImage::Pixel(0, 0)), Qt::white,
                                                      100, QPointF(), 32, QColor(128, 128, 128));
    const QImage out = ImageExporter::addBackgroundColor(lit, QColor(255, 255, 255, 0));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            QCOMPARE(qAlpha(out.pixel(x, y)), 0);
    }
    // A normal map smaller than the sprite lights the rest as flat.
    QImage opaque(8, 8, QImage::Format_ARGB32);
    opaque.fill(QColor(100, 100, 100));
    const QImage partial = ImageExporter::renderLitSprite(opaque, AngleImage(4, 4, AngleImage::Pixel(0, 0)),
                                                          Qt::white, 100, QPointF(), 32, Qt::black);
    const QImage whole = ImageExporter::renderLitSprite(opaque, AngleImage(8, 8, AngleImage::Pixel(0, 0)),
                                                        Qt::white, 100, QPointF(), 32, Qt::black);
    QCOMPARE(partial, whole);
}

void TestImageExporter::firstSelectedInListOrderIsExported()
{
    QImage small(3, 3, QImage::Format_ARGB32);
    small.fill(Qt::red);
    QImage large(9, 5, QImage::Format_ARGB32);
    large.fill(Qt::red);
    // Many bodies selected: the sprite list's first one is exported, whatever the set's order.
    QSet<Property*> all;
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("z%1.png").arg(i, 2, 10, QLatin1Char('0'));
        all.insert(addSprite(name, large));
    }
    Body* first = addSprite("a.png", small);
    all.insert(first);
    mController->itemSelectionModel()->setSelectedProperties(all);
    const QString out = mDir.filePath("lit.png");
    QVERIFY(mController->exportLitSprite(out, QPointF()));
    QCOMPARE(QImage(out).size(), QSize(3, 3));
    const QString gif = mDir.filePath("lit.gif");
    QVERIFY(mController->exportAnimation(gif, QPointF(3, 0)));
    QFile file(gif);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const DecodedGif decoded = decodeGif(file.readAll());
    QCOMPARE(QSize(decoded.width, decoded.height), QSize(3, 3));
}

void TestImageExporter::failedExportKeepsTheOldFile()
{
    QImage sprite(4, 4, QImage::Format_ARGB32);
    sprite.fill(Qt::red);
    Body* body = addSprite("a.png", sprite);
    mController->itemSelectionModel()->setSelectedProperties({body});
    const QString out = mDir.filePath("result.unknownformat");
    QFile old(out);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("keep me");
    old.close();
    QVERIFY(!mController->exportLitSprite(out, QPointF()));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("keep me"));
    QVERIFY(!mController->exportLitSprite(mDir.filePath("missing/folder/lit.png"), QPointF()));
    QVERIFY(!mController->exportAnimation(mDir.filePath("missing/folder/lit.gif"), QPointF()));
    QCOMPARE(QDir(mDir.path()).entryList(QDir::Files).size(), 2); // the sprite and the old file, no temporary
}

void TestImageExporter::nothingSelectedExportsNothing()
{
    QImage sprite(4, 4, QImage::Format_ARGB32);
    sprite.fill(Qt::red);
    addSprite("a.png", sprite);
    mController->itemSelectionModel()->setSelectedProperties({});
    QVERIFY(!mController->exportLitSprite(mDir.filePath("x.png"), QPointF()));
    QVERIFY(!mController->exportAnimation(mDir.filePath("x.gif"), QPointF()));
    QVERIFY(!QFile::exists(mDir.filePath("x.png")));
    QVERIFY(!QFile::exists(mDir.filePath("x.gif")));
}

void TestImageExporter::frameDelay_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("delay");
    QTest::newRow("defaults") << 5 << 12 << 16;
    QTest::newRow("fastest, raised to 2") << 20 << 36 << 2;
    QTest::newRow("slowest") << 1 << 4 << 250;
    QTest::newRow("edited file: speed 0") << 0 << 12 << 83;
    QTest::newRow("edited file: no frames") << 5 << 0 << 200;
}

void TestImageExporter::frameDelay()
{
    QFETCH(int, speed);
    QFETCH(int, frames);
    QFETCH(int, delay);
    QCOMPARE(ImageExporter::frameDelay(speed, frames), delay);
}

void TestImageExporter::lightCirclesTheCentre()
{
    const QList<QPointF> expected{{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
    for (int i = 0; i < 4; ++i) {
        const QPointF p = ImageExporter::rotatedOffset(QPointF(10, 0), i, 4);
        QVERIFY(std::abs(p.x() - expected[i].x()) < 1e-9);
        QVERIFY(std::abs(p.y() - expected[i].y()) < 1e-9);
    }
}

void TestImageExporter::animationReadBackByGiflib_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("speed");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("delay");
    QTest::newRow("defaults") << 12 << 5 << QSize(40, 30) << 16;
    QTest::newRow("four slow frames") << 4 << 1 << QSize(17, 23) << 250;
    QTest::newRow("36 fast frames") << 36 << 20 << QSize(32, 32) << 2;
}

void TestImageExporter::animationReadBackByGiflib()
{
    QFETCH(int, frames);
    QFETCH(int, speed);
    QFETCH(QSize, size);
    QFETCH(int, delay);
    ImageExporter::AnimationParams p = params(size);
    p.numFrames = frames;
    p.speed = speed;
    QBuffer buffer;
    QVERIFY(ImageExporter::exportLitAnimation(p, buffer));
    const DecodedGif gif = decodeGif(buffer.data());
    QVERIFY(gif.ok);
    QCOMPARE(QSize(gif.width, gif.height), size);
    QCOMPARE(gif.images, frames);
    QCOMPARE(gif.delays, QList<int>(frames, delay));
    QVERIFY(gif.loops);
    QCOMPARE(QString::fromLatin1(gif.comment), ImageExporter::kGifComment);
}

void TestImageExporter::unmovedLightGivesOneFrame()
{
    ImageExporter::AnimationParams p = params(QSize(16, 16));
    p.lightOffset = QPointF(0, 0);
    QBuffer buffer;
    QVERIFY(ImageExporter::exportLitAnimation(p, buffer));
    const DecodedGif gif = decodeGif(buffer.data());
    QCOMPARE(gif.images, 1);
    QCOMPARE(gif.delays, QList<int>{12 * 16});
}

void TestImageExporter::openDeviceIsWrittenWithoutReopening()
{
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    buffer.write("prefix");
    QVERIFY(ImageExporter::exportLitAnimation(params(QSize(8, 8)), buffer));
    QVERIFY(buffer.data().startsWith("prefixGIF89a"));
    QVERIFY(decodeGif(buffer.data().mid(6)).ok);
}

void TestImageExporter::unopenableDeviceFails()
{
    QFile file(mDir.filePath("no/such/folder/a.gif"));
    QVERIFY(!ImageExporter::exportLitAnimation(params(QSize(8, 8)), file));
}

void TestImageExporter::controllerWritesAnimationFile()
{
    QImage sprite(20, 10, QImage::Format_ARGB32);
    sprite.fill(QColor(90, 160, 200));
    Body* body = addSprite("a.png", sprite);
    body->paintedNormalMap()->setImage(bumpyMap(QSize(20, 10)), "paint");
    Project* project = mController->project().data();
    project->animationExport()->numFrames()->setValue(6, QString());
    project->animationExport()->speed()->setValue(10, QString());
    const QString out = mDir.filePath("anim.gif");
    QVERIFY(mController->exportAnimation(out, QPointF(5, 5)));
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const DecodedGif gif = decodeGif(file.readAll());
    QCOMPARE(gif.images, 6);
    QCOMPARE(gif.delays, QList<int>(6, 16));
    QCOMPARE(QSize(gif.width, gif.height), QSize(20, 10));
}

LUMARETTO_TEST_MAIN(TestImageExporter)
#include "tst_imageexporter.moc"
