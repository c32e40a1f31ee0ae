#pragma once

#include "widgets/propertyedit.h"

#include "properties/values/propertypreset.h"
#include "properties/values/propertyreference.h"

#include <QComboBox>
#include <QFrame>
#include <QPointer>
#include <QSharedPointer>

#include <memory>

class PropertyDescriptionPreset;
class PropertyDescriptionReference;
class PropertyPresetCollection;
class PropertyStructEdit;

// Edits a reference to a preset: a drop-down list of the collection's shared
// presets plus "(custom settings)", above a form with the chosen preset's
// settings (read-only for a shared preset). Choosing custom settings gives
// each bound reference a private copy of its shared preset.
class PropertyReferenceEdit : public PropertyEditT<PropertyReference, QSharedPointer<PropertyPreset>>
{
public:
    PropertyReferenceEdit(QWidget* parent, PropertyDescriptionReference* description, GProject* project);
    ~PropertyReferenceEdit() override;

    QWidget* widget() override;
    bool allValuesIdentical() const override;
    void disableWidget() override;
    void setMultiState() override;
    void displayValue() override;

    QComboBox* comboBox() const { return mComboBox; }
    PropertyStructEdit* nestedForm() const { return mNestedForm.get(); }

    void valueChanged(int index);

private:
    void customize();

    QPointer<QFrame> mFrame;
    QPointer<QComboBox> mComboBox;
    std::unique_ptr<PropertyStructEdit> mNestedForm;
    const PropertyDescriptionPreset* mPresetType;
    PropertyPresetCollection* mCollection;
};
