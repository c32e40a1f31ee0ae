#include "properties/propertyvisitor.h"

#include "properties/gproject.h"
#include "properties/propertylist.h"
#include "properties/propertypreset.h"
#include "properties/propertypresetcollection.h"
#include "properties/propertystruct.h"

PropertyVisitor::~PropertyVisitor() = default;

void PropertyVisitor::visit(PropertyList* list)
{
    visitList(list);
}

void PropertyVisitor::visit(PropertyStruct* structure)
{
    visitStruct(structure);
}

void PropertyVisitor::visit(PropertyPresetCollection* collection)
{
    visitList(collection);
}

void PropertyVisitor::visit(PropertyPreset* preset)
{
    visitStruct(preset);
}

void PropertyVisitor::visit(GProject* project)
{
    visitStruct(project);
}

void PropertyVisitor::visitStruct(PropertyStruct* structure)
{
    structure->forEachNamedChild([this](const QString&, Property* child) { child->acceptVisitor(this); });
}

void PropertyVisitor::visitList(PropertyList* list)
{
    for (int i = 0; i < list->count(); ++i)
        list->at(i)->acceptVisitor(this);
}
