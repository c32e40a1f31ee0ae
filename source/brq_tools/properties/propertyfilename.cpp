#include "properties/propertyfilename.h"

#include "properties/propertyvisitor.h"

PropertyFilename::PropertyFilename(GProject* project, const QString& path) : PropertyT<GFileName>(project, GFileName(path))
{
}

PropertyFilename::~PropertyFilename() = default;

void PropertyFilename::acceptVisitor(PropertyVisitor* visitor)
{
    visitor->visit(this);
}
