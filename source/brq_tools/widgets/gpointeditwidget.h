#pragma once

#include <QPointF>
#include <QWidget>

class GDoubleSpinBox;

// Edits a point with two labelled number fields, x then y.
class GPointEditWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GPointEditWidget(QWidget* parent = nullptr);

    QPointF pointF() const;
    GDoubleSpinBox* xField() const { return mX; }
    GDoubleSpinBox* yField() const { return mY; }

signals:
    void pointChanged(const QPointF& point);

public slots:
    void setPointF(const QPointF& point);
    void coordinateChanged();

private:
    GDoubleSpinBox* mX;
    GDoubleSpinBox* mY;
};
