#pragma once

#include "widgets/propertyedit.h"

#include "properties/values/propertyunsignedint.h"

#include <QPointer>

class PropertyDescriptionUnsignedInt;
#include "widgets/gintedit.h"

// Edits unsigned integer properties with the integer slider and text field (up to the largest int).
class PropertyUnsignedIntEdit : public PropertyEditT<PropertyUnsignedInt, unsigned int>
{
public:
    PropertyUnsignedIntEdit(QWidget* parent, PropertyDescriptionUnsignedInt* description, GProject* project);
    ~PropertyUnsignedIntEdit() override;

    QWidget* widget() override;
    void disableWidget() override;
    void setMultiState() override;
    void displayValue() override;
    GIntEdit* edit() const { return mEdit; }

    void valueChanged(int value);

private:
    QPointer<GIntEdit> mEdit;
};
