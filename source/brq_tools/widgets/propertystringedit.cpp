/*
 * Shows text properties in a line edit and commits what the user types. Only textEdited is
 * connected, which Qt emits for user input but not for setText() or clear(), so the display
 * functions can refill the field without writing anything back.
 */
#include "widgets/propertystringedit.h"

#include "properties/values/propertydescriptionstring.h"
#include "widgets/widgethelper.h"

PropertyStringEdit::PropertyStringEdit(QWidget* parent, PropertyDescriptionString* description, GProject* project)
    : PropertyEditT<PropertyString, QString>(description, project)
{
    mEdit = new QLineEdit(parent);
    WidgetHelper::ignoreShortcutEvents(mEdit);
    mEdit->setObjectName(QStringLiteral("PropertyStringEdit(%1)").arg(description->propertyName()));
    QObject::connect(mEdit.data(), &QLineEdit::textEdited, this, &PropertyStringEdit::textEdited);
    setToolTip();
    disableWidget();
}

PropertyStringEdit::~PropertyStringEdit()
{
    // Null, and so harmless, if the parent widget has already deleted the field.
    delete mEdit.data();
}

QWidget* PropertyStringEdit::widget()
{
    return mEdit.data();
}

void PropertyStringEdit::disableWidget()
{
    if (!mEdit)
        return;
    mEdit->clear();
    mEdit->setPlaceholderText(QString());
    mEdit->setEnabled(false);
}

void PropertyStringEdit::setMultiState()
{
    if (!mEdit)
        return;
    mEdit->clear();
    // The hint shows only while the field is empty, so the first typed character replaces it.
    mEdit->setPlaceholderText(mMultipleValuesText);
    mEdit->setEnabled(true);
}

void PropertyStringEdit::displayValue()
{
    if (!mEdit)
        return;
    // Setting the same text again would move the cursor of someone typing.
    const QString v = value();
    if (mEdit->text() != v)
        mEdit->setText(v);
    // Otherwise a common value that is empty would still show the hint for multiple values.
    mEdit->setPlaceholderText(QString());
    mEdit->setEnabled(true);
}

void PropertyStringEdit::textEdited(const QString& text)
{
    commit(text);
}
