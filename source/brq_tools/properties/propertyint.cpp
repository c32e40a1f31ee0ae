#include "properties/propertyint.h"

#include "properties/propertyvisitor.h"

PropertyInt::PropertyInt(GProject* project, int value) : PropertyT<int>(project, value) {}

PropertyInt::~PropertyInt() = default;

void PropertyInt::acceptVisitor(PropertyVisitor* visitor)
{
    visitor->visit(this);
}
