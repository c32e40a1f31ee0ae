/*
 * Edits integer properties through a GIntEdit. The main decision is made once, at construction:
 * sliderRange() picks the slider layout from the description's limits and flags. After that,
 * values pass between the properties and the edit through displayValue() and valueChanged().
 */
#include "widgets/propertyintedit.h"

#include "properties/values/propertydescriptionint.h"
#include "widgets/gintedit.h"

#include <QLineEdit>

#include <limits>

GSliderRange<int> PropertyIntEdit::sliderRange(qint64 minimum, qint64 maximum, qint64 uncappedMaximum, bool percent,
                                               bool potOnly)
{
    const int m = int(minimum);
    const int M = int(maximum);
    // The cases are tried in order, so the power-of-two flag wins even when percent is set as
    // well.
    if (potOnly)
        return GSliderRangePOT(m, M);
    // Needs room on both sides of 100: 0 to 400 becomes 0, 100, 400, whereas 90 to 150 fails the
    // test and ends up linear below.
    if (percent && minimum < 80 && uncappedMaximum > 120)
        return GSliderRange<int>(m, 100, M);
    // 0 to 255 is still linear; 0 to 256 is not. In int, the span of the full int range,
    // 4294967295, would overflow.
    if (maximum - minimum < 256)
        return GSliderRange<int>(m, M);
    return GSliderRange<int>(m, M, 1, 2, 40, 20, 100);
}

namespace {

void nameLineEdit(QWidget* edit, const QString& name)
{
    if (auto* line = edit->findChild<QLineEdit*>())
        line->setObjectName(name);
}

} // namespace

PropertyIntEdit::PropertyIntEdit(QWidget* parent, PropertyDescriptionInt* description, GProject* project)
    : PropertyEditT<PropertyInt, int>(description, project)
{
    mEdit = new GIntEdit(parent, description->isPercent(), description->potOnly());
    QObject::connect(mEdit.data(), &GIntEdit::valueChanged, this, &PropertyIntEdit::valueChanged);
    mEdit->setRange(sliderRange(description->minimum(), description->maximum(), description->maximum(),
                                           description->isPercent(), description->potOnly()));
    nameLineEdit(mEdit, QStringLiteral("PropertyIntEdit(%1)").arg(description->propertyName()));
    setToolTip();
    disableWidget();
}

PropertyIntEdit::~PropertyIntEdit()
{
    delete mEdit.data();
}

QWidget* PropertyIntEdit::widget()
{
    return mEdit.data();
}

void PropertyIntEdit::disableWidget()
{
    if (!mEdit)
        return;
    mEdit->clear();
    mEdit->setEnabled(false);
}

void PropertyIntEdit::setMultiState()
{
    if (!mEdit)
        return;
    mEdit->clear();
    mEdit->setEnabled(true);
}

void PropertyIntEdit::displayValue()
{
    if (!mEdit)
        return;
    mEdit->setValue(value());
    mEdit->setEnabled(true);
}

void PropertyIntEdit::valueChanged(int)
{
    if (mEdit)
        commit(mEdit->value());
}
