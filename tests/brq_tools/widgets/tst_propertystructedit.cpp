/*
 * Tests the form that turns a list of property descriptions into a grid of labels and editors. The
 * form is built once from the descriptions and then bound to one or several property structs,
 * where each row looks up its own property by name. The tests follow edits from a row into the
 * properties and the undo stack, and changes back into the row, which arrive on the next event
 * loop turn. They also pin down the layout, hidden rows, binding errors and a parent widget that
 * dies before the form.
 */
#include "testmain.h"

#include "propertyeditfixture.h"

#include "base/error.h"
#include "project/animationexport.h"
#include "project/project.h"
#include "widgets/gintedit.h"
#include "widgets/propertycoloredit.h"
#include "widgets/propertyintedit.h"
#include "widgets/propertystructedit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

using namespace editfix;

namespace {

// Keeps the order of the project's own list, which decides the order of the form's rows; the tests
// below address rows by position, such as 1 for the brightness.
QList<PropertyDescription*> lightDescriptions()
{
    QList<PropertyDescription*> result;
    for (PropertyDescription* d : Project::propertyDescriptionsForEditor()) {
        if (d->propertyName().contains(QLatin1String("light")))
            result.append(d);
    }
    return result;
}

QStringList labelTexts(const PropertyStructEdit& form)
{
    QStringList texts;
    for (QLabel* label : form.labels())
        texts << label->text();
    return texts;
}

// The cast is unchecked, so the name must belong to a row with an integer editor, such as
// "light_height" or "speed". The name of a colour row would give undefined behaviour.
GIntEdit* intEdit(const PropertyStructEdit& form, const QString& name)
{
    return static_cast<PropertyIntEdit*>(form.editor(name))->edit();
}

} // namespace

class TestPropertyStructEdit : public QObject
{
    Q_OBJECT

private slots:
    void lightFormEditsTheProject()
    {
        Project project;
        QWidget parent;
        PropertyStructEdit form(&parent, lightDescriptions(), &project);
        QCOMPARE(form.propertyNames(),
                 (QStringList{"light_height", "light_brightness", "light_color", "ambient_light_color"}));
        QCOMPARE(labelTexts(form), (QStringList{"Z position", "Brightness", "Light color", "Ambient light"}));
        // The rows exist from construction on, but stay disabled until a struct is bound.
        for (const auto& editor : form.editors())
            QVERIFY(!editor->widget()->isEnabled());

        form.setProperty(&project);
        QCOMPARE(intEdit(form, QStringLiteral("light_height"))->lineEdit()->text(), QStringLiteral("32"));
        QCOMPARE(intEdit(form, QStringLiteral("light_brightness"))->lineEdit()->text(), QStringLiteral("100 %"));
        auto* colour = static_cast<PropertyColorEdit*>(form.editor(QStringLiteral("light_color")));
        QCOMPARE(colour->button()->text(), QStringLiteral("#ffffff"));

        // The key lands behind the "32" already shown, giving 327. The project is compared without
        // settle(), as typing writes at once.
        QTest::keyClicks(intEdit(form, QStringLiteral("light_height"))->lineEdit(), QStringLiteral("7"));
        QCOMPARE(project.lightHeight()->value(), 327);
        QCOMPARE(project.undoStack()->text(0), QStringLiteral("'Z position' change"));
        // The label carries no tool tip; the editor carries the long text.
        QVERIFY(form.labels().first()->toolTip().isEmpty());
        QCOMPARE(form.editors().first()->widget()->toolTip(), QStringLiteral("Light height in pixels"));
    }

    void animationFormOverTwoSettings()
    {
        Project project;
        AnimationExport other(&project);
        // Just the number of colours is made to differ; the other settings of both exports keep
        // their defaults and therefore agree.
        other.numColors()->setValueWithoutUndoAndAnnounceChange(64);
        QWidget parent;
        PropertyStructEdit form(&parent, AnimationExport::propertyDescriptionsForEditor(), &project);
        QCOMPARE(labelTexts(form),
                 (QStringList{"Rotation speed", "Number of frames", "Number of colors", "Background color"}));
        form.setProperties({project.animationExport(), &other});

        // Agreeing rows show the value, the differing one is in its multi-state.
        QCOMPARE(intEdit(form, QStringLiteral("speed"))->lineEdit()->text(), QStringLiteral("5"));
        QVERIFY(intEdit(form, QStringLiteral("num_colors"))->lineEdit()->text().isEmpty());
        // A row with differing values has to stay enabled, or there would be no way to give both
        // exports a common value.
        QVERIFY(intEdit(form, QStringLiteral("num_colors"))->isEnabled());

        GIntEdit* speed = intEdit(form, QStringLiteral("speed"));
        // Setting a slider from code emits valueChanged as a drag does, so this runs the full
        // editing path. The last position yields speed 20, written to both exports within one undo
        // entry whose text carries the count.
        speed->slider()->setValue(speed->range().sliderResolution() - 1);
        QCOMPARE(project.animationExport()->speed()->value(), 20);
        QCOMPARE(other.speed()->value(), 20);
        QCOMPARE(project.undoStack()->count(), 1);
        QCOMPARE(project.undoStack()->text(0), QStringLiteral("'Rotation speed' change (2x)"));

        // An undo of the whole macro reaches each row once, on the next turn.
        PropertyEdit* speedEditor = form.editor(QStringLiteral("speed"));
        project.undoStack()->undo();
        // The properties are back at 5 by now, but the editor has merely noted that it must
        // refresh, so its field still reads "20" until settle().
        QVERIFY(speedEditor->isUpdatePending());
        QCOMPARE(speed->lineEdit()->text(), QStringLiteral("20"));
        settle();
        QVERIFY(!speedEditor->isUpdatePending());
        QCOMPARE(speed->lineEdit()->text(), QStringLiteral("5"));
        QCOMPARE(other.speed()->value(), 5);
        form.setProperties({});
    }

    void editorKindsAndSkippedDescriptions()
    {
        Descriptions& d = Descriptions::instance();
        Document doc(1);
        QWidget parent;
        PropertyStructEdit form(&parent,
                                {&d.amount, &d.size, &d.count, &d.ratio, &d.title, &d.enabled, &d.mode, &d.folder,
                                 &d.colour, &d.point, &d.vector, &d.light, &d.lightType},
                                &doc);
        // Thirteen descriptions give eleven rows, in the order passed in and listed under their
        // property names, so the light reference appears as "ref".
        QCOMPARE(form.propertyNames(),
                 (QStringList{"i", "u", "d", "s", "b", "e", "f", "c", "p", "v", "ref"}));
        // No stray label for the skipped size and preset-type descriptions.
        // (the vector row's editor is a label too)
        QCOMPARE(form.widget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).size(),
                 form.labels().size() + 1);
        auto* grid = static_cast<QGridLayout*>(form.widget()->layout());
        QCOMPARE(grid->rowCount(), 11);
        QCOMPARE(grid->verticalSpacing(), 3);
        QCOMPARE(grid->columnStretch(1), 100);
        // Skipped descriptions leave no gap in the grid: the size comes second in the list, yet
        // grid row 1 belongs to "u", the description after it.
        QCOMPARE(grid->itemAtPosition(1, 0)->widget(), form.labels().at(1));
        QCOMPARE(grid->itemAtPosition(1, 1)->widget(), form.editors().at(1)->widget());
        QCOMPARE(form.labels().last()->contentsMargins().top(), 5);
        QCOMPARE(form.labels().last()->alignment(), Qt::AlignLeft | Qt::AlignTop);

        form.setProperty(doc.records.first());
        // Each row picks the one property with its name out of the record, so binding one struct
        // gives one property per editor.
        for (const auto& editor : form.editors())
            QCOMPARE(editor->properties().size(), 1);
        form.setProperties({});
        for (const auto& editor : form.editors())
            QVERIFY(editor->properties().isEmpty());
        QVERIFY(!form.editors().first()->widget()->isEnabled());
    }

    void subWidgetVisibility()
    {
        Project project;
        QWidget parent;
        PropertyStructEdit form(&parent, lightDescriptions(), &project);
        // isVisible() is true only when the ancestors are shown as well, so without this the
        // checks for visible rows would fail.
        parent.show();
        // An unknown name is ignored and hides nothing.
        form.setSubWidgetVisible(QStringLiteral("no_such_row"), false);
        for (int i = 0; i < form.labels().size(); ++i)
            QVERIFY(form.labels().at(i)->isVisible());
        form.setSubWidgetVisible(QStringLiteral("light_brightness"), false);
        QVERIFY(!form.labels().at(1)->isVisible());
        QVERIFY(!form.editors().at(1)->widget()->isVisible());
        QVERIFY(form.labels().at(0)->isVisible());
        form.setSubWidgetVisible(QStringLiteral("light_brightness"), true);
        QVERIFY(form.labels().at(1)->isVisible());
        QVERIFY(form.editors().at(1)->widget()->isVisible());
    }

    void missingPropertyThrowsAfterTheEarlierRows()
    {
        Document doc(2);
        auto* partial = new PropertyStructDynamic(&doc, {});
        doc.addProperty(QStringLiteral("partial"), partial);
        // This struct has the "i" of the first row but lacks the "s" of the second, so binding
        // fails halfway through the form.
        partial->addProperty(QStringLiteral("i"), new PropertyInt(&doc, 1));
        Descriptions& d = Descriptions::instance();
        QWidget parent;
        PropertyStructEdit form(&parent, {&d.amount, &d.title}, &doc);
        form.setProperty(doc.records.first());
        try {
            form.setProperty(partial);
            QFAIL("no exception");
        } catch (const ErrorDoesNotExist& e) {
            QCOMPARE(e.toString(), QStringLiteral("requested undefined property 's'"));
        }
        // Rows are bound in turn and a failure is not rolled back: "i" already points into the
        // partial struct, while "s" still points at the first record. Code that catches the error
        // must expect such a mixed form.
        QCOMPARE(form.editors().at(0)->properties(), QList<Property*>{partial->findProperty(QStringLiteral("i"))});
        QCOMPARE(form.editors().at(1)->properties(), doc.bound<PropertyString>(QStringLiteral("s"), 1));
        form.setProperties({});
    }

    void wrongClassThrowsTypeConflict()
    {
        Document doc(1);
        auto* wrong = new PropertyStructDynamic(&doc, {});
        doc.addProperty(QStringLiteral("wrong"), wrong);
        // The name matches but the class does not, as the description under "i" calls for an
        // integer. This is reported differently from a missing property.
        wrong->addProperty(QStringLiteral("i"), new PropertyString(&doc, QString()));
        QWidget parent;
        PropertyStructEdit form(&parent, {&Descriptions::instance().amount}, &doc);
        QVERIFY_THROWS_EXCEPTION(ErrorTypeConflict, form.setProperty(wrong));
    }

    void parentDestroyedFirst()
    {
        Document doc(1);
        // Parent and form both live on the heap so that the test can choose the order in which
        // they die.
        auto* parent = new QWidget;
        Descriptions& d = Descriptions::instance();
        auto* form = new PropertyStructEdit(parent, {&d.amount, &d.colour, &d.point, &d.light}, &doc);
        form->setProperty(doc.records.first());
        delete parent;
        // The form notices that its widget went with the parent. The calls after this must cope
        // with rows whose widgets no longer exist, and deleting the form must not delete them a
        // second time.
        QVERIFY(!form->widget());
        form->setSubWidgetVisible(QStringLiteral("i"), false);
        form->setProperties({});
        delete form;
    }
};

LUMARETTO_TEST_MAIN(TestPropertyStructEdit)
#include "tst_propertystructedit.moc"
