/*
 * Checks how ImageCollection gathers pictures from a built-in and a user folder, names them, and
 * offers the names in a combo box. The settings are redirected once, before the first test. After
 * that, each test or data row gets a new pair of folder paths, writes the small pictures it needs
 * and then builds the collection. A pixel's colour tells which file was taken for a name. The last
 * test finds the folders through a collection name and GlobalSettings instead of passing them in.
 */
#include "testmain.h"

#include "project/globalsettings.h"
#include "testhelpers.h"
#include "tools/structure/imagecollection.h"

#include <QComboBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWheelEvent>

namespace {

// A picture whose one pixel names it, so tests can tell which file was taken.
void writePicture(const QString& folder, const QString& fileName, QRgb colour, const char* format = "PNG")
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(colour);
    // A failing QVERIFY leaves this helper, not the calling test: the failure is recorded, but the
    // caller runs on.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(QDir(folder).filePath(fileName), format));
}

} // namespace

// QtTest runs the private slots in the order they are declared. It calls initTestCase, init and
// the slot ending in _data at their own points and does not count them as tests.
class TestImageCollection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void builtInPictureHidesTheUserOne();
    void namesDifferingInCaseAreTwo();
    void namesAreCompleteBaseNames();
    void filtersIgnoreLetterCase();
    void onlyPicturesAreTaken();
    void sameBaseNameInOneFolderOnce();
    void unreadableFileLeavesTheNameToAReadableOne();
    void manyPicturesKeepTheirNames();
    void picturesAreStoredAsArgb32();
    void missingFoldersGiveAnEmptyCollection();
    void unknownNameGivesNullImage();
    void comboBoxSeparator_data();
    void comboBoxSeparator();
    void comboBoxIgnoresTheWheel();
    void namedCollectionReadsBuiltInPatternsAndTheUserFolder();

private:
    QTemporaryDir mSettingsDir;
    QTemporaryDir mDir;
    QString mBuiltIn;
    QString mUser;
};

// QSettings::setPath has no effect on QSettings objects that already exist, so it must come before
// the first one, which init makes. The default constructor finds its place by the organization and
// application names, so these are set here too.
void TestImageCollection::initTestCase()
{
    QVERIFY(mSettingsDir.isValid());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mSettingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("LumarettoTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_imagecollection"));
}

void TestImageCollection::init()
{
    QSettings().clear();
    // init also runs before each row of a data-driven test, so the counter keeps rows apart as
    // well: builtin0 and user0, then builtin1 and user1. The folders do not exist until a test
    // writes into them.
    static int run = 0;
    mBuiltIn = mDir.filePath(QStringLiteral("builtin%1").arg(run));
    mUser = mDir.filePath(QStringLiteral("user%1").arg(run));
    ++run;
}

void TestImageCollection::builtInPictureHidesTheUserOne()
{
    writePicture(mBuiltIn, QStringLiteral("rock.png"), qRgb(1, 0, 0));
    writePicture(mUser, QStringLiteral("rock.png"), qRgb(2, 0, 0));
    writePicture(mUser, QStringLiteral("moss.png"), qRgb(3, 0, 0));
    const ImageCollection collection(mBuiltIn, mUser);
    // Built-in names come first even where they sort later, so rock stands before moss. The user's
    // rock is dropped, not listed a second time.
    QCOMPARE(collection.names(), QStringList({QStringLiteral("rock"), QStringLiteral("moss")}));
    QCOMPARE(collection.image(QStringLiteral("rock")).pixel(0, 0), qRgb(1, 0, 0));
    QCOMPARE(collection.image(QStringLiteral("moss")).pixel(0, 0), qRgb(3, 0, 0));
}

void TestImageCollection::namesDifferingInCaseAreTwo()
{
    // Both files go into one folder, so this needs a file system that keeps rock.png and Rock.png
    // apart. Names sort by character code: R (82) comes before r (114).
    writePicture(mUser, QStringLiteral("rock.png"), qRgb(1, 0, 0));
    writePicture(mUser, QStringLiteral("Rock.png"), qRgb(2, 0, 0));
    const ImageCollection collection(QString(), mUser);
    QCOMPARE(collection.names(), QStringList({QStringLiteral("Rock"), QStringLiteral("rock")}));
    QCOMPARE(collection.image(QStringLiteral("Rock")).pixel(0, 0), qRgb(2, 0, 0));
}

void TestImageCollection::namesAreCompleteBaseNames()
{
    writePicture(mBuiltIn, QStringLiteral("a.b.png"), qRgb(1, 0, 0));
    writePicture(mBuiltIn, QStringLiteral("Diamond plate.png"), qRgb(2, 0, 0));
    const ImageCollection collection(mBuiltIn, QString());
    // Just the last suffix is cut off, so a.b.png gives a.b. The sorting is case-sensitive: D (68)
    // comes before a (97), where a dictionary would put a.b first.
    QCOMPARE(collection.names(), QStringList({QStringLiteral("Diamond plate"), QStringLiteral("a.b")}));
}

void TestImageCollection::filtersIgnoreLetterCase()
{
    writePicture(mUser, QStringLiteral("tile.PNG"), qRgb(1, 0, 0));
    // The format is passed by name, so the odd suffix does not matter for writing and is left for
    // the collection to judge.
    writePicture(mUser, QStringLiteral("bark.JPeG"), qRgb(0, 0, 0), "JPG");
    writePicture(mUser, QStringLiteral("sand.jpg"), qRgb(0, 0, 0), "JPG");
    const ImageCollection collection(QString(), mUser);
    QCOMPARE(collection.names(), QStringList({QStringLiteral("bark"), QStringLiteral("sand"), QStringLiteral("tile")}));
}

void TestImageCollection::onlyPicturesAreTaken()
{
    writePicture(mUser, QStringLiteral("good.png"), qRgb(1, 0, 0));
    // A readable picture, yet its suffix is not one that is taken. The entries after it have a
    // fitting suffix but hold wrong content or none, or are a folder.
    writePicture(mUser, QStringLiteral("other.bmp"), qRgb(1, 0, 0), "BMP");
    testsupport::writeFile(QDir(mUser).filePath(QStringLiteral("broken.png")), QByteArray("not a picture"));
    testsupport::writeFile(QDir(mUser).filePath(QStringLiteral("empty.jpg")), QByteArray());
    QVERIFY(QDir(mUser).mkdir(QStringLiteral("folder.png")));
    const ImageCollection collection(QString(), mUser);
    QCOMPARE(collection.names(), QStringList({QStringLiteral("good")}));
}

void TestImageCollection::sameBaseNameInOneFolderOnce()
{
    writePicture(mUser, QStringLiteral("stone.png"), qRgb(1, 0, 0));
    writePicture(mUser, QStringLiteral("stone.jpg"), qRgb(0, 0, 0), "JPG");
    const ImageCollection collection(QString(), mUser);
    QCOMPARE(collection.names(), QStringList({QStringLiteral("stone")}));
    QVERIFY(!collection.image(QStringLiteral("stone")).isNull());
}

void TestImageCollection::unreadableFileLeavesTheNameToAReadableOne()
{
    // Whichever the folder lists first, the broken one does not take the name.
    testsupport::writeFile(QDir(mUser).filePath(QStringLiteral("stone.png")), QByteArray("not a picture"));
    writePicture(mUser, QStringLiteral("stone.jpg"), qRgb(0, 0, 0), "JPG");
    const ImageCollection collection(QString(), mUser);
    QCOMPARE(collection.names(), QStringList({QStringLiteral("stone")}));
    QCOMPARE(collection.image(QStringLiteral("stone")).size(), QSize(2, 2));
}

void TestImageCollection::manyPicturesKeepTheirNames()
{
    // More pictures than workers: each name still holds its own file's picture.
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        // Padding to two digits makes the sort order follow the numbers: p02 comes before p10,
        // while a plain p2 would come after it.
        const QString name = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
        writePicture(mUser, name + QStringLiteral(".png"), qRgb(i, 255 - i, 7));
        expected.append(name);
    }
    writePicture(mBuiltIn, QStringLiteral("p07.png"), qRgb(200, 100, 50));
    const ImageCollection collection(mBuiltIn, mUser);
    expected.removeOne(QStringLiteral("p07"));
    QCOMPARE(collection.names(), QStringList({QStringLiteral("p07")}) + expected);
    QCOMPARE(collection.image(QStringLiteral("p07")).pixel(0, 0), qRgb(200, 100, 50));
    // expected no longer holds p07, so past it the index is one less than the number: i = 6 reads
    // entry 6, p06, but i = 8 reads entry 7, p08.
    for (int i = 0; i < 40; ++i) {
        if (i != 7)
            QCOMPARE(collection.image(expected.at(i < 7 ? i : i - 1)).pixel(1, 1), qRgb(i, 255 - i, 7));
    }
}

void TestImageCollection::picturesAreStoredAsArgb32()
{
    writePicture(mUser, QStringLiteral("grey.png"), qRgb(9, 9, 9));
    // The pixels of this picture are indexes into a colour table. Once converted, pixel(2, 0) must
    // hold the colour of table entry 0.
    QImage indexed(3, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30)});
    indexed.fill(0);
    QVERIFY(indexed.save(QDir(mUser).filePath(QStringLiteral("indexed.png"))));
    const ImageCollection collection(QString(), mUser);
    for (const QString& name : collection.names())
        QCOMPARE(collection.image(name).format(), QImage::Format_ARGB32);
    QCOMPARE(collection.image(QStringLiteral("indexed")).pixel(2, 0), qRgb(10, 20, 30));
}

void TestImageCollection::missingFoldersGiveAnEmptyCollection()
{
    const ImageCollection collection(mBuiltIn + QStringLiteral("/none"), mUser + QStringLiteral("/none"));
    QVERIFY(collection.isEmpty());
    QVERIFY(collection.names().isEmpty());
    QScopedPointer<QWidget> parent(new QWidget);
    // An empty collection still gives a combo box, without a separator. The parent owns the box
    // and deletes it.
    QCOMPARE(collection.combobox(parent.get())->count(), 0);
}

void TestImageCollection::unknownNameGivesNullImage()
{
    writePicture(mBuiltIn, QStringLiteral("rock.png"), qRgb(1, 0, 0));
    const ImageCollection collection(mBuiltIn, QString());
    QVERIFY(collection.image(QStringLiteral("Rock")).isNull());
    QVERIFY(collection.image(QString()).isNull());
}

void TestImageCollection::comboBoxSeparator_data()
{
    QTest::addColumn<QStringList>("builtIn");
    QTest::addColumn<QStringList>("user");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("separatorRow");

    // Names are given out of order so that the sorting within each group shows. The empty text
    // among the items is the separator, and its row equals the number of built-in names, here 2.
    // With one group empty there is none, and -1 matches no row.
    QTest::newRow("both") << QStringList{"b", "a"} << QStringList{"d", "c"} << QStringList{"a", "b", "", "c", "d"} << 2;
    QTest::newRow("built-in only") << QStringList{"b", "a"} << QStringList{} << QStringList{"a", "b"} << -1;
    QTest::newRow("user only") << QStringList{} << QStringList{"z", "y"} << QStringList{"y", "z"} << -1;
}

void TestImageCollection::comboBoxSeparator()
{
    QFETCH(QStringList, builtIn);
    QFETCH(QStringList, user);
    QFETCH(QStringList, items);
    QFETCH(int, separatorRow);
    for (const QString& name : builtIn)
        writePicture(mBuiltIn, name + QStringLiteral(".png"), qRgb(1, 1, 1));
    for (const QString& name : user)
        writePicture(mUser, name + QStringLiteral(".png"), qRgb(1, 1, 1));
    const ImageCollection collection(mBuiltIn, mUser);

    QScopedPointer<QWidget> parent(new QWidget);
    QComboBox* combo = collection.combobox(parent.get());
    QCOMPARE(combo->parent(), parent.get());
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) {
        shown << combo->itemText(i);
        QVERIFY(combo->itemIcon(i).isNull());
        QVERIFY(!combo->itemData(i).isValid());
        // QComboBox marks a separator with this text under the accessible description role, so the
        // check tells it from an ordinary item with empty text.
        const bool separator = combo->itemData(i, Qt::AccessibleDescriptionRole).toString()
                               == QLatin1String("separator");
        QCOMPARE(separator, i == separatorRow);
    }
    QCOMPARE(shown, items);
    QCOMPARE(combo->currentText(), items.first());
    QStringList names = collection.names();
    // The pattern needs at least one character, so it drops the separator's empty text: a, b,
    // empty, c, d becomes a, b, c, d.
    QCOMPARE(names, QStringList(items).filter(QRegularExpression(QStringLiteral("."))));
}

void TestImageCollection::comboBoxIgnoresTheWheel()
{
    writePicture(mBuiltIn, QStringLiteral("a.png"), qRgb(1, 1, 1));
    writePicture(mBuiltIn, QStringLiteral("b.png"), qRgb(1, 1, 1));
    const ImageCollection collection(mBuiltIn, QString());
    QScopedPointer<QWidget> parent(new QWidget);
    QComboBox* combo = collection.combobox(parent.get());
    QCOMPARE(combo->focusPolicy(), Qt::StrongFocus);
    parent->show();
    combo->setFocus();
    // An angle delta of -120 is one notch towards the user, which would take an ordinary combo box
    // from row 0 to row 1. That is why two pictures are needed.
    QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(combo, &wheel);
    QCOMPARE(combo->currentIndex(), 0);
}

void TestImageCollection::namedCollectionReadsBuiltInPatternsAndTheUserFolder()
{
    // zz mine appears only if the user folder is read, and sorts last. Bricks has the name of a
    // built-in pattern, so the hiding rule is tested on this path too.
    writePicture(mUser, QStringLiteral("zz mine.png"), qRgb(7, 7, 7));
    writePicture(mUser, QStringLiteral("Bricks.png"), qRgb(7, 7, 7));
    GlobalSettings().setImagePath(QStringLiteral("patterns"), mUser);
    const ImageCollection collection(QStringLiteral("patterns"));
    const QStringList names = collection.names();
    QVERIFY(names.size() >= 2);
    QCOMPARE(names.first(), QStringLiteral("Bricks"));
    QCOMPARE(names.last(), QStringLiteral("zz mine"));
    QCOMPARE(names.count(QStringLiteral("Bricks")), 1);
    // The built-in bricks are drawn, not the user's flat grey.
    const QImage bricks = collection.image(QStringLiteral("Bricks"));
    QCOMPARE(bricks.size(), QSize(256, 256));
    QVERIFY(bricks.pixel(0, 0) != qRgb(7, 7, 7) || bricks.pixel(100, 100) != qRgb(7, 7, 7));

    // Every built-in pattern repeats without a seam it would show when tiled:
    // the step across a border is no larger than the steps inside the picture.
    for (const QString& name : names) {
        if (name == QLatin1String("zz mine"))
            continue;
        const QImage p = collection.image(name);
        QCOMPARE(p.format(), QImage::Format_ARGB32);
        // inside is the largest grey step between horizontal neighbours; across is the largest
        // between the last column and the first, which touch when copies stand side by side. If
        // inside is 30, a border step of 30 passes and 31 fails.
        int inside = 0;
        int across = 0;
        for (int y = 0; y < p.height(); ++y) {
            for (int x = 1; x < p.width(); ++x)
                inside = std::max(inside, std::abs(qGray(p.pixel(x, y)) - qGray(p.pixel(x - 1, y))));
            across = std::max(across, std::abs(qGray(p.pixel(0, y)) - qGray(p.pixel(p.width() - 1, y))));
        }
        QVERIFY2(across <= inside, qPrintable(name));
    }

    GlobalSettings().setImagePath(QStringLiteral("patterns"), QString());
    const ImageCollection builtInOnly(QStringLiteral("patterns"));
    QVERIFY(!builtInOnly.names().contains(QStringLiteral("zz mine")));
}

LUMARETTO_TEST_MAIN(TestImageCollection)
#include "tst_imagecollection.moc"
