/*
 * Declares a line edit bound to text properties, with one override for each state the field can
 * show: disabled, differing values, or a value.
 */
#pragma once

#include "widgets/propertyedit.h"

#include "properties/values/propertystring.h"

#include <QLineEdit>
#include <QPointer>

class PropertyDescriptionString;

// Edits text properties in a one-line field that writes on every keystroke.
class PropertyStringEdit : public PropertyEditT<PropertyString, QString>
{
public:
    PropertyStringEdit(QWidget* parent, PropertyDescriptionString* description, GProject* project);
    ~PropertyStringEdit() override;

    QWidget* widget() override;
    void disableWidget() override;
    void setMultiState() override;
    void displayValue() override;
    QLineEdit* lineEdit() const { return mEdit; }

    void textEdited(const QString& text);

private:
    // Becomes null when the parent widget deletes the field first.
    QPointer<QLineEdit> mEdit;
};
