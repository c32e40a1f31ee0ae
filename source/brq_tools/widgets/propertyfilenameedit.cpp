/*
 * Edits a path property in a GSimpleFilePathEdit configured from the property's description. The
 * state methods put the common path or an empty one into the field, and a path reported by the
 * field goes through commit() to all bound properties that hold another.
 */
#include "widgets/propertyfilenameedit.h"

#include "properties/values/propertydescriptionfilename.h"
#include "widgets/widgethelper.h"

PropertyFilenameEdit::PropertyFilenameEdit(QWidget* parent, PropertyDescriptionFilename* description,
                                           GProject* project)
    : PropertyEditT<PropertyFilename, GFileName>(description, project)
{
    mEdit = new GSimpleFilePathEdit(parent);
    mEdit->setMode(description->isDirectory() ? GSimpleFilePathEdit::Directory : GSimpleFilePathEdit::SaveFile);
    // The key is built from the property name, so "texture" gives "last_texture", and editors for
    // properties of the same name share one entry.
    mEdit->setSettingsKey(QStringLiteral("last_") + description->propertyName());
    WidgetHelper::ignoreShortcutEvents(mEdit);
    mEdit->setDialogTitle(
        QCoreApplication::translate("PropertyFilenameEdit", "Select %1").arg(description->displayName()));
    mEdit->setObjectName(QStringLiteral("PropertyFilenameEdit(%1)").arg(description->propertyName()));
    QObject::connect(mEdit.data(), &GFilePathEdit::valueChanged, this, &PropertyFilenameEdit::valueChanged);
    setToolTip();
    disableWidget();
}

PropertyFilenameEdit::~PropertyFilenameEdit()
{
    delete mEdit.data();
}

QWidget* PropertyFilenameEdit::widget()
{
    return mEdit.data();
}

void PropertyFilenameEdit::disableWidget()
{
    if (!mEdit)
        return;
    mEdit->setValue(GFileName());
    mEdit->setEnabled(false);
}

void PropertyFilenameEdit::setMultiState()
{
    if (!mEdit)
        return;
    // Shows the same empty path as the disabled state; only the enabled field tells the user that
    // a path can be entered for all the properties.
    mEdit->setValue(GFileName());
    mEdit->setEnabled(true);
}

void PropertyFilenameEdit::displayValue()
{
    if (!mEdit)
        return;
    mEdit->setValue(value());
    mEdit->setEnabled(true);
}

void PropertyFilenameEdit::valueChanged(const GFileName& name)
{
    commit(name);
}
