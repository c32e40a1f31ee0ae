/*
 * Edits a point through two spin boxes, one per coordinate, in a common container widget. Unlike
 * the editors with a single value, it compares, displays and writes x and y separately: for the
 * points (1, 5) and (1, 7) the x box shows 1 while the y box stays empty. Coordinate 0 means x and
 * 1 means y throughout. A user's change runs from xChanged() or yChanged() to coordinateChanged(),
 * which writes just that coordinate.
 */
#include "widgets/propertypointfedit.h"

#include "base/gdebug.h"
#include "properties/values/propertydescriptionpointf.h"
#include "widgets/widgethelper.h"

#include <QLabel>

PropertyPointFEdit::PropertyPointFEdit(QWidget* parent, PropertyDescriptionPointF* description, GProject* project)
    : PropertyEdit(description, project)
{
    const QPointF minimum = description->minimum();
    const QPointF maximum = description->maximum();
    // The slots are passed as strings and looked up at run time, so renaming xChanged or yChanged
    // without these lines still compiles but breaks the connection.
    mX = createSpinBox(minimum.x(), maximum.x(), description->decimals(), SLOT(xChanged(double)));
    mY = createSpinBox(minimum.y(), maximum.y(), description->decimals(), SLOT(yChanged(double)));
    QWidget* xRow = WidgetHelper::createHBoxLayout(parent, new QLabel(QStringLiteral("x:")), mX, nullptr, 0, 0);
    QWidget* yRow = WidgetHelper::createHBoxLayout(parent, new QLabel(QStringLiteral("y:")), mY, nullptr, 0, 0);
    mWidget = WidgetHelper::createHBoxLayout(parent, xRow, yRow, nullptr, 10, 0);
    for (QDoubleSpinBox* box : {mX.data(), mY.data()})
        box->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    mWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setToolTip();
    disableWidget();
}

PropertyPointFEdit::~PropertyPointFEdit()
{
    delete mWidget.data();
}

QDoubleSpinBox* PropertyPointFEdit::createSpinBox(double minimum, double maximum, int decimals, const char* slot)
{
    auto* box = new QDoubleSpinBox;
    WidgetHelper::ignoreShortcutEvents(box);
    WidgetHelper::ignoreWheelEvents(box);
    connect(box, SIGNAL(valueChanged(double)), this, slot);
    // Decimals first: the range is rounded to them.
    box->setDecimals(decimals);
    // A range that excludes the initial 0 moves the value and emits valueChanged;
    // coordinateChanged() ignores it because nothing is bound during construction.
    box->setRange(minimum, maximum);
    if (decimals >= 4)
        box->setSingleStep(0.1);
    return box;
}

QWidget* PropertyPointFEdit::widget()
{
    return mWidget.data();
}

double PropertyPointFEdit::subValue(const QPointF& point, int coordinate)
{
    return coordinate == 0 ? point.x() : point.y();
}

void PropertyPointFEdit::setSubValue(QPointF& point, int coordinate, double value)
{
    if (coordinate == 0)
        point.setX(value);
    else
        point.setY(value);
}

// Replaces the base version, which chooses one state for the whole widget, with a choice per
// coordinate.
void PropertyPointFEdit::updateWidget()
{
    if (mProperties.isEmpty()) {
        disableWidget();
    } else {
        for (int c = 0; c < 2; ++c) {
            if (valuesIdentical(c))
                displayValue(c);
            else
                setMultiState(c);
        }
    }
    // Without this, observedObjectChanged() would take a refresh to be still queued and ignore all
    // later changes.
    clearUpdatePending();
}

bool PropertyPointFEdit::valuesIdentical(int coordinate) const
{
    if (mProperties.size() < 2)
        return true;
    // The casts here are unchecked, so every bound property must be a PropertyPointF.
    const double first = subValue(static_cast<PropertyPointF*>(mProperties.first())->value(), coordinate);
    for (int i = 1; i < mProperties.size(); ++i) {
        const double v = subValue(static_cast<PropertyPointF*>(mProperties.at(i))->value(), coordinate);
        if (!propertyEditValuesEqual(v, first))
            return false;
    }
    return true;
}

void PropertyPointFEdit::displayValue(int coordinate)
{
    QDoubleSpinBox* box = spinBox(coordinate);
    if (!box)
        return;
    const double v = subValue(static_cast<PropertyPointF*>(mProperties.first())->value(), coordinate);
    // clear() empties the text but keeps the number. A box that was cleared at 3 and must show 3
    // again has an equal value, so the text has to be tested too.
    if (!(box->value() == v && !box->text().isEmpty())) {
        // setValue() emits valueChanged as well. Without the flag, the box's rounded number would
        // be written back: with two decimals, a stored 0.123 would become 0.12 merely by being
        // shown.
        mSettingValue = true;
        box->setValue(v);
        mSettingValue = false;
    }
    box->setEnabled(true);
}

void PropertyPointFEdit::setMultiState(int coordinate)
{
    QDoubleSpinBox* box = spinBox(coordinate);
    if (!box)
        return;
    box->clear();
    box->setEnabled(true);
}

void PropertyPointFEdit::disableWidget()
{
    for (int c = 0; c < 2; ++c) {
        if (QDoubleSpinBox* box = spinBox(c)) {
            box->clear();
            box->setEnabled(false);
        }
    }
}

void PropertyPointFEdit::xChanged(double value)
{
    coordinateChanged(value, 0);
}

void PropertyPointFEdit::yChanged(double value)
{
    coordinateChanged(value, 1);
}

void PropertyPointFEdit::coordinateChanged(double value, int coordinate)
{
    if (mSettingValue || mProperties.isEmpty())
        return;
    try {
        setValue<PropertyPointF, QPointF>(value, coordinate);
    } catch (const Error& e) {
        // Logs the refusal and refreshes both boxes, so the rejected number gives way to what the
        // properties hold.
        commitFailed(e);
    }
}
