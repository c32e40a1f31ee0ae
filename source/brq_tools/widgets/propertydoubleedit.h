/*
 * Declares the editor for decimal properties, which fills in the widget states that PropertyEdit
 * calls for and leaves comparing and writing values to PropertyEditT.
 */
#pragma once

#include "widgets/propertyedit.h"

#include "properties/values/propertydouble.h"

#include <QPointer>

class PropertyDescriptionDouble;
#include "widgets/gdoubleedit.h"

// Edits decimal properties with a linear slider and a text field.
class PropertyDoubleEdit : public PropertyEditT<PropertyDouble, double>
{
public:
    PropertyDoubleEdit(QWidget* parent, PropertyDescriptionDouble* description, GProject* project);
    ~PropertyDoubleEdit() override;

    QWidget* widget() override;
    void disableWidget() override;
    void setMultiState() override;
    void displayValue() override;
    GDoubleEdit* edit() const { return mEdit; }

    void valueChanged(double value);

private:
    // Becomes null when the parent widget deletes the edit first, hence the checks before use.
    QPointer<GDoubleEdit> mEdit;
};
