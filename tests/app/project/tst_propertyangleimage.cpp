#include "testmain.h"

#include "base/error.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "properties/notification/observer.h"
#include "properties/undo/gundostack.h"

using Pixel = AngleImage::Pixel;

namespace {

// Counts the announcements of one observable.
class CountingObserver : public Observer
{
public:
    void observedObjectChanged(const Observable*) override { ++count; }
    int count = 0;
};

// Reads the image while the change is announced, as the normal-map processor does.
class ReadingObserver : public Observer
{
public:
    explicit ReadingObserver(PropertyAngleImage* property) : property(property) {}
    void observedObjectChanged(const Observable*) override { seen = property->image(); }
    PropertyAngleImage* property;
    AngleImage seen;
};

} // namespace

class TestPropertyAngleImage : public QObject
{
    Q_OBJECT
private slots:
    void startsEmpty();
    void setImageUndoRedo();
    void unchangedBytesAddNoStep();
    void withoutUndo();
    void failedSetKeepsTheStoredImage();
    void bytesChangedElsewhere();
    void storedImageSharesTheGivenOne();
    void damagedBytes_data();
    void damagedBytes();
    void partialChangesUndoRedo_data();
    void partialChangesUndoRedo();
    void undoLeavesHeldMapsAlone();
    void byteOperationsSeeTheImage();
};

void TestPropertyAngleImage::startsEmpty()
{
    Project project;
    PropertyAngleImage property(&project);
    QVERIFY(property.value().isEmpty());
    QCOMPARE(property.image(), AngleImage());
}

void TestPropertyAngleImage::setImageUndoRedo()
{
    Project project;
    PropertyAngleImage property(&project);
    CountingObserver observer;
    property.registerObserver(&observer);

    const AngleImage first(3, 2, Pixel(1, -1));
    const AngleImage second(3, 2, Pixel(-32768, 32512));
    property.setImage(first, QStringLiteral("paint"));
    property.setImage(second, QStringLiteral("paint more"));
    QCOMPARE(property.image(), second);
    QCOMPARE(property.value(), second.toByteArray());
    QCOMPARE(project.undoStack()->count(), 2);
    QCOMPARE(project.undoStack()->undoText(), QStringLiteral("paint more"));
    QCOMPARE(observer.count, 2);

    project.undoStack()->undo();
    QCOMPARE(property.image(), first);
    QCOMPARE(observer.count, 3);
    project.undoStack()->undo();
    QCOMPARE(property.image(), AngleImage());
    project.undoStack()->redo();
    project.undoStack()->redo();
    QCOMPARE(property.image(), second);
    property.unregister(&observer);
}

void TestPropertyAngleImage::unchangedBytesAddNoStep()
{
    Project project;
    PropertyAngleImage property(&project);
    property.setImage(AngleImage(2, 2, Pixel(5, 5)), QStringLiteral("one"));
    property.setImage(AngleImage(2, 2, Pixel(5, 5)), QStringLiteral("same again"));
    QCOMPARE(project.undoStack()->count(), 1);
}

void TestPropertyAngleImage::withoutUndo()
{
    Project project;
    PropertyAngleImage property(&project);
    CountingObserver observer;
    property.registerObserver(&observer);
    const AngleImage image(1, 4, Pixel(7, 8));
    property.setImageWithoutUndoAndAnnounceChange(image);
    property.setImageWithoutUndoAndAnnounceChange(image); // announced even when equal
    QCOMPARE(project.undoStack()->count(), 0);
    QCOMPARE(observer.count, 2);
    QCOMPARE(property.image(), image);
    QCOMPARE(property.value(), image.toByteArray());
    property.unregister(&observer);
}

void TestPropertyAngleImage::failedSetKeepsTheStoredImage()
{
    // Without a project there is no undo stack: the setter throws and stores nothing.
    PropertyAngleImage property(nullptr);
    const AngleImage stored(2, 1, Pixel(3, 4));
    property.setImageWithoutUndoAndAnnounceChange(stored);
    QVERIFY_THROWS_EXCEPTION(Error, property.setImage(AngleImage(2, 1, Pixel(5, 6)), QStringLiteral("paint")));
    QCOMPARE(property.value(), stored.toByteArray());
    QCOMPARE(property.image(), stored);

    PropertyAngleImage empty(nullptr);
    QVERIFY_THROWS_EXCEPTION(Error, empty.setImage(stored, QStringLiteral("paint")));
    QCOMPARE(empty.image(), AngleImage());
}

void TestPropertyAngleImage::bytesChangedElsewhere()
{
    // Reading a project assigns the bytes through the byte-array setter.
    Project project;
    PropertyAngleImage property(&project);
    const AngleImage image(2, 1, Pixel(3, 4));
    property.PropertyByteArray::setValueWithoutUndoAndAnnounceChange(image.toByteArray());
    QCOMPARE(property.image(), image);
    property.PropertyByteArray::setValueWithoutUndoAndAnnounceChange(QByteArray());
    QCOMPARE(property.image(), AngleImage());
}

void TestPropertyAngleImage::storedImageSharesTheGivenOne()
{
    // Readers get the very map that was stored, not a decoded copy of its
    // bytes; undo and redo still decode what the undo step holds.
    Project project;
    PropertyAngleImage property(&project);
    ReadingObserver reader(&property);
    property.registerObserver(&reader);
    const AngleImage first(4, 3, Pixel(2, -2));
    property.setImageWithoutUndoAndAnnounceChange(first);
    QCOMPARE(property.image().constData(), first.constData());
    QCOMPARE(reader.seen.constData(), first.constData());
    const AngleImage second(4, 3, Pixel(-9, 9));
    property.setImage(second, QStringLiteral("paint"));
    QCOMPARE(property.image().constData(), second.constData());
    QCOMPARE(reader.seen.constData(), second.constData());
    project.undoStack()->undo();
    QCOMPARE(reader.seen, first);
    QCOMPARE(property.image(), first);
    project.undoStack()->redo();
    QCOMPARE(reader.seen, second);
    QCOMPARE(property.image(), second);
    property.setImage(AngleImage(4, 3, Pixel(-9, 9)), QStringLiteral("same"));
    QCOMPARE(property.image(), second);
    QCOMPARE(project.undoStack()->count(), 1);
    property.unregister(&reader);
}

void TestPropertyAngleImage::damagedBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = AngleImage(2, 2, Pixel(1, 1)).toByteArray();
    QTest::newRow("cut short") << good.left(good.size() - 1);
    QTest::newRow("header only") << good.left(8);
    QTest::newRow("too short for a header") << good.left(5);
    QTest::newRow("trailing bytes") << good + "x";
    QByteArray negative = good;
    negative[3] = char(0x80);
    QTest::newRow("negative width") << negative;
}

void TestPropertyAngleImage::damagedBytes()
{
    QFETCH(QByteArray, bytes);
    Project project;
    PropertyAngleImage property(&project);
    property.setImage(AngleImage(1, 1, Pixel(9, 9)), QStringLiteral("paint"));
    property.PropertyByteArray::setValueWithoutUndoAndAnnounceChange(bytes);
    QCOMPARE(property.image(), AngleImage());
    QCOMPARE(property.value(), bytes); // the stored bytes are left as they are
}

namespace {

// The map with a rectangle (clipped to it) set to one pixel.
AngleImage painted(AngleImage map, const QRect& rect, Pixel value)
{
    const QRect r = rect & map.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            map.setPixel(x, y, value);
    return map;
}

} // namespace

void TestPropertyAngleImage::partialChangesUndoRedo_data()
{
    QTest::addColumn<bool>("startFromBytes");
    QTest::addColumn<bool>("withArea");
    QTest::newRow("image, compared whole") << false << false;
    QTest::newRow("image, compared in the changed area") << false << true;
    QTest::newRow("bytes read from a file") << true << true;
}

void TestPropertyAngleImage::partialChangesUndoRedo()
{
    // Small changes keep only their part; large ones, size changes and
    // changes at the corners mix with them, and every step comes back exactly.
    QFETCH(bool, startFromBytes);
    QFETCH(bool, withArea);
    Project project;
    PropertyAngleImage property(&project);
    const AngleImage start(40, 30, Pixel(3, -3));
    if (startFromBytes)
        property.PropertyByteArray::setValueWithoutUndoAndAnnounceChange(start.toByteArray());
    else
        property.setImageWithoutUndoAndAnnounceChange(start);
    CountingObserver observer;
    property.registerObserver(&observer);

    struct Change
    {
        QRect area;
        Pixel value;
    };
    const QList<Change> changes{
        {QRect(5, 5, 3, 4), Pixel(100, 0)},     // a dab
        {QRect(6, 6, 1, 1), Pixel(-5, 7)},      // inside the last one
        {QRect(-2, -2, 4, 4), Pixel(1, 1)},     // over the top left corner
        {QRect(38, 28, 5, 5), Pixel(2, 2)},     // over the bottom right corner
        {QRect(0, 0, 40, 20), Pixel(9, 9)},     // most of the map
        {QRect(39, 0, 1, 30), Pixel(-1, -1)},   // the last column
        {QRect(10, 10, 2, 2), Pixel(100, 0)},   // over a part of the first dab's value
    };
    QList<AngleImage> history{start};
    AngleImage model = start;
    for (const Change& change : changes) {
        model = painted(model, change.area, change.value);
        // The caller's map is a new one, as the normal-map processor's is.
        AngleImage next = model;
        next.data();
        property.setImage(next, QStringLiteral("paint"), withArea ? change.area : QRect());
        QCOMPARE(property.image(), model);
        history.append(model);
    }
    // A change of size replaces the whole map.
    const AngleImage resized(20, 20, Pixel(4, 4));
    property.setImage(resized, QStringLiteral("resize"));
    history.append(resized);
    QCOMPARE(project.undoStack()->count(), history.size() - 1);
    QCOMPARE(observer.count, int(history.size() - 1));

    for (qsizetype i = history.size() - 2; i >= 0; --i) {
        project.undoStack()->undo();
        QCOMPARE(property.image(), history.at(i));
    }
    QCOMPARE(property.value(), start.toByteArray());
    for (qsizetype i = 1; i < history.size(); ++i) {
        project.undoStack()->redo();
        QCOMPARE(property.image(), history.at(i));
        QCOMPARE(property.value(), history.at(i).toByteArray());
    }
    // Nothing changed where the caller says the map may differ: no step.
    property.setImage(resized, QStringLiteral("same"), QRect(0, 0, 5, 5));
    QCOMPARE(project.undoStack()->count(), history.size() - 1);
    property.unregister(&observer);
}

void TestPropertyAngleImage::undoLeavesHeldMapsAlone()
{
    // The editor and the tools hold the stored map: undo and redo of a
    // partial change give the property a map of its own and leave theirs.
    Project project;
    PropertyAngleImage property(&project);
    const AngleImage start(32, 32, Pixel());
    property.setImageWithoutUndoAndAnnounceChange(start);
    const AngleImage dabbed = painted(start, QRect(4, 4, 2, 2), Pixel(50, 50));
    property.setImage(dabbed, QStringLiteral("dab"), QRect(4, 4, 2, 2));
    const AngleImage held = property.image();
    QCOMPARE(held.constData(), dabbed.constData());
    project.undoStack()->undo();
    QCOMPARE(property.image(), start);
    QCOMPARE(held, painted(start, QRect(4, 4, 2, 2), Pixel(50, 50)));
    const AngleImage heldAfterUndo = property.image();
    project.undoStack()->redo();
    QCOMPARE(property.image(), dabbed);
    QCOMPARE(heldAfterUndo, start);
}

void TestPropertyAngleImage::byteOperationsSeeTheImage()
{
    // Copying, comparing and patching the bytes work on the image once it is
    // the value, though no bytes are kept for it.
    Project project;
    PropertyAngleImage property(&project);
    const AngleImage first(3, 3, Pixel(1, 2));
    const AngleImage second(3, 3, Pixel(-4, 8));
    property.setImage(first, QStringLiteral("paint"));
    PropertyByteArray copy(&project);
    copy.setValueWithoutUndoAndAnnounceChange(first.toByteArray());
    QVERIFY(property.valueEquals(copy));
    QVERIFY(copy.valueEquals(property));

    property.applyDelta(PropertyByteArray::calculateDelta(property.value(), second.toByteArray()));
    QCOMPARE(property.image(), second);
    QVERIFY(!property.valueEquals(copy));

    property.PropertyByteArray::setValue(first.toByteArray(), QStringLiteral("bytes"));
    QCOMPARE(property.image(), first);
    project.undoStack()->undo();
    QCOMPARE(property.image(), second);
    QCOMPARE(property.value(), second.toByteArray());
}

LUMARETTO_TEST_CORE_MAIN(TestPropertyAngleImage)
#include "tst_propertyangleimage.moc"
