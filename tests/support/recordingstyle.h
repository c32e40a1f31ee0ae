#pragma once

#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

// A base style for the proxy styles under test: notes the rectangle and
// painter shift with which the proxy hands an element on, and draws nothing.
class RecordingStyle : public QProxyStyle
{
public:
    RecordingStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }
    void drawPrimitive(PrimitiveElement, const QStyleOption* option, QPainter* painter,
                       const QWidget*) const override
    {
        record(option, painter);
    }
    void drawControl(ControlElement, const QStyleOption* option, QPainter* painter, const QWidget*) const override
    {
        record(option, painter);
    }
    void drawComplexControl(ComplexControl, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget*) const override
    {
        record(option, painter);
    }

    mutable QRect rect;
    mutable QPointF shift;

private:
    void record(const QStyleOption* option, QPainter* painter) const
    {
        rect = option->rect;
        shift = QPointF(painter->worldTransform().dx(), painter->worldTransform().dy());
    }
};
