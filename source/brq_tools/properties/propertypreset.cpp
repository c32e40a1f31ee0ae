#include "properties/propertypreset.h"

#include "properties/propertydescriptionpreset.h"
#include "properties/propertyvisitor.h"

PropertyPreset::PropertyPreset(GProject* project, const PropertyDescriptionPreset* type)
    : PropertyStructDynamic(project, {}), mType(type)
{
    addProperty(QStringLiteral("name"), new PropertyString(project, QString()));
    auto* data = new PropertyStructDynamic(project, type ? type->orderedProperties() : QList<PropertyDescription*>());
    try {
        addProperty(QStringLiteral("data"), data);
    } catch (...) {
        delete data;
        throw;
    }
}

PropertyPreset::~PropertyPreset() = default;

void PropertyPreset::acceptVisitor(PropertyVisitor* visitor)
{
    visitor->visit(this);
}
