#pragma once

#include "widgets/propertyedit.h"

#include "properties/values/propertyint.h"

#include <QPointer>

class PropertyDescriptionInt;
#include "widgets/gintedit.h"

// Edits integer properties with a slider and a text field; the slider's range follows the description's limits and flags.
class PropertyIntEdit : public PropertyEditT<PropertyInt, int>
{
public:
    PropertyIntEdit(QWidget* parent, PropertyDescriptionInt* description, GProject* project);
    ~PropertyIntEdit() override;

    QWidget* widget() override;
    void disableWidget() override;
    void setMultiState() override;
    void displayValue() override;
    GIntEdit* edit() const { return mEdit; }

    void valueChanged(int value);

    // The slider layout for an integer range: powers of two, a percentage
    // with 100 % in the middle, linear when short, else fine steps at the
    // low end. Spans are measured in 64 bits so that the full int range fits;
    // the percent test looks at the maximum before any capping.
    static GSliderRange<int> sliderRange(qint64 minimum, qint64 maximum, qint64 uncappedMaximum, bool percent,
                                         bool potOnly);

private:
    QPointer<GIntEdit> mEdit;
};
