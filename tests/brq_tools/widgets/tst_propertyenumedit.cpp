/*
 * Checks the combo box that edits one enum property on several objects at once. A test stores
 * values in a Document, builds the editor over it, binds properties with setProperties() and then
 * compares combo box, properties and undo stack. A choice reaches the properties at once, while
 * the combo box is read back after settle(). Index -1 means that there is no single known element
 * to show.
 */
#include "testmain.h"

#include "propertyeditfixture.h"

#include "widgets/propertyenumedit.h"

using namespace editfix;

class TestPropertyEnumEdit : public QObject
{
    Q_OBJECT

private slots:
    void itemsFollowTheElements()
    {
        Document doc(0);
        QWidget parent;
        PropertyEnumEdit edit(&parent, &Descriptions::instance().mode, &doc);
        QCOMPARE(edit.comboBox()->objectName(), QStringLiteral("PropertyEnumEdit(e)"));
        QStringList texts;
        for (int i = 0; i < edit.comboBox()->count(); ++i)
            texts << edit.comboBox()->itemText(i);
        QCOMPARE(texts, (QStringList{"Medium", "Soft", "Hard"}));
        QCOMPARE(edit.comboBox()->currentIndex(), -1);
        QVERIFY(!edit.comboBox()->isEnabled());
    }

    void showingAValueAddsNoStep()
    {
        Document doc(2);
        const PropertyEnumElement hard = Descriptions::instance().mode.elementByName(QStringLiteral("hard"));
        // Both objects hold the same element, so one item can stand for them: hard is the third,
        // index 2. Storing without undo keeps the stack empty for the final count.
        for (int i = 0; i < 2; ++i)
            doc.at<PropertyEnum>(i, QStringLiteral("e"))->setValueWithoutUndoAndAnnounceChange(hard);
        QWidget parent;
        PropertyEnumEdit edit(&parent, &Descriptions::instance().mode, &doc);
        edit.setProperties(doc.bound<PropertyEnum>(QStringLiteral("e")));
        QCOMPARE(edit.comboBox()->currentIndex(), 2);
        edit.setProperties(doc.bound<PropertyEnum>(QStringLiteral("e"), 1));
        QCOMPARE(doc.undoStack()->count(), 0);
    }

    void choosingWritesTheElement()
    {
        Document doc(2);
        const PropertyEnumElement soft = Descriptions::instance().mode.elementByName(QStringLiteral("soft"));
        // Only object 1 gets soft. The two values now differ, so no item is current, yet the box
        // must stay enabled to accept a choice.
        doc.at<PropertyEnum>(1, QStringLiteral("e"))->setValueWithoutUndoAndAnnounceChange(soft);
        QWidget parent;
        PropertyEnumEdit edit(&parent, &Descriptions::instance().mode, &doc);
        edit.setProperties(doc.bound<PropertyEnum>(QStringLiteral("e")));
        QCOMPARE(edit.comboBox()->currentIndex(), -1);
        QVERIFY(edit.comboBox()->isEnabled());
        edit.comboBox()->setCurrentIndex(1);
        QCOMPARE(doc.at<PropertyEnum>(0, QStringLiteral("e"))->value(), soft);
        QCOMPARE(doc.undoStack()->count(), 1);
        // Object 1 already held soft, so one property changes and the text carries no "(2x)".
        QCOMPARE(doc.undoStack()->text(0), QStringLiteral("'Mode' change"));
        settle();
        QCOMPARE(edit.comboBox()->currentIndex(), 1);
    }

    void unknownStoredElementShowsNoItem()
    {
        Document doc(1);
        // This element matches none of the three items. The editor has to fall back to -1 without
        // replacing the stored value, which would show up as an undo step.
        doc.at<PropertyEnum>(0, QStringLiteral("e"))
            ->setValueWithoutUndoAndAnnounceChange(PropertyEnumElement(QStringLiteral("Gone"), QStringLiteral("gone")));
        QWidget parent;
        PropertyEnumEdit edit(&parent, &Descriptions::instance().mode, &doc);
        edit.setProperties(doc.bound<PropertyEnum>(QStringLiteral("e")));
        QCOMPARE(edit.comboBox()->currentIndex(), -1);
        QCOMPARE(doc.undoStack()->count(), 0);
    }
};

LUMARETTO_TEST_MAIN(TestPropertyEnumEdit)
#include "tst_propertyenumedit.moc"
