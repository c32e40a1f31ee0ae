#pragma once

#include "widgets/propertyedit.h"

#include "properties/values/propertyenum.h"

#include <QComboBox>
#include <QPointer>
#include <QStringList>

class PropertyDescriptionEnum;

// Edits enumeration properties with a drop-down list of the elements, in the
// description's order; the item index is the element index.
class PropertyEnumEdit : public PropertyEditT<PropertyEnum, PropertyEnumElement>
{
public:
    PropertyEnumEdit(QWidget* parent, PropertyDescriptionEnum* description, GProject* project);
    ~PropertyEnumEdit() override;

    QWidget* widget() override;
    void disableWidget() override;
    void setMultiState() override;
    void displayValue() override;
    QComboBox* comboBox() const { return mComboBox; }

    void valueChanged(int index);

private:
    QPointer<QComboBox> mComboBox;
    QList<PropertyEnumElement> mElements;
    QStringList mNames;
};
