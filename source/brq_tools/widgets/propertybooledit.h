#pragma once

#include "widgets/propertyedit.h"

#include "properties/values/propertybool.h"

#include <QCheckBox>
#include <QPointer>

class PropertyDescriptionBool;

// Edits switch properties with a check box; differing values show it
// partially checked, and the first click then sets them all.
class PropertyBoolEdit : public PropertyEditT<PropertyBool, bool>
{
public:
    PropertyBoolEdit(QWidget* parent, PropertyDescriptionBool* description, GProject* project);
    ~PropertyBoolEdit() override;

    QWidget* widget() override;
    void disableWidget() override;
    void setMultiState() override;
    void displayValue() override;
    QCheckBox* checkBox() const { return mCheckBox; }

    void clicked(bool checked);

private:
    QPointer<QCheckBox> mCheckBox;
};
