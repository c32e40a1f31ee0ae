/*
 * Checks the editor for a property that refers to a preset, either one shared through the
 * document's collection or a private one. A combo box lists the shared presets followed by a
 * custom entry, and a nested form shows the settings of the presets referred to. Shared presets
 * appear there read-only and private ones editable. Choosing a shared entry redirects the bound
 * references, while choosing the custom entry replaces shared presets by private copies.
 */
#include "testmain.h"

#include "propertyeditfixture.h"

#include "base/error.h"
#include "widgets/gintedit.h"
#include "widgets/propertyintedit.h"
#include "widgets/propertyreferenceedit.h"
#include "widgets/propertystructedit.h"

#include <QLineEdit>

using namespace editfix;

namespace {

// Gives the reference property of object i, whose value() is the shared pointer that the tests
// compare to tell one preset from another.
PropertyReference* ref(const Document& doc, int i)
{
    return doc.at<PropertyReference>(i, QStringLiteral("ref"));
}

// Reads the setting from the preset's own data, not through the form, so the tests can tell a
// copy's value from that of the shared preset.
PropertyInt* strength(const QSharedPointer<PropertyPreset>& preset)
{
    return preset->data()->property<PropertyInt>(QStringLiteral("strength"));
}

// The cast is unchecked: it relies on the form having built a PropertyIntEdit for "strength", so
// that property must stay an integer.
QLineEdit* strengthField(const PropertyReferenceEdit& edit)
{
    return static_cast<PropertyIntEdit*>(edit.nestedForm()->editor(QStringLiteral("strength")))->edit()->lineEdit();
}

} // namespace

class TestPropertyReferenceEdit : public QObject
{
    Q_OBJECT

private slots:
    void itemsAreThePresetsAndCustomSettings()
    {
        // The second argument asks for three shared presets, which gives four items with the
        // custom entry at the end.
        Document doc(1, 3);
        QWidget parent;
        PropertyReferenceEdit edit(&parent, &Descriptions::instance().light, &doc);
        QStringList texts;
        for (int i = 0; i < edit.comboBox()->count(); ++i)
            texts << edit.comboBox()->itemText(i);
        QCOMPARE(texts, (QStringList{"Warm", "Cold", "Dim", "(custom settings)"}));
        QCOMPARE(edit.comboBox()->objectName(), QStringLiteral("PropertyReferenceEdit(ref)"));
        QVERIFY(!edit.comboBox()->isEnabled());
        QCOMPARE(edit.nestedForm()->propertyNames(), (QStringList{"strength", "tint"}));
    }

    void missingCollectionThrows()
    {
        // This project is built without the preset collection that the description refers to. The
        // constructor has to report that by throwing, not by offering an empty list.
        GProject bare({});
        QWidget parent;
        QVERIFY_THROWS_EXCEPTION(ErrorDoesNotExist,
                                 PropertyReferenceEdit(&parent, &Descriptions::instance().light, &bare));
    }

    void sharedPresetIsShownReadOnly()
    {
        Document doc(1);
        strength(doc.lights()->sharedAt(1))->setValueWithoutUndoAndAnnounceChange(60);
        // The reference points at the second shared preset, hence index 1. Its strength of 60 must
        // still be readable in the form although the form is disabled.
        ref(doc, 0)->setValueWithoutUndoAndAnnounceChange(doc.lights()->sharedAt(1));
        QWidget parent;
        PropertyReferenceEdit edit(&parent, &Descriptions::instance().light, &doc);
        edit.setProperties(doc.bound<PropertyReference>(QStringLiteral("ref")));
        QCOMPARE(edit.comboBox()->currentIndex(), 1);
        QVERIFY(!edit.nestedForm()->widget()->isEnabled());
        QCOMPARE(strengthField(edit)->text(), QStringLiteral("60"));
        QCOMPARE(doc.undoStack()->count(), 0);
    }

    void choosingASharedPresetRedirectsAll()
    {
        Document doc(2);
        QWidget parent;
        PropertyReferenceEdit edit(&parent, &Descriptions::instance().light, &doc);
        edit.setProperties(doc.bound<PropertyReference>(QStringLiteral("ref")));
        // Two private presets: the custom entry, with the settings side by side.
        QCOMPARE(edit.comboBox()->currentIndex(), 3 - 1);
        QVERIFY(edit.nestedForm()->widget()->isEnabled());
        QCOMPARE(edit.nestedForm()->editors().first()->properties().size(), 2);

        edit.comboBox()->setCurrentIndex(0);
        // The pointers are compared, so both objects must refer to the shared preset itself and
        // not to copies with equal settings.
        QCOMPARE(ref(doc, 0)->value(), doc.lights()->sharedAt(0));
        QCOMPARE(ref(doc, 1)->value(), doc.lights()->sharedAt(0));
        QCOMPARE(doc.undoStack()->count(), 1);
        QCOMPARE(doc.undoStack()->text(0), QStringLiteral("'Light' change (2x)"));
        settle();
        QCOMPARE(edit.comboBox()->currentIndex(), 0);
        QVERIFY(!edit.nestedForm()->widget()->isEnabled());
        QCOMPARE(doc.undoStack()->count(), 1);
    }

    void differentSharedPresetsAreTheMultiState()
    {
        Document doc(2);
        ref(doc, 0)->setValueWithoutUndoAndAnnounceChange(doc.lights()->sharedAt(0));
        ref(doc, 1)->setValueWithoutUndoAndAnnounceChange(doc.lights()->sharedAt(1));
        QWidget parent;
        PropertyReferenceEdit edit(&parent, &Descriptions::instance().light, &doc);
        edit.setProperties(doc.bound<PropertyReference>(QStringLiteral("ref")));
        // The references point at different shared presets, so no entry is current and the nested
        // editors are bound to nothing. The combo box stays enabled, so one choice can still bring
        // the objects together.
        QCOMPARE(edit.comboBox()->currentIndex(), -1);
        QVERIFY(edit.comboBox()->isEnabled());
        QVERIFY(edit.nestedForm()->editors().first()->properties().isEmpty());
    }

    void customizingCopiesEachSharedPresetInOneStep()
    {
        Document doc(2);
        const QSharedPointer<PropertyPreset> warm = doc.lights()->sharedAt(0);
        strength(warm)->setValueWithoutUndoAndAnnounceChange(70);
        ref(doc, 0)->setValueWithoutUndoAndAnnounceChange(warm);
        ref(doc, 1)->setValueWithoutUndoAndAnnounceChange(warm);
        QWidget parent;
        PropertyReferenceEdit edit(&parent, &Descriptions::instance().light, &doc);
        edit.setProperties(doc.bound<PropertyReference>(QStringLiteral("ref")));

        // The custom entry is the last item, whatever the number of shared presets. Choosing it
        // must replace both references within a single undo step.
        edit.comboBox()->setCurrentIndex(edit.comboBox()->count() - 1);
        QCOMPARE(doc.undoStack()->count(), 1);
        QCOMPARE(doc.undoStack()->text(0), QStringLiteral("customize preset"));
        const QSharedPointer<PropertyPreset> a = ref(doc, 0)->value();
        const QSharedPointer<PropertyPreset> b = ref(doc, 1)->value();
        // Each object needs a copy of its own: with a == b, a later edit of one object's settings
        // would reach the other as well. The 70 set on the shared preset shows that the settings
        // were copied and not reset.
        QVERIFY(a != warm && b != warm && a != b);
        QVERIFY(!a->isSharedGroup() && !b->isSharedGroup());
        QCOMPARE(strength(a)->value(), 70);
        settle();
        QVERIFY(edit.nestedForm()->widget()->isEnabled());
        QCOMPARE(strengthField(edit)->text(), QStringLiteral("70"));

        // Editing the copies leaves the shared preset alone.
        strengthField(edit)->selectAll();
        QTest::keyClicks(strengthField(edit), QStringLiteral("71"));
        QCOMPARE(strength(a)->value(), 71);
        QCOMPARE(strength(b)->value(), 71);
        QCOMPARE(strength(warm)->value(), 70);
        QCOMPARE(warm->name()->value(), QStringLiteral("Warm"));

        // Undoing the customisation brings back the shared preset, read-only.
        doc.undoStack()->setIndex(0);
        QCOMPARE(ref(doc, 0)->value(), warm);
        settle();
        QCOMPARE(edit.comboBox()->currentIndex(), 0);
        QVERIFY(!edit.nestedForm()->widget()->isEnabled());
    }

    void customizingPrivatePresetsAddsNoStep()
    {
        Document doc(2);
        QWidget parent;
        PropertyReferenceEdit edit(&parent, &Descriptions::instance().light, &doc);
        edit.setProperties(doc.bound<PropertyReference>(QStringLiteral("ref")));
        // The custom entry is already current, so setting the same index would emit no signal.
        // Calling the handler directly reaches the case where no reference points at a shared
        // preset and there is nothing to copy.
        edit.valueChanged(edit.comboBox()->count() - 1);
        QCOMPARE(doc.undoStack()->count(), 0);
    }

    void parentDestroyedFirst()
    {
        Document doc(1);
        auto* parent = new QWidget;
        auto* edit = new PropertyReferenceEdit(parent, &Descriptions::instance().light, &doc);
        edit->setProperties(doc.bound<PropertyReference>(QStringLiteral("ref")));
        // Deleting the parent destroys the combo box and nested form while the editor object lives
        // on. Unbinding and deleting the editor afterwards must not touch those widgets again.
        delete parent;
        QVERIFY(!edit->widget());
        edit->setProperties({});
        delete edit;
    }
};

// The test class is declared in a .cpp file, so the moc output is included after it, where the
// class definition is already known.
LUMARETTO_TEST_MAIN(TestPropertyReferenceEdit)
#include "tst_propertyreferenceedit.moc"
