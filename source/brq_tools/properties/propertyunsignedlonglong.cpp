#include "properties/propertyunsignedlonglong.h"

#include "properties/propertyvisitor.h"

PropertyUnsignedLongLong::PropertyUnsignedLongLong(GProject* project, unsigned long long value) : PropertyT<unsigned long long>(project, value) {}

PropertyUnsignedLongLong::~PropertyUnsignedLongLong() = default;

void PropertyUnsignedLongLong::acceptVisitor(PropertyVisitor* visitor)
{
    visitor->visit(this);
}
