#pragma once

#include "widgets/propertyedit.h"

#include "properties/values/propertycolor.h"

#include <QColorDialog>
#include <QPointer>
#include <QPushButton>

class PropertyDescriptionColor;

// Edits colour properties through a button painted in the colour. Its colour
// dialog writes every change at once and takes them back on Cancel.
class PropertyColorEdit : public PropertyEditT<PropertyColor, QColor>
{
public:
    PropertyColorEdit(QWidget* parent, PropertyDescriptionColor* description, GProject* project);
    ~PropertyColorEdit() override;

    QWidget* widget() override;
    void disableWidget() override;
    void setMultiState() override;
    void displayValue() override;
    QPushButton* button() const { return mButton; }
    QColorDialog* dialog() const { return mDialog; }

    void buttonClicked(bool checked);
    void currentColorChanged(const QColor& colour);
    void setButtonColor(const QColor& colour);

    // The button's text colour on a background: "#000000" on light colours,
    // "#ffffff" on dark ones.
    static QString textColorFor(const QColor& background);
    // The style sheet template of the buttons; %1 text, %2 background colour.
    static const QString& colorButtonStyle();

private:
    QPointer<QPushButton> mButton;
    QPointer<QColorDialog> mDialog;
};
