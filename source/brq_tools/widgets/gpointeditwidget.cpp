#include "widgets/gpointeditwidget.h"

#include "widgets/gspinbox.h"

#include <QHBoxLayout>
#include <QLabel>

GPointEditWidget::GPointEditWidget(QWidget* parent)
    : QWidget(parent)
    , mX(new GDoubleSpinBox(this))
    , mY(new GDoubleSpinBox(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* xLabel = new QLabel(QStringLiteral("x:"), this);
    auto* yLabel = new QLabel(QStringLiteral("y:"), this);
    xLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    yLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    layout->addWidget(xLabel);
    layout->addWidget(mX);
    layout->addWidget(yLabel);
    layout->addWidget(mY);
    connect(mX, &QDoubleSpinBox::valueChanged, this, &GPointEditWidget::coordinateChanged);
    connect(mY, &QDoubleSpinBox::valueChanged, this, &GPointEditWidget::coordinateChanged);
}

QPointF GPointEditWidget::pointF() const
{
    return QPointF(mX->value(), mY->value());
}

void GPointEditWidget::setPointF(const QPointF& point)
{
    mX->setValue(point.x());
    mY->setValue(point.y());
}

void GPointEditWidget::coordinateChanged()
{
    emit pointChanged(pointF());
}
