#include "properties/propertyreference.h"

#include "framework/error.h"
#include "properties/propertydescriptionpreset.h"
#include "properties/propertydescriptionreference.h"
#include "properties/propertypreset.h"
#include "properties/propertyvisitor.h"

#include <QCoreApplication>

PropertyReference::PropertyReference(GProject* project, const PropertyDescriptionReference* description)
    : PropertyT<QSharedPointer<PropertyPreset>>(
          project, QSharedPointer<PropertyPreset>(new PropertyPreset(project, description->targetType()))),
      mDescription(description)
{
}

PropertyReference::~PropertyReference() = default;

void PropertyReference::acceptVisitor(PropertyVisitor* visitor)
{
    visitor->visit(this);
}

bool PropertyReference::mayOmitWhenDefault() const
{
    return false;
}

void PropertyReference::setValue(const QSharedPointer<PropertyPreset>& preset, const QString& undoText)
{
    if (!preset) {
        throw Error(QCoreApplication::translate("PropertyReference", "reference property may not be set to NULL"),
                    QString(), -1);
    }
    const PropertyDescriptionPreset* target = mDescription->targetType();
    if (preset->description() != target) {
        const QString given = preset->description() ? preset->description()->typeName() : QString();
        const QString wanted = target ? target->typeName() : QString();
        throw ErrorTypeConflict(
            QCoreApplication::translate("PropertyReference", "cannot assign type '%1' to reference property of type '%2'")
                .arg(given, wanted));
    }
    PropertyT<QSharedPointer<PropertyPreset>>::setValue(preset, undoText);
}
