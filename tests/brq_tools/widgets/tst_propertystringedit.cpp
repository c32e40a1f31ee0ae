/*
 * Exercises the single-line string editor against a small document whose records hold a string
 * property under the key "s". The tests bind the editor with setProperties(), type into its line
 * edit and look at both directions. A key reaches the bound properties right away, while the
 * widget catches up with them through a later refresh, which settle() lets run.
 */
#include "testmain.h"

#include "propertyeditfixture.h"

#include "widgets/propertystringedit.h"

using namespace editfix;

class TestPropertyStringEdit : public QObject
{
    Q_OBJECT

private slots:
    void typingWritesEachKeyAsOneMergedStep()
    {
        Document doc(1);
        doc.at<PropertyString>(0, QStringLiteral("s"))->setValueWithoutUndoAndAnnounceChange(QStringLiteral("ab"));
        QWidget parent;
        PropertyStringEdit edit(&parent, &Descriptions::instance().title, &doc);
        QCOMPARE(edit.lineEdit()->objectName(), QStringLiteral("PropertyStringEdit(s)"));
        QCOMPARE(edit.widget()->toolTip(), QStringLiteral("The title"));
        edit.setProperties(doc.bound<PropertyString>(QStringLiteral("s")));
        QCOMPARE(edit.lineEdit()->text(), QStringLiteral("ab"));
        // Typing starts between "a" and "b" so that a lost cursor shows up in the value: if the
        // refresh after "x" moved it to the end, the result would be "axbyz" instead of "axyzb".
        edit.lineEdit()->setCursorPosition(1);
        for (const QString& key : {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}) {
            QTest::keyClicks(edit.lineEdit(), key);
            // The refresh must not set the text again and throw the cursor to the end.
            settle();
        }
        QCOMPARE(doc.at<PropertyString>(0, QStringLiteral("s"))->value(), QStringLiteral("axyzb"));
        QCOMPARE(edit.lineEdit()->cursorPosition(), 4);
        // Three separate writes share one undo entry, even with a refresh between them.
        QCOMPARE(doc.undoStack()->count(), 1);
        QCOMPARE(doc.undoStack()->text(0), QStringLiteral("'Title' change"));
    }

    void multiStateShowsThePlaceholderAndTypingWritesAll()
    {
        Document doc(3);
        doc.at<PropertyString>(2, QStringLiteral("s"))->setValueWithoutUndoAndAnnounceChange(QStringLiteral("odd"));
        QWidget parent;
        PropertyStringEdit edit(&parent, &Descriptions::instance().title, &doc);
        edit.setProperties(doc.bound<PropertyString>(QStringLiteral("s")));
        QVERIFY(edit.lineEdit()->text().isEmpty());
        QCOMPARE(edit.lineEdit()->placeholderText(), QStringLiteral("multiple values"));
        QVERIFY(edit.lineEdit()->isEnabled());
        // The field starts out empty, so the key does not extend "odd": all three records get
        // plain "n", before any refresh.
        QTest::keyClicks(edit.lineEdit(), QStringLiteral("n"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(doc.at<PropertyString>(i, QStringLiteral("s"))->value(), QStringLiteral("n"));
        settle();
        QVERIFY(edit.lineEdit()->placeholderText().isEmpty());
        QCOMPARE(edit.lineEdit()->text(), QStringLiteral("n"));
    }

    void unboundIsEmptyAndDisabled()
    {
        Document doc(1);
        QWidget parent;
        PropertyStringEdit edit(&parent, &Descriptions::instance().title, &doc);
        QVERIFY(!edit.lineEdit()->isEnabled());
        edit.setProperties(doc.bound<PropertyString>(QStringLiteral("s")));
        // An empty list unbinds. The empty placeholder tells this state from the multi-state,
        // whose text is empty too.
        edit.setProperties({});
        QVERIFY(!edit.lineEdit()->isEnabled());
        QVERIFY(edit.lineEdit()->placeholderText().isEmpty());
    }
};

LUMARETTO_TEST_MAIN(TestPropertyStringEdit)
#include "tst_propertystringedit.moc"
