#pragma once

#include "widgets/propertyedit.h"

#include "properties/values/propertyvector3d.h"

#include <QLabel>
#include <QPointer>

class PropertyDescriptionVector3D;

// Shows vector properties as read-only text "(x, y, z)".
class PropertyVector3DEdit : public PropertyEditT<PropertyVector3D, QVector3D>
{
public:
    PropertyVector3DEdit(QWidget* parent, PropertyDescriptionVector3D* description, GProject* project);
    ~PropertyVector3DEdit() override;

    QWidget* widget() override;
    void disableWidget() override;
    void setMultiState() override;
    void displayValue() override;
    QLabel* label() const { return mLabel; }

private:
    QPointer<QLabel> mLabel;
};
