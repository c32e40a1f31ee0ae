/*
 * Checks that PropertyDoubleEdit takes its range from the property description, shows a common
 * value or an empty field, and writes a slider move to every bound property. Nothing is bound
 * until setProperties() is called, and changes made elsewhere show up only after settle().
 */
#include "testmain.h"

#include "propertyeditfixture.h"

#include "widgets/gdoubleedit.h"
#include "widgets/propertydoubleedit.h"

#include <QLineEdit>
#include <QSlider>

using namespace editfix;

class TestPropertyDoubleEdit : public QObject
{
    Q_OBJECT

private slots:
    void linearRangeOfTheDescription()
    {
        // No properties are needed, since the range comes from the description alone.
        Document doc(0);
        QWidget parent;
        PropertyDoubleEdit edit(&parent, &Descriptions::instance().ratio, &doc);
        const GSliderRange<double>& range = edit.edit()->range();
        QCOMPARE(range.min(), 0.0);
        QCOMPARE(range.max(), 10.0);
        // Slider positions count from 0, so resolution - 1 is the last one and has to hit the
        // maximum exactly.
        QCOMPARE(range.valueForSliderPosition(range.sliderResolution() - 1), 10.0);
        QVERIFY(parent.findChild<QLineEdit*>(QStringLiteral("PropertyDoubleEdit(d)")));
        QVERIFY(!edit.widget()->isEnabled());
    }

    void showsCommonValueAndMultiState()
    {
        Document doc(2);
        for (int i = 0; i < 2; ++i)
            doc.at<PropertyDouble>(i, QStringLiteral("d"))->setValueWithoutUndoAndAnnounceChange(2.5);
        QWidget parent;
        PropertyDoubleEdit edit(&parent, &Descriptions::instance().ratio, &doc);
        edit.setProperties(doc.bound<PropertyDouble>(QStringLiteral("d")));
        QCOMPARE(edit.edit()->lineEdit()->text(), QStringLiteral("2.5"));
        doc.at<PropertyDouble>(1, QStringLiteral("d"))->setValue(3.0, QStringLiteral("x"));
        settle();
        QVERIFY(edit.edit()->lineEdit()->text().isEmpty());
        QVERIFY(edit.widget()->isEnabled());
        // The single step is the setValue() above. Going over to the empty field must not write
        // anything back.
        QCOMPARE(doc.undoStack()->count(), 1);
    }

    void sliderWritesAllBound()
    {
        Document doc(3);
        QWidget parent;
        PropertyDoubleEdit edit(&parent, &Descriptions::instance().ratio, &doc);
        edit.setProperties(doc.bound<PropertyDouble>(QStringLiteral("d")));
        // The last slider position stands for 10.0, which differs from the start value in all
        // three properties, hence the (3x).
        edit.edit()->slider()->setValue(edit.edit()->range().sliderResolution() - 1);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(doc.at<PropertyDouble>(i, QStringLiteral("d"))->value(), 10.0);
        QCOMPARE(doc.undoStack()->text(0), QStringLiteral("'Ratio' change (3x)"));
    }
};

LUMARETTO_TEST_MAIN(TestPropertyDoubleEdit)
#include "tst_propertydoubleedit.moc"
