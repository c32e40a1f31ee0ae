#include "widgets/propertyvector3dedit.h"

#include "properties/values/propertydescriptionvector3d.h"

PropertyVector3DEdit::PropertyVector3DEdit(QWidget* parent, PropertyDescriptionVector3D* description,
                                           GProject* project)
    : PropertyEditT<PropertyVector3D, QVector3D>(description, project)
{
    mLabel = new QLabel(parent);
    setToolTip();
    disableWidget();
}

PropertyVector3DEdit::~PropertyVector3DEdit()
{
    delete mLabel.data();
}

QWidget* PropertyVector3DEdit::widget()
{
    return mLabel.data();
}

void PropertyVector3DEdit::disableWidget()
{
    if (mLabel)
        mLabel->clear();
}

void PropertyVector3DEdit::setMultiState()
{
    if (mLabel)
        mLabel->setText(mMultipleValuesText);
}

void PropertyVector3DEdit::displayValue()
{
    if (!mLabel)
        return;
    const QVector3D v = value();
    mLabel->setText(QStringLiteral("(%1, %2, %3)").arg(double(v.x())).arg(double(v.y())).arg(double(v.z())));
}
