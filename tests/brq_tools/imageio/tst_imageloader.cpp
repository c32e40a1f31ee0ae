#include "testmain.h"
#include "testhelpers.h"

#include "base/error.h"
#include "imageio/imageloader.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

using testsupport::errorText;

using namespace QtUniversalImageLoader;

namespace {

// A plug-in that records what reached it.
class ProbePlugin : public ImageLoaderPlugin
{
public:
    ProbePlugin(ImageLoader* loader, const QList<QString>& extensions, bool reads, bool writes)
        : ImageLoaderPlugin(loader, extensions, QStringLiteral("probe")), mReads(reads), mWrites(writes)
    {
    }
    void write(const QString& fileName, const QImage&, const QString& format, const WriteOptions&) override
    {
        lastWrite = fileName + QLatin1Char('|') + format;
    }
    QImage read(const QString&, const ReadOptions&, FileDetails* details) override
    {
        details->fileFormat = QStringLiteral("probe");
        QImage image(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    }
    bool readingSupported() const override { return mReads; }
    bool writingSupported() const override { return mWrites; }
    QMap<QString, QString> description() const override { return {{supportedExtensions().first(), "Probe"}}; }

    QString lastWrite;

private:
    bool mReads;
    bool mWrites;
};

} // namespace

class TestImageLoader : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ImageLoader::deleteInstance(); }

    void builtinPluginsInOrder()
    {
        ImageLoader loader;
        QStringList names;
        for (ImageLoaderPlugin* plugin : loader.registeredPlugins()) {
            names << plugin->formatName();
            QCOMPARE(plugin->loader(), &loader);
        }
        QCOMPARE(names, (QStringList{"TGA", "PSD", "KTX", "PKM", "PVR", "PNG", "WEBP", "qt-fallback"}));
    }

    void pluginChoice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("mustRead");
        QTest::addColumn<bool>("mustWrite");
        QTest::addColumn<QString>("format");

        QTest::newRow("upper-case png read goes to the fallback") << "Sprite.PNG" << true << false << "qt-fallback";
        QTest::newRow("png write goes to the PNG writer") << ".png" << false << true << "PNG";
        QTest::newRow("tga") << "a/b.TGA" << true << false << "TGA";
        QTest::newRow("psd write: the only match, unable") << ".psd" << false << true << "PSD";
        QTest::newRow("webp") << "x.webp" << true << false << "WEBP";
        QTest::newRow("jpeg") << "photo.jpeg" << true << false << "qt-fallback";
        QTest::newRow("pvr.gz") << "texture.pvr.gz" << true << false << "PVR";
        QTest::newRow("pvr.ccz in capitals") << "TEXTURE.PVR.CCZ" << true << false << "PVR";
        QTest::newRow("zktx is not ktx") << "a.zktx" << true << false << "KTX";
        QTest::newRow("pkm") << "b.pkm" << false << true << "PKM";
        QTest::newRow("no dot") << "png" << true << false << "";
        QTest::newRow("unknown") << "image.xyz" << true << false << "";
    }
    void pluginChoice()
    {
        QFETCH(QString, name);
        QFETCH(bool, mustRead);
        QFETCH(bool, mustWrite);
        QFETCH(QString, format);
        ImageLoader loader;
        ImageLoaderPlugin* plugin = loader.pluginForFileName(name, mustRead, mustWrite);
        QCOMPARE(plugin ? plugin->formatName() : QString(), format);
    }

    void twoPartExtensionsAndLaterPlugins()
    {
        // Texture plug-ins come as further plug-ins; two-part endings match
        // case-insensitively and a plain ending does not steal them.
        ImageLoader loader;
        // The built-in texture plug-ins make way for the probes.
        for (ImageLoaderPlugin* plugin : loader.registeredPlugins())
            if (plugin->formatName() == "KTX" || plugin->formatName() == "PVR")
                delete plugin;
        auto* ktx = new ProbePlugin(&loader, {"ktx", "ktx2", "zktx"}, true, true);
        auto* pvr = new ProbePlugin(&loader, {"pvr", "pvr.ccz", "pvr.gz"}, true, false);
        loader.registerPlugin(ktx);
        loader.registerPlugin(pvr);
        QCOMPARE(loader.pluginForFileName("texture.pvr.gz", true, false), pvr);
        QCOMPARE(loader.pluginForFileName("TEXTURE.PVR.CCZ", true, false), pvr);
        QCOMPARE(loader.pluginForFileName("a.zktx", true, false), ktx);
        QVERIFY(loader.supportedExtensions().contains("pvr.ccz"));
        QVERIFY(loader.readingSupported("pvr.gz"));
        QVERIFY(!loader.writingSupported("pvr.gz"));
        QCOMPARE(errorText([&] { loader.write("/tmp/x.pvr", "pvr", QImage(1, 1, QImage::Format_ARGB32), {}); }),
                 QString("Format 'pvr' is only supported for reading."));
        loader.write("/tmp/out.bin", "ktx2", QImage(1, 1, QImage::Format_ARGB32), {});
        QCOMPARE(ktx->lastWrite, QString("/tmp/out.bin|ktx2"));

        // A plug-in deleted early leaves the registry.
        delete pvr;
        QVERIFY(!loader.registeredPlugins().contains(pvr));
        QCOMPARE(loader.pluginForFileName("texture.pvr.gz", true, false), nullptr);
    }

    void readThroughChosenPlugin()
    {
        ImageLoader loader;
        auto* probe = new ProbePlugin(&loader, {"prb"}, true, false);
        loader.registerPlugin(probe);
        FileDetails details;
        const QImage image = loader.read("any.PRB", ReadOptions(), &details);
        QCOMPARE(details.fileFormat, QString("probe"));
        QCOMPARE(details.reserved, 0);
        QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
        QVERIFY(!loader.read("any.prb", ReadOptions(), nullptr).isNull());
    }

    void errorTexts_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown read") << "read" << "image.xyz" << "image.xyz: Unknown file type";
        QTest::newRow("no ending") << "read" << "image" << "image: Unknown file type";
        QTest::newRow("write-only plug-in") << "readProbe" << "a.wo" << "a.wo: Can't read this file type";
        QTest::newRow("no file name") << "write" << "" << "No filename set for writing image data.";
        QTest::newRow("unknown format") << "writeFormat" << "xyz" << "Unsupported file format for writing: 'xyz'";
        QTest::newRow("psd write") << "writeFormat" << "psd" << "Format 'psd' is only supported for reading.";
    }
    void errorTexts()
    {
        QFETCH(QString, operation);
        QFETCH(QString, argument);
        QFETCH(QString, message);
        if (operation == "writeFormat" && argument == "psd"
            && QImageWriter::supportedImageFormats().contains("psd"))
            QSKIP("Qt writes psd here");
        ImageLoader loader;
        loader.registerPlugin(new ProbePlugin(&loader, {"wo"}, false, true));
        const QImage image(1, 1, QImage::Format_ARGB32);
        QString text;
        if (operation == "read" || operation == "readProbe")
            text = errorText([&] { loader.read(argument, {}, nullptr); });
        else if (operation == "write")
            text = errorText([&] { loader.write(argument, "png", image, {}); });
        else
            text = errorText([&] { loader.write("/tmp/never-written", argument, image, {}); });
        QCOMPARE(text, message);
    }

    void pluginErrorsPassUnchanged()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath("missing.psd");
        QCOMPARE(errorText([&] { ImageLoader::instance()->read(missing, {}, nullptr); }),
                 "Failed to open psd file: " + missing);
        QVERIFY(loadImage(missing, {}).isNull());
    }

    void readsChoosesByContent()
    {
        // The fallback decodes by content: a JPEG named .png reads fine.
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.png");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(qRgb(40, 90, 200));
        QVERIFY(image.save(path, "JPEG", 95));
        FileDetails details;
        const QImage read = ImageLoader::instance()->read(path, {}, &details);
        QCOMPARE(read.size(), QSize(8, 8));
        QCOMPARE(details.fileFormat, QString("png"));
        QVERIFY(qAbs(qBlue(read.pixel(3, 3)) - 200) < 8);
    }

    void readDataDecodesAsTheFileWould_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << "sprite.png" << QByteArray("PNG");
        // The content decides, as it does for the file.
        QTest::newRow("jpeg named png") << "photo.png" << QByteArray("JPEG");
        QTest::newRow("tga") << "sprite.tga" << QByteArray("tga");
    }
    void readDataDecodesAsTheFileWould()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QImage image(5, 3, QImage::Format_ARGB32);
        image.fill(qRgba(40, 90, 200, 255));
        image.setPixel(1, 2, qRgba(250, 10, 10, 128));
        if (format == "tga")
            QVERIFY(saveImage(image, path, "tga", 0));
        else
            QVERIFY(image.save(path, format.constData(), 95));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();

        ImageLoader* loader = ImageLoader::instance();
        QVERIFY(loader->readsData(path));
        FileDetails fromFile;
        FileDetails fromBytes;
        const QImage expected = loader->read(path, {}, &fromFile);
        const QImage decoded = loader->readData(bytes, path, {}, &fromBytes);
        QVERIFY(!decoded.isNull());
        QCOMPARE(decoded, expected);
        QCOMPARE(fromBytes.fileFormat, fromFile.fileFormat);
        QVERIFY(!loader->readData(bytes, path, {}, nullptr).isNull());
    }

    void readDataErrors_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("memoryReader");
        QTest::newRow("damaged png") << "bad.png" << "Failed to load image: bad.png" << true;
        QTest::newRow("damaged tga") << "bad.tga" << "bad.tga: Failed to decode TGA data" << true;
        QTest::newRow("damaged psd") << "bad.psd" << "Failed to load image: bad.psd" << true;
        QTest::newRow("unknown type") << "bad.xyz" << "bad.xyz: Unknown file type" << false;
        QTest::newRow("write-only plug-in") << "bad.wo" << "bad.wo: Can't read this file type" << false;
        QTest::newRow("file-only plug-in") << "bad.prb" << "bad.prb: Can't read this file type from memory"
                                           << false;
    }
    void readDataErrors()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(bool, memoryReader);
        ImageLoader loader;
        loader.registerPlugin(new ProbePlugin(&loader, {"wo"}, false, true));
        loader.registerPlugin(new ProbePlugin(&loader, {"prb"}, true, false));
        QCOMPARE(loader.readsData(name), memoryReader);
        QCOMPARE(errorText([&] { loader.readData("not an image at all", name, {}, nullptr); }), message);
    }

    void saveAndLoadThroughInstance()
    {
        QTemporaryDir dir;
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(qRgba(10, 20, 30, 255));
        QVERIFY(saveImage(image, dir.filePath("a.tga"), "tga", 0));
        QCOMPARE(loadImage(dir.filePath("a.tga"), {}).pixel(1, 1), qRgba(10, 20, 30, 255));
        QVERIFY(!saveImage(image, dir.filePath("a.xyz"), "xyz", 0));
        QVERIFY(!saveImage(image, QString(), "png", 0));
    }

    void instanceLifecycle()
    {
        QCOMPARE(ImageLoader::instance(true), nullptr); // never created: nothing happens
        ImageLoader* first = ImageLoader::instance();
        QVERIFY(first);
        QCOMPARE(ImageLoader::instance(), first);
        QCOMPARE(ImageLoader::instance(true), nullptr);
        ImageLoader::deleteInstance();
        QVERIFY(ImageLoader::instance());
    }

    void supportedFormats()
    {
        ImageLoader loader;
        const QMap<QString, QString> reading = loader.supportedFormats(true);
        const QMap<QString, QString> writing = loader.supportedFormats(false);
        QCOMPARE(reading.value("png"), QString("Portable Network Graphics"));
        QCOMPARE(reading.value("tga"), QString("Targa image format"));
        QCOMPARE(reading.value("psd"), QString("Photoshop image format"));
        QCOMPARE(reading.value("webp"), QString("WebP format"));
        QVERIFY(writing.contains("png"));
        QVERIFY(!writing.contains("psd"));
        // The fallback leaves formats that have a two-way plug-in alone.
        const QList<QString> fallback = loader.registeredPlugins().last()->supportedExtensions();
        QVERIFY(fallback.contains("png"));
        QVERIFY(!fallback.contains("tga"));
        QVERIFY(!fallback.contains("webp"));
    }
};

LUMARETTO_TEST_CORE_MAIN(TestImageLoader)
#include "tst_imageloader.moc"
