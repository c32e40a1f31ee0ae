/*
 * Checks the integer editor, a line edit and a slider that share one value, against properties of
 * several objects. The table-driven test compares the slider scale the editor derives from a
 * property description with one built by hand. The others bind properties, act on the slider, the
 * line edit or the document, and follow the value to the other side. Input is written at once; the
 * display is read after settle() when the document has changed.
 */
#include "testmain.h"

#include "propertyeditfixture.h"

#include "widgets/gintedit.h"
#include "widgets/propertyintedit.h"

#include <QLineEdit>
#include <QSlider>

#include <limits>

using namespace editfix;

namespace {

// Two ranges count as equal when they have the same number of positions, the same ends and the
// same value at each position from 0 to resolution - 1. Comparing the full table catches a
// different curve between equal ends, such as linear against segmented.
bool sameTable(const GSliderRange<int>& a, const GSliderRange<int>& b)
{
    if (a.sliderResolution() != b.sliderResolution() || a.min() != b.min() || a.max() != b.max())
        return false;
    for (int i = 0; i < a.sliderResolution(); ++i) {
        if (a.valueForSliderPosition(i) != b.valueForSliderPosition(i))
            return false;
    }
    return true;
}

} // namespace

class TestPropertyIntEdit : public QObject
{
    Q_OBJECT

private slots:
    void sliderRangeFollowsTheDescription_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<bool>("pot");
        QTest::addColumn<QString>("kind");
        // The value 100 lies inside 10..400 and is expected at the slider's midpoint. The next row
        // also contains 100, but starting at 80 it has to fall back to a linear scale.
        QTest::newRow("percent 10..400") << 10 << 400 << true << false << "middle";
        QTest::newRow("percent from 80 is linear") << 80 << 200 << true << false << "linear";
        QTest::newRow("0..1024") << 0 << 1024 << false << false << "segments";
        // This row and the next share the maximum 256, so the maximum alone cannot decide the
        // scale. Here the ends are 256 - 32 = 224 apart and the scale is linear; from 0 they are
        // 256 apart and it is segmented.
        QTest::newRow("32..256 (224 apart)") << 32 << 256 << false << false << "linear";
        QTest::newRow("0..256") << 0 << 256 << false << false << "segments";
        QTest::newRow("1..20") << 1 << 20 << false << false << "linear";
        // Percent is set as well, and the ends are 4095 apart, so this row proves that the
        // power-of-two scale takes precedence over both other rules.
        QTest::newRow("powers of two win") << 1 << 4096 << true << true << "pot";
        // The distance between these ends is 4294967295, which does not fit a 32-bit int. The row
        // fails if the distance wraps around and the range is taken for a small one.
        QTest::newRow("whole int range") << std::numeric_limits<int>::min() << std::numeric_limits<int>::max()
                                         << false << false << "segments";
    }
    void sliderRangeFollowsTheDescription()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(bool, percent);
        QFETCH(bool, pot);
        QFETCH(QString, kind);
        PropertyDescriptionInt description(QStringLiteral("n"), QStringLiteral("N"), QString(), minimum, maximum);
        description.setPercent(percent);
        if (pot)
            description.setPOTOnly();
        Document doc(0);
        QWidget parent;
        PropertyIntEdit edit(&parent, &description, &doc);
        GSliderRange<int> expected;
        if (kind == QLatin1String("middle"))
            expected = GSliderRange<int>(minimum, 100, maximum);
        else if (kind == QLatin1String("linear"))
            expected = GSliderRange<int>(minimum, maximum);
        else if (kind == QLatin1String("pot"))
            expected = GSliderRangePOT(minimum, maximum);
        else
            expected = GSliderRange<int>(minimum, maximum, 1, 2, 40, 20, 100);
        QVERIFY(sameTable(edit.edit()->range(), expected));
        // Equal tables would not show that the hand-built range is itself right, so the midpoint
        // is checked against 100 directly.
        if (kind == QLatin1String("middle"))
            QCOMPARE(edit.edit()->range().valueForSliderPosition(edit.edit()->range().sliderResolution() / 2), 100);
    }

    void buildsNamedAndUnbound()
    {
        Document doc(0);
        QWidget parent;
        PropertyIntEdit edit(&parent, &Descriptions::instance().amount, &doc);
        QCOMPARE(edit.widget()->parent(), &parent);
        // The search starts at the parent and goes down through its children, so it proves both
        // the object name and that the line edit belongs to this widget tree.
        QVERIFY(parent.findChild<QLineEdit*>(QStringLiteral("PropertyIntEdit(i)")));
        QVERIFY(!edit.widget()->isEnabled());
        QVERIFY(edit.edit()->lineEdit()->text().isEmpty());
        QCOMPARE(edit.widget()->toolTip(), QStringLiteral("How much"));
    }

    void showingAValueWritesNothing()
    {
        Document doc(2);
        doc.at<PropertyInt>(0, QStringLiteral("i"))->setValueWithoutUndoAndAnnounceChange(30);
        doc.at<PropertyInt>(1, QStringLiteral("i"))->setValueWithoutUndoAndAnnounceChange(30);
        QWidget parent;
        PropertyIntEdit edit(&parent, &Descriptions::instance().amount, &doc);
        edit.setProperties(doc.bound<PropertyInt>(QStringLiteral("i")));
        QVERIFY(edit.widget()->isEnabled());
        QCOMPARE(edit.edit()->lineEdit()->text(), QStringLiteral("30"));
        // These two writes account for the two undo steps counted below. A third step would mean
        // that refreshing the field from 30 to 31 had written the value back.
        doc.at<PropertyInt>(0, QStringLiteral("i"))->setValue(31, QStringLiteral("elsewhere"));
        doc.at<PropertyInt>(1, QStringLiteral("i"))->setValue(31, QStringLiteral("elsewhere"));
        settle();
        QCOMPARE(edit.edit()->lineEdit()->text(), QStringLiteral("31"));
        QCOMPARE(doc.undoStack()->count(), 2);
    }

    void sliderDragIsOneMergedStep()
    {
        Document doc(1);
        QWidget parent;
        PropertyIntEdit edit(&parent, &Descriptions::instance().amount, &doc);
        edit.setProperties(doc.bound<PropertyInt>(QStringLiteral("i")));
        auto* property = doc.at<PropertyInt>(0, QStringLiteral("i"));
        const GSliderRange<int>& range = edit.edit()->range();
        // The settle() in each round lets the display refresh between two moves, as in a slow
        // drag. The refresh must neither move the value nor break the merging of the steps. The
        // last position, 9999, has to reach exactly 100.
        for (int position : {1000, 2000, 5000, 9999}) {
            edit.edit()->slider()->setValue(position);
            // Every intermediate value is written at once.
            QCOMPARE(property->value(), range.valueForSliderPosition(position));
            settle();
        }
        QCOMPARE(property->value(), 100);
        QCOMPARE(doc.undoStack()->count(), 1);
        QCOMPARE(doc.undoStack()->text(0), QStringLiteral("'Amount' change"));
        // One undo has to return to 0, the value before the drag, and not to the value of the
        // third position.
        doc.undoStack()->undo();
        QCOMPARE(property->value(), 0);
    }

    void typingInTheMultiStateWritesAll()
    {
        Document doc(3);
        // The objects now hold 0, 5 and 0. The mixed state appears as an empty but enabled field,
        // so the typed digits form the whole text and 42 replaces all three values.
        doc.at<PropertyInt>(1, QStringLiteral("i"))->setValueWithoutUndoAndAnnounceChange(5);
        QWidget parent;
        PropertyIntEdit edit(&parent, &Descriptions::instance().amount, &doc);
        edit.setProperties(doc.bound<PropertyInt>(QStringLiteral("i")));
        QVERIFY(edit.widget()->isEnabled());
        QVERIFY(edit.edit()->lineEdit()->text().isEmpty());
        QTest::keyClicks(edit.edit()->lineEdit(), QStringLiteral("42"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(doc.at<PropertyInt>(i, QStringLiteral("i"))->value(), 42);
        settle();
        QCOMPARE(edit.edit()->lineEdit()->text(), QStringLiteral("42"));
    }

    void unbindingClearsAndDisables()
    {
        Document doc(1);
        QWidget parent;
        PropertyIntEdit edit(&parent, &Descriptions::instance().amount, &doc);
        edit.setProperties(doc.bound<PropertyInt>(QStringLiteral("i")));
        // An empty list has to bring back the state of a newly built editor, without the text of
        // the property shown before.
        edit.setProperties({});
        QVERIFY(!edit.widget()->isEnabled());
        QVERIFY(edit.edit()->lineEdit()->text().isEmpty());
    }

    void widgetDestroyedFirst()
    {
        Document doc(1);
        // The parent is on the heap so that it can be deleted before the editor; in the other
        // tests the editor goes first. Deleting it takes the child widget along, so widget() must
        // turn null. The later change, refresh and unbinding must then cope without a widget.
        auto* parent = new QWidget;
        PropertyIntEdit edit(parent, &Descriptions::instance().amount, &doc);
        edit.setProperties(doc.bound<PropertyInt>(QStringLiteral("i")));
        delete parent;
        QVERIFY(!edit.widget());
        doc.at<PropertyInt>(0, QStringLiteral("i"))->setValue(3, QStringLiteral("x"));
        settle();
        edit.setProperties({});
    }
};

LUMARETTO_TEST_MAIN(TestPropertyIntEdit)
#include "tst_propertyintedit.moc"
