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
        doc.at<PropertyEnum>(1, QStringLiteral("e"))->setValueWithoutUndoAndAnnounceChange(soft);
        QWidget parent;
        PropertyEnumEdit edit(&parent, &Descriptions::instance().mode, &doc);
        edit.setProperties(doc.bound<PropertyEnum>(QStringLiteral("e")));
        QCOMPARE(edit.comboBox()->currentIndex(), -1);
        QVERIFY(edit.comboBox()->isEnabled());
        edit.comboBox()->setCurrentIndex(1);
        QCOMPARE(doc.at<PropertyEnum>(0, QStringLiteral("e"))->value(), soft);
        QCOMPARE(doc.undoStack()->count(), 1);
        QCOMPARE(doc.undoStack()->text(0), QStringLiteral("'Mode' change"));
        settle();
        QCOMPARE(edit.comboBox()->currentIndex(), 1);
    }

    void unknownStoredElementShowsNoItem()
    {
        Document doc(1);
        doc.at<PropertyEnum>(0, QStringLiteral("e"))
            ->setValueWithoutUndoAndAnnounceChange(PropertyEnumElement(QStringLiteral("Gone"), QStringLiteral("gone")));
        QWidget parent;
        PropertyEnumEdit edit(&parent, &Descriptions::instance().mode, &doc);
        edit.setProperties(doc.bound<PropertyEnum>(QStringLiteral("e")));
        QCOMPARE(edit.comboBox()->currentIndex(), -1);
        QCOMPARE(doc.undoStack()->count(), 0);
    }

    void refusedChoiceStaysInsideTheEditor()
    {
        // A property of a narrower enumeration refuses "Soft"; the refusal
        // must not escape into Qt's signal delivery.
        static PropertyDescriptionEnum narrow(QStringLiteral("e"), QStringLiteral("Mode"), QString(),
                                              PropertyEnumElement(QStringLiteral("Medium"), QStringLiteral("medium")));
        Document doc(0);
        auto* holder = doc.addProperty(QStringLiteral("holder"), new PropertyStructDynamic(&doc, {}));
        auto* property = holder->addProperty(QStringLiteral("e"), new PropertyEnum(&doc, &narrow));
        QWidget parent;
        PropertyEnumEdit edit(&parent, &Descriptions::instance().mode, &doc);
        edit.setProperties({property});
        QCOMPARE(edit.comboBox()->currentIndex(), 0);
        edit.comboBox()->setCurrentIndex(1);
        QCOMPARE(property->value().elementName(), QStringLiteral("medium"));
        QCOMPARE(doc.undoStack()->count(), 0);
        QCOMPARE(edit.comboBox()->currentIndex(), 0);
    }
};

LUMARETTO_TEST_MAIN(TestPropertyEnumEdit)
#include "tst_propertyenumedit.moc"
