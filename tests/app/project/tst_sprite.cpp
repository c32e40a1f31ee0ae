#include "testhelpers.h"
#include "testmain.h"

#include "imageio/gqimageenhancements.h"
#include "imageio/imageloader.h"
#include "project/pictures.h"
#include "project/project.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertystring.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <sys/stat.h>

class TestSprite : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void iconGeometry_data();
    void iconGeometry();
    void iconPixelsAreTheScaledOpaquePart_data();
    void iconPixelsAreTheScaledOpaquePart();
    void fullyTransparentSpriteIsNotCropped();
    void loadFlushesTransparencyAndRecordsChecksum();
    void everyReaderGivesImageAndChecksum_data();
    void everyReaderGivesImageAndChecksum();
    void iconIsOfTheLoadedImage();
    void reloadWithChangedSize();
    void missingFileKeepsChecksum();
    void undecodableFileGetsNewChecksum_data();
    void undecodableFileGetsNewChecksum();
    void onlyRegularFilesAreOpened_data();
    void onlyRegularFilesAreOpened();
    void decodingRespectsAllocationLimit();

private:
    QString writePng(const QString& name, const QImage& image);
    static QString md5Of(const QString& path);
    static QImage iconImage(const Sprite& sprite) { return sprite.icon().toImage(); }
    static QImage stateIcon(const QString& path) { return Pictures::svgPixmap(path, QSize(32, 32)).toImage(); }

    QTemporaryDir mDir;
};

void TestSprite::initTestCase()
{
    QVERIFY(mDir.isValid());
}

QString TestSprite::writePng(const QString& name, const QImage& image)
{
    const QString path = mDir.filePath(name);
    if (!image.save(path, "PNG"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString TestSprite::md5Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
}

// The opaque sprite of size, with an opaque region when given (transparent elsewhere).
void TestSprite::iconGeometry_data()
{
    QTest::addColumn<QSize>("spriteSize");
    QTest::addColumn<QRect>("opaque");
    QTest::addColumn<QRect>("iconRect");

    QTest::newRow("wide") << QSize(100, 50) << QRect() << QRect(0, 16, 64, 32);
    QTest::newRow("tall, flush right") << QSize(50, 100) << QRect() << QRect(32, 0, 32, 64);
    QTest::newRow("square") << QSize(20, 20) << QRect() << QRect(0, 0, 64, 64);
    // Scaled to a fraction of a row; the icon keeps one row.
    QTest::newRow("one row") << QSize(100, 1) << QRect() << QRect(0, 32, 64, 1);
    QTest::newRow("one column") << QSize(1, 100) << QRect() << QRect(63, 0, 1, 64);
    QTest::newRow("cropped to the opaque part") << QSize(100, 50) << QRect(30, 5, 10, 40) << QRect(48, 0, 16, 64);
}

void TestSprite::iconGeometry()
{
    QFETCH(QSize, spriteSize);
    QFETCH(QRect, opaque);
    QFETCH(QRect, iconRect);

    QImage image(spriteSize, QImage::Format_ARGB32);
    if (opaque.isNull()) {
        image.fill(QColor(20, 200, 40));
    } else {
        image.fill(Qt::transparent);
        QPainter(&image).fillRect(opaque, QColor(20, 200, 40));
    }
    Project project;
    Sprite sprite(&project);
    sprite.filename()->setValueWithoutUndoAndAnnounceChange(GFileName(writePng(QStringLiteral("icon.png"), image)));
    QVERIFY(sprite.load(QSize(), false));

    const QPixmap icon = sprite.icon();
    QCOMPARE(icon.size(), QSize(64, 64));
    QCOMPARE(icon.devicePixelRatio(), 2.0);
    const QImage pixels = iconImage(sprite).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const int alpha = qAlpha(pixels.pixel(x, y));
            if (iconRect.contains(x, y) != (alpha > 0))
                QFAIL(qPrintable(QStringLiteral("alpha %1 at %2,%3").arg(alpha).arg(x).arg(y)));
        }
    }
    QCOMPARE(project.undoStack()->count(), 0);
}

void TestSprite::iconPixelsAreTheScaledOpaquePart_data()
{
    QTest::addColumn<QSize>("spriteSize");
    QTest::addColumn<QRect>("opaque");

    QTest::newRow("small, enlarged") << QSize(32, 32) << QRect(2, 2, 28, 28);
    QTest::newRow("large, reduced") << QSize(300, 200) << QRect(10, 20, 250, 170);
    QTest::newRow("exactly icon size") << QSize(64, 64) << QRect(0, 0, 64, 64);
    QTest::newRow("tall crop") << QSize(90, 90) << QRect(40, 3, 9, 80);
}

// The icon must look like painting the smoothly scaled opaque part onto a
// clear square, soft edges and half-transparent pixels included.
void TestSprite::iconPixelsAreTheScaledOpaquePart()
{
    QFETCH(QSize, spriteSize);
    QFETCH(QRect, opaque);

    QImage image(spriteSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QLinearGradient gradient(opaque.topLeft(), opaque.bottomRight());
        gradient.setColorAt(0, QColor(255, 0, 0, 255));
        gradient.setColorAt(1, QColor(0, 0, 255, 90));
        painter.setBrush(gradient);
        painter.drawEllipse(opaque);
    }
    const QString path = writePng(QStringLiteral("soft.png"), image);
    Project project;
    Sprite sprite(&project);
    sprite.filename()->setValueWithoutUndoAndAnnounceChange(GFileName(path));
    QVERIFY(sprite.load(QSize(), false));

    const QImage decoded(path);
    QRect area = GQImageEnhancements::nonTransparentArea(decoded.convertToFormat(QImage::Format_ARGB32), 0);
    QVERIFY(!area.isNull());
    const QImage crop = sprite.image().copy(area);
    const QImage scaled = crop.scaled(crop.size().scaled(64, 64, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap expected(64, 64);
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    painter.drawPixmap(64 - scaled.width(), 32 - scaled.height() / 2, QPixmap::fromImage(scaled));
    painter.end();
    expected.setDevicePixelRatio(2.0);

    QCOMPARE(iconImage(sprite).convertToFormat(QImage::Format_ARGB32_Premultiplied),
             expected.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // Asked for twice, the list gets the same icon.
    QCOMPARE(sprite.icon().cacheKey(), sprite.icon().cacheKey());
}

void TestSprite::fullyTransparentSpriteIsNotCropped()
{
    QImage image(30, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QPixmap icon = Sprite::prepareIcon(image);
    QCOMPARE(icon.size(), QSize(64, 64));
    QCOMPARE(icon.devicePixelRatio(), 2.0);

    Project project;
    Sprite sprite(&project);
    sprite.filename()->setValueWithoutUndoAndAnnounceChange(GFileName(writePng(QStringLiteral("clear.png"), image)));
    QVERIFY(sprite.load(QSize(), false));
    QCOMPARE(sprite.size(), QSize(30, 10));
}

void TestSprite::loadFlushesTransparencyAndRecordsChecksum()
{
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    image.setPixel(1, 0, qRgba(200, 100, 50, 0)); // invisible colour
    const QString path = writePng(QStringLiteral("flush.png"), image);

    Project project;
    Sprite sprite(&project);
    sprite.filename()->setValueWithoutUndoAndAnnounceChange(GFileName(path));
    QVERIFY(sprite.load(QSize(99, 99), false));
    QVERIFY(sprite.isLoaded());
    QCOMPARE(sprite.size(), QSize(4, 2));
    QCOMPARE(sprite.image().format(), QImage::Format_ARGB32);
    QCOMPARE(sprite.image().pixel(1, 0), qRgba(0, 0, 0, 0));
    QCOMPARE(sprite.image().pixel(0, 0), qRgba(10, 20, 30, 255));
    QCOMPARE(sprite.checksum()->value(), md5Of(path));
    QCOMPARE(sprite.checksum()->value().size(), 32);
    QCOMPARE(sprite.checksum()->value(), sprite.checksum()->value().toLower());
}

void TestSprite::everyReaderGivesImageAndChecksum_data()
{
    QTest::addColumn<QString>("format");
    // Readers that decode the checksum's bytes, and one that reads the file itself.
    QTest::newRow("png") << QStringLiteral("png");
    QTest::newRow("tga") << QStringLiteral("tga");
    QTest::newRow("webp") << QStringLiteral("webp");
}

void TestSprite::everyReaderGivesImageAndChecksum()
{
    QFETCH(QString, format);
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 0));
    for (int y = 1; y < 4; ++y) {
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, qRgba(30, 160, 90, 255));
    }
    const QString path = mDir.filePath(QStringLiteral("reader.") + format);
    QVERIFY(QtUniversalImageLoader::saveImage(image, path, format, 100));
    QCOMPARE(QtUniversalImageLoader::ImageLoader::instance()->readsData(path), format != QLatin1String("webp"));

    Project project;
    Sprite sprite(&project);
    sprite.filename()->setValueWithoutUndoAndAnnounceChange(GFileName(path));
    QVERIFY(sprite.load(QSize(), false));
    QCOMPARE(sprite.size(), QSize(6, 4));
    QCOMPARE(sprite.checksum()->value(), md5Of(path));
    const QImage expected = QtUniversalImageLoader::loadImage(path, {}).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(sprite.image().pixel(2, 2), expected.pixel(2, 2));
    QCOMPARE(qAlpha(sprite.image().pixel(5, 0)), 0);
    QCOMPARE(iconImage(sprite), Sprite::prepareIcon(sprite.image()).toImage());
}

void TestSprite::iconIsOfTheLoadedImage()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 0));
    for (int y = 2; y < 6; ++y) {
        for (int x = 1; x < 4; ++x)
            image.setPixel(x, y, qRgba(220, 40, 40, 255));
    }
    const QString path = writePng(QStringLiteral("icon.png"), image);
    Project project;
    Sprite sprite(&project);
    sprite.filename()->setValueWithoutUndoAndAnnounceChange(GFileName(path));
    QVERIFY(sprite.load(QSize(), false));
    // An image installed later leaves the list icon of the file alone.
    QImage other(8, 8, QImage::Format_ARGB32);
    other.fill(Qt::blue);
    sprite.setLoadedImage(other);
    QCOMPARE(iconImage(sprite), Sprite::prepareIcon(image).toImage());
    QCOMPARE(sprite.icon().deviceIndependentSize(), QSizeF(32, 32));
    // Reloading brings the new file's icon.
    QVERIFY(other.save(path, "PNG"));
    QVERIFY(sprite.load(QSize(), false));
    QCOMPARE(iconImage(sprite), Sprite::prepareIcon(other).toImage());
}

void TestSprite::reloadWithChangedSize()
{
    const QString path = mDir.filePath(QStringLiteral("resized.png"));
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(path));
    Project project;
    Sprite sprite(&project);
    sprite.filename()->setValueWithoutUndoAndAnnounceChange(GFileName(path));
    QVERIFY(sprite.load(QSize(), false));
    // Same size: accepted under the check.
    QVERIFY(sprite.load(QSize(8, 6), true));

    QImage bigger(10, 6, QImage::Format_ARGB32);
    bigger.fill(Qt::blue);
    QVERIFY(bigger.save(path));
    QVERIFY(!sprite.load(QSize(8, 6), true));
    QVERIFY(!sprite.isLoaded());
    QCOMPARE(sprite.size(), QSize(8, 6));
    QCOMPARE(sprite.image().pixel(3, 3), QColor(Qt::red).rgba());
    QCOMPARE(sprite.checksum()->value(), md5Of(path));
    QCOMPARE(iconImage(sprite), stateIcon(Pictures::TreeWrongSize));
    QVERIFY(iconImage(sprite) != stateIcon(Pictures::TreeMissing));
    QCOMPARE(sprite.icon().deviceIndependentSize(), QSizeF(32, 32));

    // Without the check the new size is taken.
    QVERIFY(sprite.load(QSize(8, 6), false));
    QCOMPARE(sprite.size(), QSize(10, 6));
}

void TestSprite::missingFileKeepsChecksum()
{
    Project project;
    Sprite sprite(&project);
    sprite.filename()->setValueWithoutUndoAndAnnounceChange(GFileName(mDir.filePath(QStringLiteral("gone.png"))));
    sprite.checksum()->setValueWithoutUndoAndAnnounceChange(QStringLiteral("0123456789abcdef0123456789abcdef"));
    QVERIFY(!sprite.load(QSize(5, 3), false));
    QCOMPARE(sprite.checksum()->value(), QStringLiteral("0123456789abcdef0123456789abcdef"));
    QCOMPARE(sprite.size(), QSize(5, 3));
    QCOMPARE(sprite.image().pixel(4, 2), QColor(Qt::red).rgba());
    QVERIFY(!stateIcon(Pictures::TreeMissing).isNull());
    QCOMPARE(iconImage(sprite), stateIcon(Pictures::TreeMissing));
    QCOMPARE(project.undoStack()->count(), 0);
}

void TestSprite::undecodableFileGetsNewChecksum_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("small") << QByteArray("\x89PNG\r\n\x1a\nnot really", 18);
    // Past the size read whole: hashed in chunks.
    QByteArray large(5 * 1024 * 1024 + 3, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 7919) >> 3);
    QTest::newRow("large") << large;
}

void TestSprite::undecodableFileGetsNewChecksum()
{
    QFETCH(QByteArray, bytes);
    const QString path = mDir.filePath(QStringLiteral("damaged.png"));
    testsupport::writeFile(path, bytes);
    Project project;
    Sprite sprite(&project);
    sprite.filename()->setValueWithoutUndoAndAnnounceChange(GFileName(path));
    QVERIFY(!sprite.load(QSize(2, 2), false));
    QCOMPARE(sprite.checksum()->value(), md5Of(path));
    QCOMPARE(iconImage(sprite), stateIcon(Pictures::TreeMissing));
    QCOMPARE(sprite.size(), QSize(2, 2));
}

void TestSprite::onlyRegularFilesAreOpened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << QStringLiteral("folder");
    // Reading a pipe without a writer would wait for ever.
    QTest::newRow("pipe") << QStringLiteral("pipe");
    QTest::newRow("device") << QStringLiteral("device");
}

void TestSprite::onlyRegularFilesAreOpened()
{
    QFETCH(QString, kind);
    QString path;
    if (kind == QLatin1String("folder")) {
        path = mDir.filePath(QStringLiteral("folder.png"));
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("pipe")) {
        path = mDir.filePath(QStringLiteral("pipe.png"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        path = QStringLiteral("/dev/zero");
    }
    Project project;
    Sprite sprite(&project);
    sprite.filename()->setValueWithoutUndoAndAnnounceChange(GFileName(path));
    QVERIFY(!sprite.load(QSize(3, 3), false));
    QVERIFY(sprite.checksum()->value().isEmpty());
    QCOMPARE(iconImage(sprite), stateIcon(Pictures::TreeMissing));
}

void TestSprite::decodingRespectsAllocationLimit()
{
    QImage image(1024, 1024, QImage::Format_ARGB32);
    image.fill(Qt::green);
    const QString path = writePng(QStringLiteral("large.png"), image);
    const int before = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1); // megabytes: less than the 4 MiB of pixels
    Project project;
    Sprite sprite(&project);
    sprite.filename()->setValueWithoutUndoAndAnnounceChange(GFileName(path));
    const bool loaded = sprite.load(QSize(), false);
    QImageReader::setAllocationLimit(before);
    QVERIFY(!loaded);
    QCOMPARE(sprite.checksum()->value(), md5Of(path));
    QVERIFY(sprite.load(QSize(), false));
    QCOMPARE(sprite.size(), QSize(1024, 1024));
}

LUMARETTO_TEST_MAIN(TestSprite)
#include "tst_sprite.moc"
