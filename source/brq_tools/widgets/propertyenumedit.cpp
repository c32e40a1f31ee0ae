/*
 * Offers the elements of an enumeration in a combo box. Items, mElements and mNames are filled in
 * the same order, so one index serves all three: displayValue() looks up the index by element
 * name, and valueChanged() turns an index back into the element to commit.
 */
#include "widgets/propertyenumedit.h"

#include "properties/values/propertydescriptionenum.h"
#include "widgets/widgethelper.h"

#include <QIcon>

PropertyEnumEdit::PropertyEnumEdit(QWidget* parent, PropertyDescriptionEnum* description, GProject* project)
    : PropertyEditT<PropertyEnum, PropertyEnumElement>(description, project), mElements(description->elements())
{
    mComboBox = new QComboBox(parent);
    WidgetHelper::ignoreWheelEvents(mComboBox);
    for (const PropertyEnumElement& element : std::as_const(mElements)) {
        mNames.append(element.elementName());
        mComboBox->insertItem(mComboBox->count(), QIcon(), element.displayName());
    }
    mComboBox->setObjectName(QStringLiteral("PropertyEnumEdit(%1)").arg(description->propertyName()));
    // Connected after filling, because inserting the first item into an empty combo box already
    // changes the current index. Unlike a click signal, this one also fires for setCurrentIndex()
    // calls made by the state methods.
    QObject::connect(mComboBox.data(), &QComboBox::currentIndexChanged, this, &PropertyEnumEdit::valueChanged);
    setToolTip();
    disableWidget();
}

PropertyEnumEdit::~PropertyEnumEdit()
{
    delete mComboBox.data();
}

QWidget* PropertyEnumEdit::widget()
{
    return mComboBox.data();
}

void PropertyEnumEdit::disableWidget()
{
    if (!mComboBox)
        return;
    mComboBox->setCurrentIndex(-1);
    mComboBox->setEnabled(false);
}

void PropertyEnumEdit::setMultiState()
{
    if (!mComboBox)
        return;
    mComboBox->setEnabled(true);
    mComboBox->setCurrentIndex(-1);
}

void PropertyEnumEdit::displayValue()
{
    if (!mComboBox)
        return;
    mComboBox->setEnabled(true);
    // With names a, b, c and the value b, this gives 1. A name that is not in the list gives -1,
    // which leaves the box without a selection.
    const int index = int(mNames.indexOf(value().elementName()));
    if (index != mComboBox->currentIndex())
        mComboBox->setCurrentIndex(index);
}

void PropertyEnumEdit::valueChanged(int index)
{
    // -1 comes from the editor's own clearing; an index past the elements
    // cannot be written.
    if (index < 0 || index >= mElements.size())
        return;
    commit(mElements.at(index));
}
