/*
 * Tests the item model that shows a property tree as a flat list of rows. A rules object tells the
 * model which children a property has, what to display and what to observe; the model expands list
 * children into their elements and turns list changes into row signals. Two rule sets are used,
 * one for a made-up document with two lists and one for the bodies of a real project. The tests
 * compare the resulting rows and the exact sequence of signals, since views rely on those signals
 * to keep selection and persistent indexes.
 */
#include "testmain.h"

#include "project/body.h"
#include "project/project.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "properties/values/gproject.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertylistt.h"
#include "properties/values/propertystring.h"
#include "widgets/propertytreeviewitem.h"
#include "widgets/propertytreeviewmodel.h"
#include "widgets/propertytreeviewrules.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

using Strings = PropertyListT<PropertyString>;

// A root with a list child, then a plain child, then a second list.
class Doc : public GProject
{
public:
    Doc() : GProject({})
    {
        items = addProperty(QStringLiteral("items"), new Strings(this, false, QStringLiteral("item")));
        extra = addProperty(QStringLiteral("extra"), new PropertyString(this, QStringLiteral("extra")));
        more = addProperty(QStringLiteral("more"), new Strings(this, false, QStringLiteral("item")));
    }
    // Returns a bare pointer that nothing holds yet, so it has to be passed on to a list or
    // wrapped in a shared pointer.
    PropertyString* make(const QString& text) { return new PropertyString(this, text); }
    void fill(Strings* list, const QStringList& texts)
    {
        for (const QString& t : texts)
            list->addWithoutUndo(make(t));
    }
    // The list in a new order of its current elements (by index), with new
    // elements where the order says -1.
    void reorder(Strings* list, const QList<int>& order, const QString& newText = QStringLiteral("new"))
    {
        // The copy holds shared pointers, so elements that the new order drops stay alive at least
        // until this method returns. With a, b, c and the order {2, -1} the list becomes c, new.
        // Indexes refer to the list as it is at the time of the call and must lie within it.
        PropertyList::Items now = list->value();
        PropertyList::Items next;
        for (int i : order)
            next.append(i < 0 ? QSharedPointer<Property>(make(newText)) : now.at(i));
        // The whole order is set in one step, so the model sees a single change and has to work
        // out by itself which rows moved, came or went.
        list->setValue(next, QStringLiteral("reorder"));
    }
    Strings* items;
    PropertyString* extra;
    Strings* more;
};

// Rules for the document above. The lists are returned as children like the plain string, without
// their elements: expanding them is left to the model. Every string property is displayed,
// editable and observed directly.
class DocSpec : public PropertyTreeViewRules
{
public:
    QList<Property*> childProperties(Property* property) const override
    {
        if (auto* doc = dynamic_cast<Doc*>(property))
            return {doc->items, doc->extra, doc->more};
        return {};
    }
    QVariant displayData(Property* property, Qt::ItemDataRole role) const override
    {
        // Other roles get an invalid QVariant, which a view takes as "nothing to show".
        if (role != Qt::DisplayRole)
            return {};
        auto* s = dynamic_cast<PropertyString*>(property);
        return s ? QVariant(s->value()) : QVariant();
    }
    void registerObserver(Property* property, Observer* observer) const override
    {
        property->registerObserver(observer);
    }
    bool isEditable(Property* property) const override { return dynamic_cast<PropertyString*>(property); }
};

// What the sprite list shows: the bodies under the project.
class BodySpec : public PropertyTreeViewRules
{
public:
    QList<Property*> childProperties(Property* property) const override
    {
        // The project offers its body list as the only child, so the bodies start at row 0, and a
        // body has no children of its own here.
        if (auto* project = dynamic_cast<Project*>(property))
            return {project->bodies()};
        return {};
    }
    QVariant displayData(Property* property, Qt::ItemDataRole role) const override
    {
        auto* body = dynamic_cast<Body*>(property);
        if (!body)
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return body->name()->value();
        // The sprite's path is not part of the row text; the tool tip is where a view can reach
        // it.
        if (role == Qt::ToolTipRole)
            return QString(body->sprite()->filename()->value());
        return {};
    }
    void registerObserver(Property* property, Observer* observer) const override
    {
        // The name and the file name are observed instead of the body, because those are the two
        // values displayData() reads. A value added there needs its observer here too, or its row
        // would go stale.
        if (auto* body = dynamic_cast<Body*>(property)) {
            body->name()->registerObserver(observer);
            body->sprite()->filename()->registerObserver(observer);
        }
    }
};

// Joins no levels: it reads the display text of the top rows, which is the complete content as the
// model is flat.
QStringList rows(const QAbstractItemModel& model)
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts << model.index(r, 0).data().toString();
    return texts;
}

// Every row change the model reports, in order.
struct Recorder
{
    // The handlers capture this recorder, while the connections last as long as the model. The
    // recorder must therefore stay in place and must not be copied, and the model must not change
    // its rows once the recorder is gone.
    explicit Recorder(QAbstractItemModel* model)
    {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model,
                         [this](const QModelIndex&, int a, int b) { log << QStringLiteral("insert %1-%2").arg(a).arg(b); });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model,
                         [this](const QModelIndex&, int a, int b) { log << QStringLiteral("remove %1-%2").arg(a).arg(b); });
        // The destination is counted before the row is taken out, as Qt does: "move 1 to 4" puts
        // row 1 in front of row 4, so it ends up as row 3. The end of the moved range is not
        // logged.
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeMoved, model,
                         [this](const QModelIndex&, int a, int, const QModelIndex&, int d) {
                             log << QStringLiteral("move %1 to %2").arg(a).arg(d);
                         });
        QObject::connect(model, &QAbstractItemModel::modelReset, model, [this] { log << QStringLiteral("reset"); });
    }
    QStringList log;
};

// Name and file are filled in before the body enters a list, so they leave no undo entry and a
// sorted insertion already finds the path.
Body* newBody(Project* project, const QString& name, const QString& file)
{
    auto* body = new Body(project);
    body->name()->setValueWithoutUndoAndAnnounceChange(name);
    body->sprite()->filename()->setValueWithoutUndoAndAnnounceChange(file);
    return body;
}

} // namespace

class TestPropertyTreeViewModel : public QObject
{
    Q_OBJECT

private slots:
    void plainChildrenComeBeforeListElements()
    {
        Doc doc;
        doc.fill(doc.items, {"a", "b"});
        doc.fill(doc.more, {"m"});
        DocSpec spec;
        PropertyTreeViewModel model(&spec);
        QCOMPARE(model.rowCount(), 0);
        model.setRootNode(&doc);
        // The tester checks the model's consistency now and again whenever it signals a change,
        // and reports violations as test failures.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The plain child takes row 0 although the document returns it between its two lists. The
        // elements follow, list by list.
        QCOMPARE(rows(model), (QStringList{"extra", "a", "b", "m"}));
        QCOMPARE(model.columnCount(), 1);
        QVERIFY(!model.index(0, 1).isValid());
        QVERIFY(!model.index(4, 0).isValid());
        QCOMPARE(model.propertyAtIndex(model.index(1, 0)), doc.items->at(0));
        QCOMPARE(model.indexOfProperty(doc.more->at(0)), model.index(3, 0));
        // A list is expanded into its elements and has no row itself, so looking it up gives an
        // invalid index.
        QVERIFY(!model.indexOfProperty(doc.items).isValid());
        QVERIFY(!model.parent(model.index(0, 0)).isValid());
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
        QVERIFY(model.flags(model.index(1, 0)).testFlag(Qt::ItemIsEditable));
    }

    void listChangesBecomeMinimalRowChanges_data()
    {
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<QStringList>("expectedLog");
        QTest::addColumn<QStringList>("expectedRows");
        // Rows: "extra" is row 0, the five items rows 1 to 5, "m" row 6.
        QTest::newRow("append") << QList<int>{0, 1, 2, 3, 4, -1} << QStringList{"insert 6-6"}
                                << QStringList{"extra", "a", "b", "c", "d", "e", "new", "m"};
        QTest::newRow("remove first") << QList<int>{1, 2, 3, 4} << QStringList{"remove 1-1"}
                                      << QStringList{"extra", "b", "c", "d", "e", "m"};
        QTest::newRow("third to front") << QList<int>{2, 0, 1, 3, 4} << QStringList{"move 3 to 1"}
                                        << QStringList{"extra", "c", "a", "b", "d", "e", "m"};
        // "a" leaves row 1 and goes in front of row 4, the row of "d", which makes it the third
        // item.
        QTest::newRow("first to third") << QList<int>{1, 2, 0, 3, 4} << QStringList{"move 1 to 4"}
                                        << QStringList{"extra", "b", "c", "a", "d", "e", "m"};
        // Two moves would describe this swap equally well, 2 to 4 or 3 to 2. The model reports the
        // one toward the front.
        QTest::newRow("swap neighbours") << QList<int>{0, 2, 1, 3, 4} << QStringList{"move 3 to 2"}
                                         << QStringList{"extra", "a", "c", "b", "d", "e", "m"};
        // An element is matched by identity, so a new one in the same place is a removal plus an
        // insertion, not a data change.
        QTest::newRow("replace middle") << QList<int>{0, 1, -1, 3, 4} << QStringList{"remove 3-3", "insert 3-3"}
                                        << QStringList{"extra", "a", "b", "new", "d", "e", "m"};
        // "a" and "e" trade places, which no single move can express. The model then replaces
        // everything from the first to the last difference, including b, c and d, which did not
        // move.
        QTest::newRow("two blocks become one") << QList<int>{4, 1, 2, 3, 0}
                                               << QStringList{"remove 1-5", "insert 1-5"}
                                               << QStringList{"extra", "e", "b", "c", "d", "a", "m"};
        QTest::newRow("clear") << QList<int>{} << QStringList{"remove 1-5"} << QStringList{"extra", "m"};
        // Setting the same elements in the same order must not produce any signal.
        QTest::newRow("unchanged") << QList<int>{0, 1, 2, 3, 4} << QStringList{}
                                   << QStringList{"extra", "a", "b", "c", "d", "e", "m"};
    }
    void listChangesBecomeMinimalRowChanges()
    {
        QFETCH(QList<int>, order);
        QFETCH(QStringList, expectedLog);
        QFETCH(QStringList, expectedRows);
        Doc doc;
        doc.fill(doc.items, {"a", "b", "c", "d", "e"});
        doc.fill(doc.more, {"m"});
        DocSpec spec;
        PropertyTreeViewModel model(&spec);
        model.setRootNode(&doc);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // With five items this is "d", the element whose persistent index is followed through the
        // change.
        Property* keep = doc.items->count() > 3 ? doc.items->at(3) : nullptr;
        const QPersistentModelIndex kept(model.indexOfProperty(keep));
        // Created after setRootNode(), so that the reset caused by the first root does not appear
        // in the log.
        Recorder recorder(&model);
        doc.reorder(doc.items, order);
        QCOMPARE(recorder.log, expectedLog);
        QCOMPARE(rows(model), expectedRows);
        // Rows outside the reported block keep their persistent indexes.
        if (order.contains(3) && qstrcmp(QTest::currentDataTag(), "two blocks become one") != 0)
            QCOMPARE(model.propertyAtIndex(kept), keep);
        // Looking up a row's property and then that property's row must lead back to the start; an
        // index left over from before the change would break this round trip.
        for (int r = 0; r < model.rowCount(); ++r)
            QCOMPARE(model.indexOfProperty(model.propertyAtIndex(model.index(r, 0))), model.index(r, 0));
    }

    void secondListIsShiftedByTheRowsBeforeIt()
    {
        Doc doc;
        doc.fill(doc.items, {"a", "b"});
        doc.fill(doc.more, {"x", "y", "z"});
        DocSpec spec;
        PropertyTreeViewModel model(&spec);
        model.setRootNode(&doc);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Recorder recorder(&model);
        // The second list begins at row 3, after "extra", "a" and "b". Its third element "z"
        // therefore moves from row 5 to row 3.
        doc.reorder(doc.more, {2, 0, 1});
        // These indexes count in the new order z, x, y. Dropping index 1 removes "x", which is row
        // 4 of the model.
        doc.reorder(doc.more, {0, 2});
        QCOMPARE(recorder.log, (QStringList{"move 5 to 3", "remove 4-4"}));
        QCOMPARE(rows(model), (QStringList{"extra", "a", "b", "z", "y"}));
    }

    void undoAndRedoFollowTheList()
    {
        Doc doc;
        doc.fill(doc.items, {"a", "b", "c"});
        DocSpec spec;
        PropertyTreeViewModel model(&spec);
        model.setRootNode(&doc);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        doc.items->remove(1, QStringLiteral("remove"));
        doc.items->add(doc.make(QStringLiteral("d")), QStringLiteral("add"));
        QCOMPARE(rows(model), (QStringList{"extra", "a", "c", "d"}));
        // Two undo steps take back first the addition of "d" and then the removal of "b", which
        // returns to its old place in the middle.
        doc.undoStack()->undo();
        doc.undoStack()->undo();
        QCOMPARE(rows(model), (QStringList{"extra", "a", "b", "c"}));
        // A single redo repeats the removal alone, so "d" stays away.
        doc.undoStack()->redo();
        QCOMPARE(rows(model), (QStringList{"extra", "a", "c"}));
    }

    void renamesWaitForSubmit()
    {
        Doc doc;
        doc.fill(doc.items, {"a", "b", "c"});
        DocSpec spec;
        PropertyTreeViewModel model(&spec);
        model.setRootNode(&doc);
        QList<QPair<Property*, QString>> renamed;
        // The model hands finished edits out through this signal and leaves the renaming to
        // whoever is connected.
        connect(&model, &PropertyTreeViewModel::rename, this,
                [&renamed](Property* p, const QString& name) { renamed.append({p, name}); });
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // Without a valid index there is no property to edit, so the edit is refused.
        QVERIFY(!model.setData(QModelIndex(), QStringLiteral("x")));
        // Accepted edits are merely remembered: until submit() there is no rename, no dataChanged
        // and no change to the property.
        QVERIFY(model.setData(model.index(1, 0), QStringLiteral("A")));
        QVERIFY(model.setData(model.index(3, 0), QStringLiteral("C")));
        QVERIFY(model.setData(model.index(2, 0), QStringLiteral("B")));
        QVERIFY(renamed.isEmpty());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(doc.items->at(0)->sortName(), QString());

        // The row of "b" goes before the edits are submitted.
        Property* a = doc.items->at(0);
        Property* c = doc.items->at(2);
        doc.items->remove(1, QStringLiteral("remove"));
        // The edit of "b" is dropped along with its row. The other two still find their properties
        // although "c" has moved up, so pending edits must not be tied to row numbers.
        QVERIFY(model.submit());
        QCOMPARE(renamed.size(), 2);
        QCOMPARE(renamed.at(0), qMakePair(a, QStringLiteral("A")));
        QCOMPARE(renamed.at(1), qMakePair(c, QStringLiteral("C")));
        // The model renames nothing itself, and forgets what it handed out.
        QCOMPARE(static_cast<PropertyString*>(a)->value(), QStringLiteral("a"));
        model.submit();
        QCOMPARE(renamed.size(), 2);
    }

    void valueChangeOfARowRefreshesIt()
    {
        Doc doc;
        doc.fill(doc.items, {"a", "b"});
        DocSpec spec;
        PropertyTreeViewModel model(&spec);
        model.setRootNode(&doc);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // This bypasses the model and edits the property itself; the row is refreshed through the
        // observer that the rules registered. "b" sits in row 2, behind "extra" and "a".
        static_cast<PropertyString*>(doc.items->at(1))->setValue(QStringLiteral("bee"), QStringLiteral("x"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>(), model.index(2, 0));
        QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("bee"));
    }

    void spriteListFollowsTheBodies()
    {
        Project project;
        PropertyListT<Body>* bodies = project.bodies();
        // These two skip the undo stack and are added in the order of their files, b.png before
        // d.png, so the list starts out sorted.
        bodies->addWithoutUndo(newBody(&project, QStringLiteral("Hero"), QStringLiteral("/s/b.png")));
        bodies->addWithoutUndo(newBody(&project, QStringLiteral("Tree"), QStringLiteral("/s/d.png")));
        BodySpec spec;
        PropertyTreeViewModel model(&spec);
        model.setRootNode(&project);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Recorder recorder(&model);
        QCOMPARE(rows(model), (QStringList{"Hero", "Tree"}));
        QCOMPARE(model.index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("/s/d.png"));

        // Added bodies land at their sorted place.
        bodies->add(newBody(&project, QStringLiteral("Rock"), QStringLiteral("/s/c.png")), QStringLiteral("add body"));
        bodies->add(newBody(&project, QStringLiteral("Sky"), QStringLiteral("/s/a.png")), QStringLiteral("add body"));
        QCOMPARE(rows(model), (QStringList{"Sky", "Hero", "Rock", "Tree"}));

        // A rename refreshes the row only.
        Body* rock = static_cast<Body*>(bodies->at(2));
        // The persistent index has to stay with this body through the rename and the sort that
        // follow.
        const QPersistentModelIndex rockIndex = model.indexOfProperty(rock);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        rock->name()->setValue(QStringLiteral("Stone"), QStringLiteral("rename"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(QModelIndex(rockIndex).data().toString(), QStringLiteral("Stone"));

        // A new sprite file puts the body elsewhere on the next sort: one move
        // (of its neighbour, as a swap reads first as a move toward the front).
        rock->sprite()->filename()->setValueWithoutUndoAndAnnounceChange(QStringLiteral("/s/e.png"));
        bodies->sort();
        QCOMPARE(rows(model), (QStringList{"Sky", "Hero", "Tree", "Stone"}));
        QCOMPARE(rockIndex.row(), 3);

        {
            // Both removals belong to one macro, and the list change reaches the model when the
            // block ends. The inner scope is what closes the block before the rows are compared.
            GUndoStack::MacroBlock block = project.undoStack()->createMacroBlock(QStringLiteral("remove bodies"), true);
            // Index 0 is read afresh each time, so the two calls remove "Sky" and then "Hero".
            bodies->remove(bodies->at(0), QStringLiteral("remove body"));
            bodies->remove(bodies->at(0), QStringLiteral("remove body"));
        }
        QCOMPARE(rows(model), (QStringList{"Tree", "Stone"}));
        // The two removals arrive as one range, 0-1. The renaming left no entry, as it changes a
        // row's data but not the rows.
        QCOMPARE(recorder.log, (QStringList{"insert 1-1", "insert 0-0", "move 3 to 2", "remove 0-1"}));

        // One undo reverts the whole macro and brings both bodies back to the front.
        project.undoStack()->undo();
        QCOMPARE(rows(model), (QStringList{"Sky", "Hero", "Tree", "Stone"}));
    }

    void newRootResetsTheViews()
    {
        Doc doc;
        doc.fill(doc.items, {"a"});
        Doc other;
        other.fill(other.items, {"x", "y"});
        DocSpec spec;
        PropertyTreeViewModel model(&spec);
        model.setRootNode(&doc);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Recorder recorder(&model);
        // Switching to another root is one reset, not a series of removals and insertions, so
        // views drop what they held about the old rows.
        model.setRootNode(&other);
        QCOMPARE(recorder.log, QStringList{"reset"});
        QCOMPARE(rows(model), (QStringList{"extra", "x", "y"}));
        // The old tree is no longer watched.
        doc.items->add(doc.make(QStringLiteral("b")), QStringLiteral("add"));
        QCOMPARE(recorder.log, QStringList{"reset"});
        QVERIFY(!model.indexOfProperty(doc.items->at(0)).isValid());
    }
};

LUMARETTO_TEST_MAIN(TestPropertyTreeViewModel)
#include "tst_propertytreeviewmodel.moc"
