#include "properties/propertyunsignedint.h"

#include "properties/propertyvisitor.h"

PropertyUnsignedInt::PropertyUnsignedInt(GProject* project, unsigned int value) : PropertyT<unsigned int>(project, value) {}

PropertyUnsignedInt::~PropertyUnsignedInt() = default;

void PropertyUnsignedInt::acceptVisitor(PropertyVisitor* visitor)
{
    visitor->visit(this);
}
