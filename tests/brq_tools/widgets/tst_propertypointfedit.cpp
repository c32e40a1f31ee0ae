/*
 * Checks the editor for a point property, which has one spin box per coordinate: index 0 for x,
 * index 1 for y. The boxes share the bound properties but have separate display states, so one can
 * show a value while the other is empty because the objects differ. A change in one box is written
 * into that coordinate of the bound points, and a refresh must show values without writing them
 * back.
 */
#include "testmain.h"

#include "propertyeditfixture.h"

#include "widgets/propertypointfedit.h"

#include <QLineEdit>

using namespace editfix;

class TestPropertyPointFEdit : public QObject
{
    Q_OBJECT

private slots:
    void eachCoordinateHasItsOwnState()
    {
        Document doc(2);
        // The points are (3, 1) and (3, 2): x agrees and is shown as 3, while y differs and leaves
        // its box empty but enabled.
        doc.at<PropertyPointF>(0, QStringLiteral("p"))->setValueWithoutUndoAndAnnounceChange(QPointF(3, 1));
        doc.at<PropertyPointF>(1, QStringLiteral("p"))->setValueWithoutUndoAndAnnounceChange(QPointF(3, 2));
        QWidget parent;
        PropertyPointFEdit edit(&parent, &Descriptions::instance().point, &doc);
        QVERIFY(!edit.spinBox(0)->isEnabled());
        QVERIFY(!edit.spinBox(1)->isEnabled());
        edit.setProperties(doc.bound<PropertyPointF>(QStringLiteral("p")));
        QCOMPARE(edit.spinBox(0)->value(), 3.0);
        QVERIFY(!edit.spinBox(0)->text().isEmpty());
        QVERIFY(edit.spinBox(1)->text().isEmpty());
        QVERIFY(edit.spinBox(1)->isEnabled());
        // Showing values wrote nothing back.
        QCOMPARE(doc.undoStack()->count(), 0);

        // Selecting first makes the 7 replace whatever the box holds. Only y may change, so both
        // points end as (3, 7).
        edit.spinBox(1)->selectAll();
        QTest::keyClicks(edit.spinBox(1), QStringLiteral("7"));
        QCOMPARE(doc.at<PropertyPointF>(0, QStringLiteral("p"))->value(), QPointF(3, 7));
        QCOMPARE(doc.at<PropertyPointF>(1, QStringLiteral("p"))->value(), QPointF(3, 7));
        QCOMPARE(doc.undoStack()->text(doc.undoStack()->count() - 1), QStringLiteral("'Point' change (2x)"));
        settle();
        QCOMPARE(edit.spinBox(1)->value(), 7.0);
        QVERIFY(!edit.spinBox(1)->text().isEmpty());
    }

    void stepFollowsTheDecimals_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("step");
        QTest::newRow("4 decimals") << 4 << 0.1;
        QTest::newRow("2 decimals") << 2 << 1.0;
    }
    void stepFollowsTheDecimals()
    {
        QFETCH(int, decimals);
        QFETCH(double, step);
        // The limits differ per coordinate, x from -1 to 1 and y from -2 to 2. Checking box 1
        // therefore catches an editor that applies the x limits to both.
        PropertyDescriptionPointF description(QStringLiteral("p"), QStringLiteral("P"), QString(), QPointF(-1, -2),
                                              QPointF(1, 2), decimals);
        Document doc(0);
        QWidget parent;
        PropertyPointFEdit edit(&parent, &description, &doc);
        QCOMPARE(edit.spinBox(0)->singleStep(), step);
        QCOMPARE(edit.spinBox(0)->decimals(), decimals);
        QCOMPARE(edit.spinBox(1)->minimum(), -2.0);
        QCOMPARE(edit.spinBox(1)->maximum(), 2.0);
    }

    void singleWriteIsOneStepWithoutCount()
    {
        Document doc(1);
        QWidget parent;
        PropertyPointFEdit edit(&parent, &Descriptions::instance().point, &doc);
        edit.setProperties(doc.bound<PropertyPointF>(QStringLiteral("p")));
        // Starting from (0, 0), this write must give (4, 0): the y value is carried over from the
        // stored point.
        edit.spinBox(0)->setValue(4);
        QCOMPARE(doc.at<PropertyPointF>(0, QStringLiteral("p"))->value(), QPointF(4, 0));
        QCOMPARE(doc.undoStack()->count(), 1);
        QCOMPARE(doc.undoStack()->text(0), QStringLiteral("'Point' change"));
        doc.undoStack()->undo();
        settle();
        QCOMPARE(edit.spinBox(0)->value(), 0.0);
        // The refresh showed the undone value without writing it again.
        QCOMPARE(doc.undoStack()->index(), 0);
        // Pushing a command onto a QUndoStack discards the commands that could be redone. If the
        // refresh had written the value, redo would be gone.
        QVERIFY(doc.undoStack()->canRedo());
    }

    void writeThatChangesNothingLeavesNoStep()
    {
        Document doc(2);
        QWidget parent;
        PropertyPointFEdit edit(&parent, &Descriptions::instance().point, &doc);
        edit.setProperties(doc.bound<PropertyPointF>(QStringLiteral("p")));
        // The write is called directly because a spin box already at 0 emits no change signal for
        // another 0. Both points hold 0 there, so neither would change and the stack must stay
        // empty.
        edit.setValue<PropertyPointF, QPointF>(0.0, 0);
        QCOMPARE(doc.undoStack()->count(), 0);
    }

    void unbindingDisablesBoth()
    {
        Document doc(1);
        QWidget parent;
        PropertyPointFEdit edit(&parent, &Descriptions::instance().point, &doc);
        edit.setProperties(doc.bound<PropertyPointF>(QStringLiteral("p")));
        edit.setProperties({});
        for (int c = 0; c < 2; ++c) {
            QVERIFY(!edit.spinBox(c)->isEnabled());
            QVERIFY(edit.spinBox(c)->text().isEmpty());
        }
    }
};

LUMARETTO_TEST_MAIN(TestPropertyPointFEdit)
#include "tst_propertypointfedit.moc"
