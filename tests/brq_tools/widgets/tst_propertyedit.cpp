/*
 * Checks the shared logic behind the property editors: choosing between disabled, common value and
 * multiple values, following changes made elsewhere, and writing one value to all bound
 * properties. CountingEdit takes the place of a real editor and records which state each refresh
 * chose. A new binding refreshes at once, while property changes only mark an update as pending,
 * and settle() lets it run. Writes go through the document's undo stack, so the cases also check
 * how many steps remain, above all after a refused write.
 */
#include "testmain.h"

#include "propertyeditfixture.h"

#include "base/error.h"
#include "widgets/propertyedit.h"

#include <QLabel>
#include <QPointer>
#include <QUndoStack>

using namespace editfix;

namespace {

// Counts which shown state each refresh chose.
template <class P, class T>
class CountingEdit : public PropertyEditT<P, T>
{
public:
    // The tool tip and the first state are set here and not in the base constructor, because
    // virtual calls made there would not reach these overrides. The counter for disabled therefore
    // starts at 1, and cases compare refreshes() with an earlier value.
    CountingEdit(PropertyDescription* description, GProject* project)
        : PropertyEditT<P, T>(description, project), mLabel(new QLabel)
    {
        this->setToolTip();
        this->disableWidget();
    }
    // The QPointer turns null if the label was deleted elsewhere, and deleting null does nothing.
    ~CountingEdit() override { delete mLabel.data(); }
    QWidget* widget() override { return mLabel.data(); }
    // Each of the three overrides raises its own counter and notes its name, so a test can tell
    // both the latest state and the number of refreshes.
    void disableWidget() override
    {
        ++disabled;
        last = QStringLiteral("disabled");
    }
    void setMultiState() override
    {
        ++multi;
        last = QStringLiteral("multi");
    }
    void displayValue() override
    {
        ++shown;
        last = QStringLiteral("value");
    }
    int refreshes() const { return disabled + multi + shown; }

    int disabled = 0;
    int multi = 0;
    int shown = 0;
    QString last;
    QPointer<QLabel> mLabel;
};

using IntEdit = CountingEdit<PropertyInt, int>;

} // namespace

class TestPropertyEdit : public QObject
{
    Q_OBJECT

private slots:
    void startsUnboundAndTakesTheToolTip()
    {
        Document doc;
        IntEdit edit(&Descriptions::instance().amount, &doc);
        QCOMPARE(edit.last, QStringLiteral("disabled"));
        QCOMPARE(edit.widget()->toolTip(), QStringLiteral("How much"));
        QCOMPARE(edit.multipleValuesText(), QStringLiteral("multiple values"));
    }

    void bindingChoosesTheShownState_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QString>("state");
        QTest::newRow("nothing bound") << QList<int>{} << "disabled";
        QTest::newRow("one") << QList<int>{7} << "value";
        QTest::newRow("two equal") << QList<int>{7, 7} << "value";
        // The difference sits in the last place, so a comparison that stops after the first pair
        // would wrongly report a common value.
        QTest::newRow("last differs") << QList<int>{7, 7, 8} << "multi";
    }
    void bindingChoosesTheShownState()
    {
        QFETCH(QList<int>, values);
        QFETCH(QString, state);
        // The document gets one element per value, so the row without values yields an empty
        // binding.
        Document doc(int(values.size()));
        for (int i = 0; i < values.size(); ++i)
            doc.at<PropertyInt>(i, QStringLiteral("i"))->setValueWithoutUndoAndAnnounceChange(values.at(i));
        IntEdit edit(&Descriptions::instance().amount, &doc);
        edit.setProperties(doc.bound<PropertyInt>(QStringLiteral("i")));
        // A new binding refreshes at once, without the event loop.
        QCOMPARE(edit.last, state);
        QVERIFY(!edit.isUpdatePending());
    }

    void changeElsewhereSwitchesToMultiStateOnTheNextTurn()
    {
        Document doc(2);
        IntEdit edit(&Descriptions::instance().amount, &doc);
        edit.setProperties(doc.bound<PropertyInt>(QStringLiteral("i")));
        QCOMPARE(edit.last, QStringLiteral("value"));
        // The write leaves property 0 at 0 and property 1 at 5. The editor still shows the old
        // state until the pending update has run.
        doc.at<PropertyInt>(1, QStringLiteral("i"))->setValue(5, QStringLiteral("elsewhere"));
        QCOMPARE(edit.last, QStringLiteral("value"));
        QVERIFY(edit.isUpdatePending());
        settle();
        QCOMPARE(edit.last, QStringLiteral("multi"));
        QVERIFY(!edit.isUpdatePending());
    }

    void notificationsWithinOneTurnRefreshOnce()
    {
        Document doc(3);
        IntEdit edit(&Descriptions::instance().amount, &doc);
        edit.setProperties(doc.bound<PropertyInt>(QStringLiteral("i")));
        const int before = edit.refreshes();
        for (int i = 0; i < 3; ++i)
            doc.at<PropertyInt>(i, QStringLiteral("i"))->setValue(10 + i, QStringLiteral("x"));
        // Property 0 is written a second time, from 10 to 12. That makes four notifications, which
        // must still end in a single refresh.
        doc.at<PropertyInt>(0, QStringLiteral("i"))->setValue(12, QStringLiteral("x"));
        settle();
        QCOMPARE(edit.refreshes(), before + 1);
    }

    void destroyedEditorDoesNotRefresh()
    {
        Document doc(1);
        auto* edit = new IntEdit(&Descriptions::instance().amount, &doc);
        edit->setProperties(doc.bound<PropertyInt>(QStringLiteral("i")));
        // Leaves an update pending on purpose, so the editor is destroyed between the notification
        // and the refresh.
        doc.at<PropertyInt>(0, QStringLiteral("i"))->setValue(3, QStringLiteral("x"));
        QVERIFY(edit->isUpdatePending());
        delete edit;
        // A refresh that ran now would touch freed memory (and trip the sanitizer build).
        settle();
        // The first settle() covers the update that was pending, this write covers the
        // subscription: the property must no longer notify the deleted editor.
        doc.at<PropertyInt>(0, QStringLiteral("i"))->setValue(4, QStringLiteral("x"));
        settle();
    }

    void rebindingStopsFollowingTheOldProperties()
    {
        Document doc(2);
        IntEdit edit(&Descriptions::instance().amount, &doc);
        edit.setProperties(doc.bound<PropertyInt>(QStringLiteral("i"), 1));
        // The new binding holds property 1 alone, so the write to property 0 below may not cause a
        // refresh.
        edit.setProperties({doc.at<PropertyInt>(1, QStringLiteral("i"))});
        const int before = edit.refreshes();
        doc.at<PropertyInt>(0, QStringLiteral("i"))->setValue(9, QStringLiteral("x"));
        settle();
        QCOMPARE(edit.refreshes(), before);
    }

    void typeConflictKeepsTheBinding_data()
    {
        QTest::addColumn<bool>("withNull");
        QTest::newRow("property of another class") << false;
        QTest::newRow("null") << true;
    }
    void typeConflictKeepsTheBinding()
    {
        QFETCH(bool, withNull);
        Document doc(2);
        IntEdit edit(&Descriptions::instance().amount, &doc);
        const QList<Property*> good = doc.bound<PropertyInt>(QStringLiteral("i"));
        edit.setProperties(good);
        const QString stateBefore = edit.last;
        // The list begins with a valid property, so the editor has to check the whole list before
        // it gives up the old binding.
        QList<Property*> bad{good.first()};
        bad.append(withNull ? nullptr : static_cast<Property*>(doc.at<PropertyString>(1, QStringLiteral("s"))));
        try {
            edit.setProperties(bad);
            // QFAIL returns from the test function, so a missing exception cannot go on to the
            // checks below.
            QFAIL("no exception");
        } catch (const ErrorTypeConflict& e) {
            QCOMPARE(e.toString(), QStringLiteral("property editor: type conflict in multi-selection'"));
        }
        QCOMPARE(edit.properties(), good);
        QCOMPARE(edit.last, stateBefore);
        // Still observing the old binding.
        doc.at<PropertyInt>(1, QStringLiteral("i"))->setValue(1, QStringLiteral("x"));
        // Property 0 is still 0 and property 1 is now 1. The change to multiple values proves that
        // the old properties are still followed.
        settle();
        QCOMPARE(edit.last, QStringLiteral("multi"));
    }

    void writeOfSeveralIsOneStepWithTheCount()
    {
        Document doc(5);
        // Elements 1 and 3 already hold the value, so only 0, 2 and 4 need a write and the step
        // text says (3x), not (5x).
        for (int i : {1, 3})
            doc.at<PropertyInt>(i, QStringLiteral("i"))->setValueWithoutUndoAndAnnounceChange(42);
        IntEdit edit(&Descriptions::instance().amount, &doc);
        edit.setProperties(doc.bound<PropertyInt>(QStringLiteral("i")));
        const int before = edit.refreshes();
        GUndoStack* stack = doc.undoStack();

        edit.setValue(42);
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("'Amount' change (3x)"));
        const QUndoCommand* macro = stack->command(0);
        int writes = 0;
        for (int i = 0; i < macro->childCount(); ++i) {
            // Counts only children with the plain text of a single write, so other commands inside
            // the macro would not upset the result.
            if (macro->child(i)->text() == QStringLiteral("'Amount' change"))
                ++writes;
        }
        QCOMPARE(writes, 3);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(doc.at<PropertyInt>(i, QStringLiteral("i"))->value(), 42);
        settle();
        // All the writes happen within one turn, so they lead to one refresh together.
        QCOMPARE(edit.refreshes(), before + 1);
        QCOMPARE(edit.last, QStringLiteral("value"));

        // Undo takes 0, 2 and 4 back to 0 but leaves 42 in 1 and 3, which were never part of the
        // step. The values differ again.
        stack->undo();
        QCOMPARE(doc.at<PropertyInt>(0, QStringLiteral("i"))->value(), 0);
        QCOMPARE(doc.at<PropertyInt>(1, QStringLiteral("i"))->value(), 42);
        settle();
        QCOMPARE(edit.refreshes(), before + 2);
        QCOMPARE(edit.last, QStringLiteral("multi"));
    }

    void writeOfOneHasNoMacroAndNoCount()
    {
        Document doc(3);
        doc.at<PropertyInt>(0, QStringLiteral("i"))->setValueWithoutUndoAndAnnounceChange(7);
        doc.at<PropertyInt>(1, QStringLiteral("i"))->setValueWithoutUndoAndAnnounceChange(7);
        IntEdit edit(&Descriptions::instance().amount, &doc);
        edit.setProperties(doc.bound<PropertyInt>(QStringLiteral("i")));
        // Two of the three already hold 7. With a single write left, the command goes on the stack
        // directly, without a macro around it and without a count in its text.
        edit.setValue(7);
        QCOMPARE(doc.undoStack()->count(), 1);
        QCOMPARE(doc.undoStack()->text(0), QStringLiteral("'Amount' change"));
        QCOMPARE(doc.undoStack()->command(0)->childCount(), 0);
    }

    void writeThatChangesNothingLeavesNoStep()
    {
        Document doc(3);
        IntEdit edit(&Descriptions::instance().amount, &doc);
        edit.setProperties(doc.bound<PropertyInt>(QStringLiteral("i")));
        // The properties start at 0, so no write is left and not even an empty macro may show up
        // as an undo step.
        edit.setValue(0);
        QCOMPARE(doc.undoStack()->count(), 0);
    }

    void nanIsNeverEqual()
    {
        Document doc(2);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (int i = 0; i < 2; ++i)
            doc.at<PropertyDouble>(i, QStringLiteral("d"))->setValueWithoutUndoAndAnnounceChange(nan);
        // NaN compares unequal even to itself, so two properties that both hold NaN count as
        // different and no common value is shown.
        CountingEdit<PropertyDouble, double> edit(&Descriptions::instance().ratio, &doc);
        edit.setProperties(doc.bound<PropertyDouble>(QStringLiteral("d")));
        QCOMPARE(edit.last, QStringLiteral("multi"));
        QVERIFY(!propertyEditValuesEqual(nan, nan));
        QVERIFY(propertyEditValuesEqual(0.5, 0.5));
    }

    void refusedWriteLeavesNoneChangedAndNoStep()
    {
        Document doc(3);
        // An element the enumeration does not have: each property refuses it.
        const PropertyEnumElement stranger(QStringLiteral("Odd"), QStringLiteral("odd"));
        const PropertyEnumElement soft = Descriptions::instance().mode.elementByName(QStringLiteral("soft"));
        // Gives the last property a value of its own, so the check at the end can tell an
        // untouched value from a default.
        doc.at<PropertyEnum>(2, QStringLiteral("e"))->setValueWithoutUndoAndAnnounceChange(soft);
        CountingEdit<PropertyEnum, PropertyEnumElement> edit(&Descriptions::instance().mode, &doc);
        edit.setProperties(doc.bound<PropertyEnum>(QStringLiteral("e")));
        QVERIFY_THROWS_EXCEPTION(Error, edit.setValue(stranger));
        QCOMPARE(doc.undoStack()->count(), 0);
        QCOMPARE(doc.at<PropertyEnum>(2, QStringLiteral("e"))->value(), soft);
    }

    void refusalMidwayTakesBackTheEarlierWrites()
    {
        // The third reference refuses the preset (it expects another type),
        // after the first two took it inside the macro.
        Document doc(3);
        // The property below is built from the address of this description, so both descriptions
        // are static and outlive every object of the test.
        static PropertyDescriptionPreset otherType(QStringLiteral("other"), QString());
        static PropertyDescriptionReference otherRef(&otherType, QStringLiteral("ref"), QStringLiteral("Light"),
                                                     QString());
        // The odd reference is held by a project of its own, so the document's own elements stay
        // as the fixture made them.
        auto* odd = new GProject({});
        auto* foreign = odd->addProperty(QStringLiteral("ref"), new PropertyReference(&doc, &otherRef));
        QList<Property*> refs = doc.bound<PropertyReference>(QStringLiteral("ref"), 2);
        refs.append(foreign);
        // The shared pointers are fetched before the write, so the check afterwards compares
        // identity with the very presets that were referenced.
        const QList<QSharedPointer<PropertyPreset>> before{
            doc.at<PropertyReference>(0, QStringLiteral("ref"))->value(),
            doc.at<PropertyReference>(1, QStringLiteral("ref"))->value()};

        CountingEdit<PropertyReference, QSharedPointer<PropertyPreset>> edit(&Descriptions::instance().light, &doc);
        edit.setProperties(refs);
        QVERIFY_THROWS_EXCEPTION(Error, edit.setValue(doc.lights()->sharedAt(0)));
        QCOMPARE(doc.at<PropertyReference>(0, QStringLiteral("ref"))->value(), before.at(0));
        QCOMPARE(doc.at<PropertyReference>(1, QStringLiteral("ref"))->value(), before.at(1));
        QCOMPARE(doc.undoStack()->count(), 0);
        // Taking the writes back by a plain undo would leave the failed macro on offer as a redo.
        // The stack must look as if nothing had been tried.
        QVERIFY(!doc.undoStack()->canRedo());
        // Unbinds first, so the editor no longer holds the foreign property when its project is
        // deleted.
        edit.setProperties({});
        delete odd;
    }
};

LUMARETTO_TEST_MAIN(TestPropertyEdit)
#include "tst_propertyedit.moc"
