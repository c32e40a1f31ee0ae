#include "testmain.h"

#include "widgets/brqtoolsresources.h"
#include "widgets/gsvgicon.h"
#include "widgets/gsvgiconengine.h"
#include "widgets/gsvgpixmap.h"
#include "widgets/gwidgetstyles.h"
#include "widgets/iconcolortable.h"
#include "widgets/icons.h"
#include "widgets/widgethelper.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <memory>

namespace {

// Two halves: the left in colour `left`, the right in colour `right`.
QByteArray halvesSvg(const char* left, const char* right)
{
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
                      "<rect x=\"0\" y=\"0\" width=\"8\" height=\"16\" fill=\"")
           + left + "\"/><rect x=\"8\" y=\"0\" width=\"8\" height=\"16\" fill=\"" + right + "\"/></svg>";
}

QImage render(const QIcon& icon, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(QSize(16, 16), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

QString leftColor(const QIcon& icon)
{
    return render(icon).pixelColor(4, 8).name();
}

QString rightColor(const QIcon& icon)
{
    return render(icon).pixelColor(12, 8).name();
}

void setDark(bool dark)
{
    QApplication::setPalette(dark ? GWidgetStyles::customDarkPalette() : QApplication::style()->standardPalette());
}

} // namespace

class TestGSvgIconEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void colorTablesAreParallel();
    void everyFileColourInTheDarkScheme_data();
    void everyFileColourInTheDarkScheme();
    void recolorsBySchemeAndAccent_data();
    void recolorsBySchemeAndAccent();
    void coloredIconsStayUnchanged();
    void darkTwinIsShownInDarkScheme();
    void initReRendersLiveIcons();
    void disabledIsHalfOpacity();
    void switchingTwiceRestoresEveryIcon();
    void engineRegistryFollowsLifetimes();
    void missingFilePaintsNothing();
    void iconPixmapAtOwnSize();
    void everyIconIsInTheBundle();
    void svgPixmapSizes();

private:
    QString writeFile(const QString& name, const QByteArray& data);

    QTemporaryDir mDir;
};

void TestGSvgIconEngine::initTestCase()
{
    initBrqToolsResources();
    QVERIFY(mDir.isValid());
}

void TestGSvgIconEngine::init()
{
    setDark(false);
    QVERIFY(!WidgetHelper::isDarkMode());
    GSvgIconEngine::init("#000000");
}

void TestGSvgIconEngine::cleanupTestCase()
{
    setDark(false);
}

QString TestGSvgIconEngine::writeFile(const QString& name, const QByteArray& data)
{
    const QString path = mDir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QString();
    return path;
}

void TestGSvgIconEngine::colorTablesAreParallel()
{
    QCOMPARE(IconColorTable::SvgFileColors.size(), 28);
    QCOMPARE(IconColorTable::LightModeColors, IconColorTable::SvgFileColors);
    QCOMPARE(IconColorTable::DarkModeColors.size(), 28);
    QCOMPARE(QByteArray(IconColorTable::SvgFileColors[0]), QByteArray(IconColorTable::AccentColor));
}

void TestGSvgIconEngine::everyFileColourInTheDarkScheme_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("dark");

    // What each colour the icons are drawn with becomes in the dark scheme.
    const char* const table[][2] = {
        {"#301466", "#e0e0e0"}, {"#154628", "#154628"}, {"#217142", "#217142"}, {"#3b9544", "#3b9544"},
        {"#6da961", "#6da961"}, {"#a2d076", "#a2d076"}, {"#b62b2f", "#b62b2f"}, {"#e44142", "#e44142"},
        {"#07395b", "#07395b"}, {"#3e6989", "#e0e0e0"}, {"#c1e8f5", "#65b7d7"}, {"#806848", "#e0e0e0"},
        {"#f3d77d", "#cc9813"}, {"#f9f67d", "#f9f67d"}, {"#0f0f0f", "#f7f7f7"}, {"#444", "#58595b"},
        {"#58595b", "#bcbec0"}, {"#797979", "#797979"}, {"#bcbec0", "#58595b"}, {"#f7f7f7", "#0f0f0f"},
        {"#fff", "#494949"},    {"#8b8bf7", "#8b8bf7"}, {"#cd9686", "#cd9686"}, {"#e6cbc3", "#e6cbc3"},
        {"#38237d", "#4c4c4c"}, {"#5333b5", "#beb2df"}, {"#5333b6", "#7762b8"}, {"#a798d9", "#beb2df"},
    };
    for (const auto& row : table)
        QTest::newRow(row[0]) << QByteArray(row[0]) << QString::fromLatin1(row[1]);
}

void TestGSvgIconEngine::everyFileColourInTheDarkScheme()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, dark);

    const QString path = writeFile(QStringLiteral("table-%1.svg").arg(QString::fromLatin1(file.mid(1))),
                                   halvesSvg(file.constData(), file.constData()));
    QVERIFY(!path.isEmpty());
    GSvgIcon icon(path);
    // Light icons keep every file colour but the accent.
    const QString light = file == IconColorTable::AccentColor ? QStringLiteral("#000000") : QColor(QString::fromLatin1(file)).name();
    QCOMPARE(leftColor(icon), light);
    setDark(true);
    QCOMPARE(leftColor(icon), dark);
    setDark(false);
    QCOMPARE(rightColor(icon), light);
}

void TestGSvgIconEngine::recolorsBySchemeAndAccent_data()
{
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("right");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("leftShown");
    QTest::addColumn<QString>("rightShown");

    QTest::newRow("light: accent becomes the init colour") << QByteArray("#301466") << QByteArray("#3e6989") << false
                                                           << "#000000" << "#3e6989";
    QTest::newRow("dark: accent becomes light grey") << QByteArray("#301466") << QByteArray("#3e6989") << true
                                                     << "#e0e0e0" << "#e0e0e0";
    QTest::newRow("dark: swapped greys") << QByteArray("#0f0f0f") << QByteArray("#f7f7f7") << true << "#f7f7f7"
                                         << "#0f0f0f";
    QTest::newRow("dark: short white") << QByteArray("#fff") << QByteArray("#bcbec0") << true << "#494949"
                                       << "#58595b";
    QTest::newRow("unknown colours stay") << QByteArray("#123456") << QByteArray("#abcdef") << true << "#123456"
                                          << "#abcdef";
    QTest::newRow("six-digit white is not the short white")
        << QByteArray("#ffffff") << QByteArray("#4444ff") << true << "#ffffff" << "#4444ff";
    QTest::newRow("upper case is not a table colour") << QByteArray("#301466") << QByteArray("#3E6989") << true
                                                      << "#e0e0e0" << "#3e6989";
}

void TestGSvgIconEngine::recolorsBySchemeAndAccent()
{
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, right);
    QFETCH(bool, dark);
    QFETCH(QString, leftShown);
    QFETCH(QString, rightShown);

    const QString path = writeFile(QStringLiteral("%1.svg").arg(QTest::currentDataTag()).replace(':', '_'),
                                   halvesSvg(left.constData(), right.constData()));
    QVERIFY(!path.isEmpty());
    GSvgIcon icon(path);
    setDark(dark);
    QCOMPARE(leftColor(icon), leftShown);
    QCOMPARE(rightColor(icon), rightShown);
}

void TestGSvgIconEngine::coloredIconsStayUnchanged()
{
    const QString path = writeFile(QStringLiteral("badge-colored.svg"), halvesSvg("#301466", "#3e6989"));
    GSvgIcon icon(path);
    QCOMPARE(leftColor(icon), QStringLiteral("#301466"));
    setDark(true);
    QCOMPARE(leftColor(icon), QStringLiteral("#301466"));
    QCOMPARE(rightColor(icon), QStringLiteral("#3e6989"));

    // The bundle's coloured icons render identically in both schemes.
    setDark(false);
    GSvgIcon bundled(Icons::ToolbarColoredSave);
    const QImage light = render(bundled);
    setDark(true);
    QCOMPARE(render(bundled), light);
}

void TestGSvgIconEngine::darkTwinIsShownInDarkScheme()
{
    // The light file carries the accent: a twin icon is switched, never recoloured.
    const QString path = writeFile(QStringLiteral("twin.svg"), halvesSvg("#301466", "#ff0000"));
    writeFile(QStringLiteral("twin-dark.svg"), halvesSvg("#00ff00", "#0000ff"));
    GSvgIcon icon(path);
    QCOMPARE(leftColor(icon), QStringLiteral("#301466"));
    setDark(true);
    QCOMPARE(leftColor(icon), QStringLiteral("#00ff00"));
    QCOMPARE(rightColor(icon), QStringLiteral("#0000ff"));
    setDark(false);
    QCOMPARE(rightColor(icon), QStringLiteral("#ff0000"));

    // The bundle has one twin too.
    QVERIFY(QFile::exists(QStringLiteral(":brq_icons/lm/normals-dark.svg")));
    GSvgIcon normals(Icons::LmNormals);
    const QImage light = render(normals);
    setDark(true);
    QVERIFY(render(normals) != light);
}

void TestGSvgIconEngine::initReRendersLiveIcons()
{
    const QString path = writeFile(QStringLiteral("accent.svg"), halvesSvg("#301466", "#301466"));
    GSvgIcon icon(path);
    QCOMPARE(leftColor(icon), QStringLiteral("#000000"));
    GSvgIconEngine::init("#ff8000");
    QCOMPARE(leftColor(icon), QStringLiteral("#ff8000"));
    // A new icon also takes the new accent; the dark scheme ignores it.
    GSvgIcon later(path);
    QCOMPARE(leftColor(later), QStringLiteral("#ff8000"));
    setDark(true);
    QCOMPARE(leftColor(later), QStringLiteral("#e0e0e0"));
}

void TestGSvgIconEngine::disabledIsHalfOpacity()
{
    const QString path = writeFile(QStringLiteral("opaque.svg"), halvesSvg("#301466", "#3e6989"));
    GSvgIcon icon(path);
    const QImage normal = render(icon, QIcon::Normal);
    const QImage disabled = render(icon, QIcon::Disabled);
    QCOMPARE(normal.pixelColor(4, 8).alpha(), 255);
    QVERIFY(qAbs(disabled.pixelColor(4, 8).alpha() - 128) <= 1);
    QCOMPARE(disabled.pixelColor(4, 8).rgb(), normal.pixelColor(4, 8).rgb());
    QCOMPARE(render(icon, QIcon::Active), normal);
    QCOMPARE(render(icon, QIcon::Selected), normal);
}

void TestGSvgIconEngine::switchingTwiceRestoresEveryIcon()
{
    std::vector<std::unique_ptr<GSvgIcon>> icons;
    for (const QString& path : Icons::all())
        icons.push_back(std::make_unique<GSvgIcon>(path));
    icons.push_back(std::make_unique<GSvgIcon>(writeFile(QStringLiteral("r.svg"), halvesSvg("#301466", "#fff"))));

    QList<QImage> first;
    for (const auto& icon : icons)
        first.append(render(*icon));
    setDark(true);
    int changed = 0;
    for (qsizetype i = 0; i < qsizetype(icons.size()); ++i)
        changed += render(*icons[size_t(i)]) != first[i] ? 1 : 0;
    QVERIFY(changed > int(icons.size()) / 2);
    setDark(false);
    for (qsizetype i = 0; i < qsizetype(icons.size()); ++i)
        QCOMPARE(render(*icons[size_t(i)]), first[i]);
}

void TestGSvgIconEngine::engineRegistryFollowsLifetimes()
{
    const int before = GSvgIconEngine::liveEngineCount();
    {
        GSvgIcon icon(Icons::SmallClear);
        QCOMPARE(GSvgIconEngine::liveEngineCount(), before + 1);
        QIcon shared = icon; // shares the engine
        QCOMPARE(GSvgIconEngine::liveEngineCount(), before + 1);
        std::unique_ptr<QIconEngine> copy(GSvgIconEngine(Icons::SmallClear).clone());
        QCOMPARE(GSvgIconEngine::liveEngineCount(), before + 2);
        // A clone re-renders by the same mode and follows the scheme on its own.
        QIcon cloned(copy.release());
        setDark(true);
        QCOMPARE(render(cloned), render(icon));
    }
    QCOMPARE(GSvgIconEngine::liveEngineCount(), before);
}

void TestGSvgIconEngine::missingFilePaintsNothing()
{
    GSvgIcon icon(mDir.filePath(QStringLiteral("absent.svg")));
    QVERIFY(icon.pixmap().isNull());
    const QImage image = render(icon);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixelColor(x, y).alpha(), 0);
    setDark(true); // re-rendering an empty icon is harmless
    QCOMPARE(render(icon), image);
}

void TestGSvgIconEngine::iconPixmapAtOwnSize()
{
    GSvgIcon toolbar(Icons::ToolbarNew);
    QCOMPARE(toolbar.pixmap().size(), QSize(24, 24));
    QCOMPARE(toolbar.availableSizes(), QList<QSize>{QSize(24, 24)});
    GSvgIcon small(Icons::SmallFolder);
    QCOMPARE(small.pixmap().size(), QSize(16, 16));
    // Any requested size is drawn, not only the file's own.
    QCOMPARE(toolbar.pixmap(QSize(64, 64), 1.0).size(), QSize(64, 64));
}

void TestGSvgIconEngine::everyIconIsInTheBundle()
{
    const QList<QString> paths = Icons::all();
    QCOMPARE(paths.size(), 41);
    QCOMPARE(Icons::ToolbarNew, QStringLiteral(":brq_icons/toolbar/new.svg"));
    QCOMPARE(Icons::LmTextureLight, QStringLiteral(":brq_icons/lm/texture+light.svg"));
    for (const QString& path : paths) {
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QSvgRenderer renderer(path);
        QVERIFY2(renderer.isValid(), qPrintable(path));
        // Every recoloured icon must actually show the scheme.
        if (!path.contains(QLatin1String("-colored")) && !QFile::exists(QString(path).replace(".svg", "-dark.svg"))) {
            QVERIFY2(GSvgIconEngine::loadSvgData(path).contains(IconColorTable::AccentColor), qPrintable(path));
        }
    }
}

void TestGSvgIconEngine::svgPixmapSizes()
{
    const GSvgPixmap own(Icons::ToolbarSave);
    QCOMPARE(own.size(), QSize(24, 24));
    QCOMPARE(own.devicePixelRatio(), qApp->devicePixelRatio());
    const GSvgPixmap scaled(Icons::ToolbarSave, QSize(48, 40));
    QCOMPARE(scaled.size(), QSize(48, 40));
    // Kept aspect: the square drawing is centred in the wider pixmap.
    const QImage image = scaled.toImage();
    QCOMPARE(image.pixelColor(1, 20).alpha(), 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Cannot open file")));
    QVERIFY(GSvgPixmap(mDir.filePath(QStringLiteral("absent.svg"))).isNull());
}

LUMARETTO_TEST_MAIN(TestGSvgIconEngine)
#include "tst_gsvgiconengine.moc"
