/*
 * Connects decimal properties to a GDoubleEdit whose range and percent mode come from the
 * description. Values flow from the properties through displayValue() into the edit, and from the
 * edit's signal through commit() back to them.
 */
#include "widgets/propertydoubleedit.h"

#include "properties/values/propertydescriptiondouble.h"
#include "widgets/gdoubleedit.h"

#include <QLineEdit>

PropertyDoubleEdit::PropertyDoubleEdit(QWidget* parent, PropertyDescriptionDouble* description, GProject* project)
    : PropertyEditT<PropertyDouble, double>(description, project)
{
    mEdit = new GDoubleEdit(parent, description->isPercent());
    QObject::connect(mEdit.data(), &GDoubleEdit::valueChanged, this, &PropertyDoubleEdit::valueChanged);
    // The signal is already connected, but no property is bound yet, so a change reported while
    // the range is set writes nothing.
    mEdit->setRange(GSliderRange<double>(description->minimum(), description->maximum()));
    if (auto* line = mEdit->findChild<QLineEdit*>())
        line->setObjectName(QStringLiteral("PropertyDoubleEdit(%1)").arg(description->propertyName()));
    setToolTip();
    disableWidget();
}

PropertyDoubleEdit::~PropertyDoubleEdit()
{
    delete mEdit.data();
}

QWidget* PropertyDoubleEdit::widget()
{
    return mEdit.data();
}

void PropertyDoubleEdit::disableWidget()
{
    if (!mEdit)
        return;
    mEdit->clear();
    mEdit->setEnabled(false);
}

void PropertyDoubleEdit::setMultiState()
{
    if (!mEdit)
        return;
    mEdit->clear();
    mEdit->setEnabled(true);
}

void PropertyDoubleEdit::displayValue()
{
    if (!mEdit)
        return;
    mEdit->setValue(value());
    mEdit->setEnabled(true);
}

void PropertyDoubleEdit::valueChanged(double)
{
    // The signal's argument is ignored in favour of the edit's current value. Properties that
    // already hold it are left alone, so echoing a displayed value adds no undo step.
    if (mEdit)
        commit(mEdit->value());
}
