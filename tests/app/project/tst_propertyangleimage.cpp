#include "testmain.h"

#include "base/error.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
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

LUMARETTO_TEST_CORE_MAIN(TestPropertyAngleImage)
#include "tst_propertyangleimage.moc"
