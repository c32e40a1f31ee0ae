/*
 * Checks the colour button and its dialog: the text and colours shown for the bound properties,
 * and what a finished or cancelled dialog leaves in them. Each colour tried in the dialog is
 * written to the properties straight away, so accepting keeps the last one and cancelling has to
 * restore what was there. The dialog is answered by a responder set through GModalDialogs, which
 * must be in place before the button is clicked.
 */
#include "testmain.h"

#include "propertyeditfixture.h"

#include "widgets/gmodaldialogs.h"
#include "widgets/propertycoloredit.h"

#include <QColorDialog>

using namespace editfix;

namespace {

// Plays a user who tries the colours in the dialog, then answers.
void answerDialog(const QList<QColor>& tries, int result)
{
    // The responder is called after this function has returned, so it holds its own copies of the
    // colours and the result.
    GModalDialogs::setDialogResponder([tries, result](QDialog& dialog) {
        auto& colours = static_cast<QColorDialog&>(dialog);
        for (const QColor& c : tries)
            colours.setCurrentColor(c);
        return result;
    });
}

} // namespace

class TestPropertyColorEdit : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each case and data row. One responder refers to locals of its test, so none may
    // stay installed.
    void cleanup() { GModalDialogs::setDialogResponder({}); }

    void textColourFollowsTheBackground_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QString>("text");
        QTest::newRow("white") << QColor(Qt::white) << "#000000";
        QTest::newRow("yellow") << QColor(Qt::yellow) << "#000000";
        // Pure green and pure red have the same HSL lightness but need different text colours, so
        // the choice cannot rest on lightness alone.
        QTest::newRow("green") << QColor(Qt::green) << "#000000";
        QTest::newRow("black") << QColor(Qt::black) << "#ffffff";
        QTest::newRow("red") << QColor(Qt::red) << "#ffffff";
        QTest::newRow("blue") << QColor(Qt::blue) << "#ffffff";
    }
    void textColourFollowsTheBackground()
    {
        QFETCH(QColor, background);
        QFETCH(QString, text);
        QCOMPARE(PropertyColorEdit::textColorFor(background), text);
        Document doc(1);
        doc.at<PropertyColor>(0, QStringLiteral("c"))->setValueWithoutUndoAndAnnounceChange(background);
        QWidget parent;
        PropertyColorEdit edit(&parent, &Descriptions::instance().colour, &doc);
        edit.setProperties(doc.bound<PropertyColor>(QStringLiteral("c")));
        QCOMPARE(edit.button()->text(), background.name());
        // The first placeholder of the button style takes the text colour, the second the
        // background.
        QCOMPARE(edit.button()->styleSheet(), PropertyColorEdit::colorButtonStyle().arg(text, background.name()));
    }

    void shownStates()
    {
        Document doc(2);
        // Only the second property is changed, so the two differ and no single colour can be
        // shown.
        doc.at<PropertyColor>(1, QStringLiteral("c"))->setValueWithoutUndoAndAnnounceChange(QColor(Qt::red));
        QWidget parent;
        PropertyColorEdit edit(&parent, &Descriptions::instance().colour, &doc);
        QVERIFY(!edit.button()->isEnabled());
        QVERIFY(edit.button()->text().isEmpty());
        QCOMPARE(edit.dialog()->windowTitle(), QStringLiteral("Colour"));
        edit.setProperties(doc.bound<PropertyColor>(QStringLiteral("c")));
        QVERIFY(edit.button()->isEnabled());
        QCOMPARE(edit.button()->text(), QStringLiteral("multiple values"));
    }

    void liveChangesThenOkKeepTheLastColour()
    {
        Document doc(1);
        QWidget parent;
        PropertyColorEdit edit(&parent, &Descriptions::instance().colour, &doc);
        edit.setProperties(doc.bound<PropertyColor>(QStringLiteral("c")));
        // Three colours are tried in turn, and the property must follow each of them before the
        // dialog is accepted.
        answerDialog({Qt::red, Qt::green, Qt::blue}, QDialog::Accepted);
        edit.button()->click();
        QCOMPARE(doc.at<PropertyColor>(0, QStringLiteral("c"))->value(), QColor(Qt::blue));
        // The tries merge into one step.
        QCOMPARE(doc.undoStack()->count(), 1);
        // One undo goes back past red and green to the initial black.
        doc.undoStack()->undo();
        QCOMPARE(doc.at<PropertyColor>(0, QStringLiteral("c"))->value(), QColor(Qt::black));
    }

    void cancelRestoresTheColourFromBefore()
    {
        Document doc(1);
        // Set without undo, so the start value leaves no step of its own on the stack.
        doc.at<PropertyColor>(0, QStringLiteral("c"))->setValueWithoutUndoAndAnnounceChange(QColor(Qt::cyan));
        QWidget parent;
        PropertyColorEdit edit(&parent, &Descriptions::instance().colour, &doc);
        edit.setProperties(doc.bound<PropertyColor>(QStringLiteral("c")));
        answerDialog({Qt::red, Qt::green}, QDialog::Rejected);
        edit.button()->click();
        QCOMPARE(doc.at<PropertyColor>(0, QStringLiteral("c"))->value(), QColor(Qt::cyan));
        // Cancelling restores the property only. The dialog itself still stands at the last colour
        // tried.
        QCOMPARE(edit.dialog()->currentColor(), QColor(Qt::green));
    }

    void openingTheDialogWritesNothing()
    {
        Document doc(2);
        doc.at<PropertyColor>(0, QStringLiteral("c"))->setValueWithoutUndoAndAnnounceChange(QColor(Qt::red));
        doc.at<PropertyColor>(1, QStringLiteral("c"))->setValueWithoutUndoAndAnnounceChange(QColor(Qt::blue));
        QWidget parent;
        PropertyColorEdit edit(&parent, &Descriptions::instance().colour, &doc);
        edit.setProperties(doc.bound<PropertyColor>(QStringLiteral("c")));
        // Handing the first colour to the dialog is no choice of the user's.
        answerDialog({}, QDialog::Accepted);
        // Opening preselects red from the first property. If that counted as a change, the blue of
        // the second property would be overwritten and a step would appear.
        edit.button()->click();
        QCOMPARE(doc.at<PropertyColor>(1, QStringLiteral("c"))->value(), QColor(Qt::blue));
        QCOMPARE(doc.undoStack()->count(), 0);
    }

    void cancelGivesEachPropertyItsOwnColourBack()
    {
        Document doc(3);
        // Mixed values on purpose: restoring one common colour would turn the middle property red.
        const QList<QColor> before{Qt::red, Qt::blue, Qt::red};
        for (int i = 0; i < 3; ++i)
            doc.at<PropertyColor>(i, QStringLiteral("c"))->setValueWithoutUndoAndAnnounceChange(before.at(i));
        QWidget parent;
        PropertyColorEdit edit(&parent, &Descriptions::instance().colour, &doc);
        edit.setProperties(doc.bound<PropertyColor>(QStringLiteral("c")));
        QColor offered;
        // Capturing locals by reference works here because the responder runs inside click(),
        // before the function ends.
        GModalDialogs::setDialogResponder([&offered, &doc](QDialog& dialog) {
            auto& colours = static_cast<QColorDialog&>(dialog);
            offered = colours.currentColor();
            colours.setCurrentColor(Qt::yellow);
            // The live preview reached every bound property.
            for (int i = 0; i < 3; ++i) {
                // If the preview missed a property, the dialog is accepted instead. Yellow then
                // stays in the others and the comparison with the old colours fails.
                if (doc.at<PropertyColor>(i, QStringLiteral("c"))->value() != QColor(Qt::yellow))
                    return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
        edit.button()->click();
        // With mixed values the dialog starts from the colour of the first property.
        QCOMPARE(offered, QColor(Qt::red));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(doc.at<PropertyColor>(i, QStringLiteral("c"))->value(), before.at(i));
        settle();
        QCOMPARE(edit.button()->text(), QStringLiteral("multiple values"));
    }
};

LUMARETTO_TEST_MAIN(TestPropertyColorEdit)
#include "tst_propertycoloredit.moc"
