/*
 * Covers the editor for unsigned integers, which puts an unsigned property behind an integer field
 * with a signed range. The tests look at the limits of that range, at how the value is displayed
 * and at typed numbers being written to several records.
 */
#include "testmain.h"

#include "propertyeditfixture.h"

#include "widgets/gintedit.h"
#include "widgets/propertyunsignedintedit.h"

#include <QLineEdit>

#include <limits>

using namespace editfix;

class TestPropertyUnsignedIntEdit : public QObject
{
    Q_OBJECT

private slots:
    void rangeEndsAtTheLargestInt()
    {
        // No records are needed, as the range is there before anything is bound.
        Document doc(0);
        QWidget parent;
        PropertyUnsignedIntEdit edit(&parent, &Descriptions::instance().count, &doc);
        // The field works with int, so the upper half of the unsigned range cannot be entered.
        QCOMPARE(edit.edit()->range().max(), std::numeric_limits<int>::max());
        QCOMPARE(edit.edit()->range().min(), 0);
        QVERIFY(parent.findChild<QLineEdit*>(QStringLiteral("PropertyUnsignedIntEdit(u)")));
    }

    void neverPercentNorPowersOfTwo()
    {
        PropertyDescriptionUnsignedInt description(QStringLiteral("u"), QStringLiteral("U"), QString());
        // The percent flag is set on purpose and must have no effect: the field shows "12", not
        // "12 %".
        description.setPercent(true);
        Document doc(1);
        doc.at<PropertyUnsignedInt>(0, QStringLiteral("u"))->setValueWithoutUndoAndAnnounceChange(12);
        QWidget parent;
        PropertyUnsignedIntEdit edit(&parent, &description, &doc);
        edit.setProperties(doc.bound<PropertyUnsignedInt>(QStringLiteral("u")));
        QCOMPARE(edit.edit()->lineEdit()->text(), QStringLiteral("12"));
    }

    void typedValueIsWrittenAsUnsigned()
    {
        Document doc(2);
        // The second record keeps its default, so the two differ and the field starts out empty.
        doc.at<PropertyUnsignedInt>(0, QStringLiteral("u"))->setValueWithoutUndoAndAnnounceChange(7);
        QWidget parent;
        PropertyUnsignedIntEdit edit(&parent, &Descriptions::instance().count, &doc);
        edit.setProperties(doc.bound<PropertyUnsignedInt>(QStringLiteral("u")));
        QVERIFY(edit.edit()->lineEdit()->text().isEmpty());
        // With nothing in the field beforehand, the typed digits form the complete number. Both
        // records hold it before the refresh runs.
        QTest::keyClicks(edit.edit()->lineEdit(), QStringLiteral("3000000"));
        for (int i = 0; i < 2; ++i)
            QCOMPARE(doc.at<PropertyUnsignedInt>(i, QStringLiteral("u"))->value(), 3000000u);
        settle();
        QCOMPARE(edit.edit()->lineEdit()->text(), QStringLiteral("3000000"));
    }
};

LUMARETTO_TEST_MAIN(TestPropertyUnsignedIntEdit)
#include "tst_propertyunsignedintedit.moc"
