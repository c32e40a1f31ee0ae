/*
 * Keeps a drop-down list of presets and a nested settings form in step with the bound references.
 * A choice in the list arrives in valueChanged(), which writes a shared preset or lets customize()
 * make private copies. The display functions work the other way and set the list's index
 * themselves, which raises the same signal, so valueChanged() also runs for changes the user did
 * not make.
 */
#include "widgets/propertyreferenceedit.h"

#include "properties/values/clonepropertyvisitor.h"
#include "properties/values/propertydescriptionpreset.h"
#include "properties/values/propertydescriptionreference.h"
#include "properties/values/propertypresetcollection.h"
#include "widgets/propertystructedit.h"
#include "widgets/widgethelper.h"

#include <QVBoxLayout>

PropertyReferenceEdit::PropertyReferenceEdit(QWidget* parent, PropertyDescriptionReference* description,
                                             GProject* project)
    : PropertyEditT<PropertyReference, QSharedPointer<PropertyPreset>>(description, project),
      mPresetType(description->targetType()),
      mCollection(project->presetCollectionByName(description->targetType()->typeName()))
{
    mFrame = new QFrame(parent);
    auto* layout = new QVBoxLayout(mFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    mComboBox = new QComboBox(mFrame);
    mComboBox->addItems(mCollection->presetNames());
    mComboBox->addItem(QCoreApplication::translate("PropertyReferenceEdit", "(custom settings)"));
    WidgetHelper::ignoreWheelEvents(mComboBox);
    // Connected after the entries are in, because the first entry added to an empty list already
    // changes the current index.
    QObject::connect(mComboBox.data(), &QComboBox::currentIndexChanged, this, &PropertyReferenceEdit::valueChanged);
    mComboBox->setObjectName(QStringLiteral("PropertyReferenceEdit(%1)").arg(description->propertyName()));
    mNestedForm = std::make_unique<PropertyStructEdit>(mFrame, mPresetType->orderedProperties(), project);
    layout->addWidget(mComboBox);
    layout->addWidget(mNestedForm->widget());
    setToolTip();
    // Needs the nested form, which disableWidget() uses without a null check, so it comes after
    // the form is built.
    disableWidget();
}

PropertyReferenceEdit::~PropertyReferenceEdit()
{
    // The nested form goes before the frame that holds its widget. The QPointers are null if a
    // parent widget has already deleted the widgets, and deleting null does nothing.
    delete mComboBox.data();
    mNestedForm.reset();
    delete mFrame.data();
}

QWidget* PropertyReferenceEdit::widget()
{
    return mFrame.data();
}

bool PropertyReferenceEdit::allValuesIdentical() const
{
    // Also keeps typed(0) from being called on an empty list.
    if (mProperties.size() < 2)
        return true;
    const QSharedPointer<PropertyPreset> first = typed(0)->value();
    // Comparing with the first is enough. Shared presets A, A, B fail at i = 2, a shared and a
    // private one fail too, and two different private ones pass.
    for (int i = 1; i < mProperties.size(); ++i) {
        const QSharedPointer<PropertyPreset> other = typed(i)->value();
        // Private presets count as alike: the nested form compares their settings row by row.
        if (other != first && (other->isSharedGroup() || first->isSharedGroup()))
            return false;
    }
    return true;
}

void PropertyReferenceEdit::disableWidget()
{
    if (mComboBox) {
        // Index -1 reaches valueChanged() through the signal and is dropped there.
        mComboBox->setCurrentIndex(-1);
        mComboBox->setEnabled(false);
    }
    mNestedForm->setProperties({});
}

void PropertyReferenceEdit::setMultiState()
{
    if (mComboBox) {
        mComboBox->setCurrentIndex(-1);
        mComboBox->setEnabled(true);
    }
    mNestedForm->setProperties({});
}

void PropertyReferenceEdit::displayValue()
{
    if (!mComboBox)
        return;
    mComboBox->setEnabled(true);
    const QSharedPointer<PropertyPreset> preset = value();
    if (preset->isSharedGroup()) {
        // The entries were added in the order of presetNames(), so a position there is also the
        // entry's index. A name that is not found gives -1, which leaves no entry selected.
        mComboBox->setCurrentIndex(int(mCollection->presetNames().indexOf(preset->name()->value())));
        mNestedForm->setProperty(preset->data());
        if (QWidget* w = mNestedForm->widget())
            w->setEnabled(false);
    } else {
        mComboBox->setCurrentIndex(mComboBox->count() - 1);
        // Binds the private settings of all references at once, so that the form's rows edit them
        // together.
        QList<PropertyStruct*> data;
        for (int i = 0; i < mProperties.size(); ++i)
            data.append(typed(i)->value()->data());
        mNestedForm->setProperties(data);
        if (QWidget* w = mNestedForm->widget())
            w->setEnabled(true);
    }
}

void PropertyReferenceEdit::valueChanged(int index)
{
    if (index < 0 || !mComboBox || mProperties.isEmpty())
        return;
    try {
        // The last entry is "(custom settings)": with three presets, indexes 0 to 2 choose a
        // preset and 3 customizes.
        if (index < mComboBox->count() - 1) {
            if (index < mCollection->count())
                setValue(mCollection->sharedAt(index));
        } else {
            customize();
        }
    } catch (const Error& e) {
        // Reported here, since an exception must not travel back through Qt's signal delivery.
        commitFailed(e);
    }
}

void PropertyReferenceEdit::customize()
{
    // Only references to shared presets are collected; private ones keep their settings. The early
    // return avoids opening an undo step when there is nothing to copy, as when displayValue()
    // selects the last entry.
    QList<PropertyReference*> shared;
    for (int i = 0; i < mProperties.size(); ++i) {
        if (typed(i)->value()->isSharedGroup())
            shared.append(typed(i));
    }
    if (shared.isEmpty())
        return;
    const QString text = QCoreApplication::translate("PropertyReferenceEdit", "customize preset");
    GUndoStack::MacroBlock block = mProject->undoStack()->createMacroBlock(text, true);
    try {
        for (PropertyReference* reference : std::as_const(shared)) {
            // Each reference gets its own clone, so later edits to one do not show in another.
            QSharedPointer<PropertyPreset> copy(
                static_cast<PropertyPreset*>(ClonePropertyVisitor::clone(reference->value().data())));
            // Done before the reference takes the copy, so it never holds it under the shared
            // preset's name.
            copy->name()->setValue(QString(), QString());
            reference->setValue(copy, text);
        }
    } catch (...) {
        // A failure part way cancels the step for all references, then goes on to valueChanged().
        block.cancelMacro();
        throw;
    }
}
