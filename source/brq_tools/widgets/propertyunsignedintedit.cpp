#include "widgets/propertyunsignedintedit.h"

#include "properties/values/propertydescriptionunsignedint.h"
#include "widgets/gintedit.h"
#include "widgets/propertyintedit.h"

#include <QLineEdit>

#include <limits>

PropertyUnsignedIntEdit::PropertyUnsignedIntEdit(QWidget* parent, PropertyDescriptionUnsignedInt* description,
                                                 GProject* project)
    : PropertyEditT<PropertyUnsignedInt, unsigned int>(description, project)
{
    // No percent suffix and no powers of two, whatever the description says.
    mEdit = new GIntEdit(parent, false, false);
    QObject::connect(mEdit.data(), &GIntEdit::valueChanged, this, &PropertyUnsignedIntEdit::valueChanged);
    const qint64 intMax = std::numeric_limits<int>::max();
    const qint64 minimum = qMin<qint64>(description->minimum(), intMax);
    const qint64 maximum = qMin<qint64>(description->maximum(), intMax);
    mEdit->setRange(PropertyIntEdit::sliderRange(minimum, maximum, description->maximum(), description->isPercent(), false));
    if (auto* line = mEdit->findChild<QLineEdit*>())
        line->setObjectName(QStringLiteral("PropertyUnsignedIntEdit(%1)").arg(description->propertyName()));
    setToolTip();
    disableWidget();
}

PropertyUnsignedIntEdit::~PropertyUnsignedIntEdit()
{
    delete mEdit.data();
}

QWidget* PropertyUnsignedIntEdit::widget()
{
    return mEdit.data();
}

void PropertyUnsignedIntEdit::disableWidget()
{
    if (!mEdit)
        return;
    mEdit->clear();
    mEdit->setEnabled(false);
}

void PropertyUnsignedIntEdit::setMultiState()
{
    if (!mEdit)
        return;
    mEdit->clear();
    mEdit->setEnabled(true);
}

void PropertyUnsignedIntEdit::displayValue()
{
    if (!mEdit)
        return;
    mEdit->setValue(int(value()));
    mEdit->setEnabled(true);
}

void PropertyUnsignedIntEdit::valueChanged(int value)
{
    commit(static_cast<unsigned int>(value));
}
