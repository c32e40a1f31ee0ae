#include "properties/propertydouble.h"

#include "properties/propertyvisitor.h"

PropertyDouble::PropertyDouble(GProject* project, double value) : PropertyT<double>(project, value) {}

PropertyDouble::~PropertyDouble() = default;

void PropertyDouble::acceptVisitor(PropertyVisitor* visitor)
{
    visitor->visit(this);
}
