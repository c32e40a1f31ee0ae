#pragma once

#include "widgets/propertyedit.h"

#include "properties/values/propertypointf.h"

#include <QDoubleSpinBox>
#include <QPointer>

class PropertyDescriptionPointF;

// Edits point properties with one spin box per coordinate; each coordinate
// is shown and written on its own, so that in a multi-selection x can be
// common while y differs.
class PropertyPointFEdit : public PropertyEdit
{
    Q_OBJECT
public:
    PropertyPointFEdit(QWidget* parent, PropertyDescriptionPointF* description, GProject* project);
    ~PropertyPointFEdit() override;

    QWidget* widget() override;
    bool allValuesIdentical() const override { return false; }
    void disableWidget() override;
    void setMultiState() override {}
    void displayValue() override {}
    void updateWidget() override;

    QDoubleSpinBox* spinBox(int coordinate) const { return coordinate == 0 ? mX : mY; }

    // Writes one coordinate into every bound point that differs there, as one
    // undo step; a refused write leaves all of them as they were.
    template <class P, class T>
    void setValue(double value, int coordinate);

public slots:
    void xChanged(double value);
    void yChanged(double value);

private:
    bool valuesIdentical(int coordinate) const;
    void setMultiState(int coordinate);
    void displayValue(int coordinate);
    static double subValue(const QPointF& point, int coordinate);
    static void setSubValue(QPointF& point, int coordinate, double value);
    QDoubleSpinBox* createSpinBox(double minimum, double maximum, int decimals, const char* slot);
    void coordinateChanged(double value, int coordinate);

    QPointer<QWidget> mWidget;
    QPointer<QDoubleSpinBox> mX;
    QPointer<QDoubleSpinBox> mY;
    bool mSettingValue = false;
};

template <class P, class T>
void PropertyPointFEdit::setValue(double value, int coordinate)
{
    QString text = undoText();
    QList<P*> changed;
    for (Property* property : std::as_const(mProperties)) {
        auto* p = static_cast<P*>(property);
        if (!propertyEditValuesEqual(subValue(p->value(), coordinate), value))
            changed.append(p);
    }
    if (changed.size() > 1)
        text += QStringLiteral(" (%1x)").arg(changed.size());
    GUndoStack::MacroBlock block = mProject->undoStack()->createMacroBlock(text, true);
    // A change that writes nothing leaves no empty step behind.
    block.setRollbackIfEmpty();
    try {
        for (P* p : changed) {
            T point = p->value();
            setSubValue(point, coordinate, value);
            p->setValue(point, text);
        }
    } catch (...) {
        block.cancelMacro();
        throw;
    }
}
