/*
 * Checks that PropertyBoolEdit shows the common value of its bound properties in a check box and
 * writes a click to all of them as one undo step. The properties change at once but the check box
 * follows later, so settle() comes before its state is compared.
 */
#include "testmain.h"

#include "propertyeditfixture.h"

#include "widgets/propertybooledit.h"

using namespace editfix;

class TestPropertyBoolEdit : public QObject
{
    Q_OBJECT

private slots:
    void clickOnPartiallyCheckedSetsAllTrue()
    {
        Document doc(3);
        // One true among three makes the selection mixed, so the box starts partially checked.
        doc.at<PropertyBool>(1, QStringLiteral("b"))->setValueWithoutUndoAndAnnounceChange(true);
        QWidget parent;
        PropertyBoolEdit edit(&parent, &Descriptions::instance().enabled, &doc);
        QCOMPARE(edit.checkBox()->objectName(), QStringLiteral("PropertyBoolEdit(b)"));
        QCOMPARE(edit.checkBox()->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        edit.setProperties(doc.bound<PropertyBool>(QStringLiteral("b")));
        QVERIFY(edit.checkBox()->isTristate());
        QCOMPARE(edit.checkBox()->checkState(), Qt::PartiallyChecked);
        edit.checkBox()->click();
        for (int i = 0; i < 3; ++i)
            QVERIFY(doc.at<PropertyBool>(i, QStringLiteral("b"))->value());
        // Two of the three properties were false, and only those count as changed.
        QCOMPARE(doc.undoStack()->text(0), QStringLiteral("'Enabled' change (2x)"));
        settle();
        // The third state is there only while the values differ, so further clicks switch between
        // on and off.
        QVERIFY(!edit.checkBox()->isTristate());
        QCOMPARE(edit.checkBox()->checkState(), Qt::Checked);
    }

    void clickTogglesTheValue()
    {
        Document doc(1);
        QWidget parent;
        PropertyBoolEdit edit(&parent, &Descriptions::instance().enabled, &doc);
        QVERIFY(!edit.checkBox()->isEnabled());
        edit.setProperties(doc.bound<PropertyBool>(QStringLiteral("b")));
        QCOMPARE(edit.checkBox()->checkState(), Qt::Unchecked);
        edit.checkBox()->click();
        QVERIFY(doc.at<PropertyBool>(0, QStringLiteral("b"))->value());
        doc.undoStack()->undo();
        settle();
        QCOMPARE(edit.checkBox()->checkState(), Qt::Unchecked);
        // An empty list unbinds the editor, which must then look as it did before the first
        // binding.
        edit.setProperties({});
        QVERIFY(!edit.checkBox()->isEnabled());
        QVERIFY(!edit.checkBox()->isChecked());
    }
};

LUMARETTO_TEST_MAIN(TestPropertyBoolEdit)
#include "tst_propertybooledit.moc"
