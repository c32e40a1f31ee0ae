#include "widgets/gscalewidget.h"

#include "widgets/gimagebutton.h"
#include "widgets/gsvgicon.h"
#include "widgets/gwidgetstyles.h"
#include "widgets/icons.h"

#include <QCursor>
#include <QDoubleValidator>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>

#include <cmath>

GScaleWidget::GScaleWidget(QWidget* parent)
    : QWidget(parent)
    , mEdit(new QLineEdit(this))
    , mValidator(new QDoubleValidator(mEdit))
    , mPresetButton(new GImageButton(GSvgIcon(Icons::SmallList), this))
    , mPresetMenu(new QMenu(mPresetButton))
{
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    mEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mValidator->setNotation(QDoubleValidator::StandardNotation);
    mValidator->setDecimals(6);
    mValidator->setLocale(QLocale::c());
    mEdit->setValidator(mValidator);
    setFocusProxy(mEdit);

    layout->addWidget(mEdit);
    layout->addWidget(mPresetButton);

    connect(mEdit, &QLineEdit::textChanged, this, &GScaleWidget::textChanged);
    mEdit->installEventFilter(this);
    mEdit->setText(format(1.0));
    connect(mPresetButton, &QToolButton::pressed, this, [this] { mPresetMenu->popup(QCursor::pos()); });
}

QString GScaleWidget::format(double value) const
{
    return mLocale.toString(value, 'g', 6);
}

void GScaleWidget::setRange(double min, double max)
{
    mValidator->setRange(min, max, mValidator->decimals());
    updateBackgroundColor();
}

void GScaleWidget::addPreset(const QString& text, double value)
{
    QAction* action = mPresetMenu->addAction(text);
    connect(action, &QAction::triggered, this, [this, value] { setValue(value); });
}

void GScaleWidget::setValue(double value)
{
    if (getDouble() == value)
        return;
    mEdit->setText(format(value));
}

void GScaleWidget::setDouble(double value)
{
    mEdit->setText(format(value));
}

double GScaleWidget::getDouble() const
{
    bool ok = false;
    const double value = mLocale.toDouble(mEdit->text(), &ok);
    return ok ? value : std::nan("");
}

void GScaleWidget::connectToProperty(QObject* object, const char* property, Direction direction)
{
    GPropertyWidget::connectToProperty<double>(object, property, this, "setValue(double)", direction);
}

void GScaleWidget::textChanged()
{
    const double x = getDouble();
    // An infinite factor ("inf" reads as a number) would make every size
    // infinite; it is treated like text that is no number.
    if (std::isfinite(x) && x != 0.0) {
        writeProperty(QVariant(x));
        emit valueChanged(x);
    }
    updateBackgroundColor();
}

void GScaleWidget::updateBackgroundColor()
{
    const double x = getDouble();
    if (std::isfinite(x) && x >= mValidator->bottom() && x <= mValidator->top())
        GWidgetStyles::clear(mEdit);
    else
        GWidgetStyles::set(mEdit, &GWidgetStyles::LineEdit_ErrorStyle);
}

bool GScaleWidget::eventFilter(QObject* object, QEvent* event)
{
    if (object == mEdit && event->type() == QEvent::FocusOut) {
        if (QObject* bound = boundObject())
            setValue(bound->property(boundProperty()).toDouble());
        updateBackgroundColor();
    }
    return QWidget::eventFilter(object, event);
}
