#include "properties/collectpropertiesvisitor.h"

#include "properties/gproject.h"
#include "properties/propertybool.h"
#include "properties/propertybytearray.h"
#include "properties/propertycircle.h"
#include "properties/propertycolor.h"
#include "properties/propertydouble.h"
#include "properties/propertyenum.h"
#include "properties/propertyfilename.h"
#include "properties/propertyint.h"
#include "properties/propertyintlist.h"
#include "properties/propertypointf.h"
#include "properties/propertypolygon.h"
#include "properties/propertyrect.h"
#include "properties/propertyreference.h"
#include "properties/propertysizef.h"
#include "properties/propertystring.h"
#include "properties/propertystringlist.h"
#include "properties/propertyunsignedint.h"
#include "properties/propertyunsignedlonglong.h"
#include "properties/propertyvector3d.h"
#include "properties/propertylist.h"
#include "properties/propertypreset.h"
#include "properties/propertypresetcollection.h"
#include "properties/propertystruct.h"

CollectPropertiesVisitor::CollectPropertiesVisitor() = default;

CollectPropertiesVisitor::~CollectPropertiesVisitor() = default;

QList<Property*> CollectPropertiesVisitor::allProperties(Property* root)
{
    CollectPropertiesVisitor visitor;
    root->acceptVisitor(&visitor);
    return visitor.mProperties;
}

#define COLLECT_LEAF(Kind) \
    void CollectPropertiesVisitor::visit(Kind* property) { mProperties.append(property); }

COLLECT_LEAF(PropertyBool)
COLLECT_LEAF(PropertyString)
COLLECT_LEAF(PropertyInt)
COLLECT_LEAF(PropertyUnsignedInt)
COLLECT_LEAF(PropertyUnsignedLongLong)
COLLECT_LEAF(PropertyDouble)
COLLECT_LEAF(PropertyPointF)
COLLECT_LEAF(PropertySizeF)
COLLECT_LEAF(PropertyVector3D)
COLLECT_LEAF(PropertyColor)
COLLECT_LEAF(PropertyEnum)
COLLECT_LEAF(PropertyFilename)
COLLECT_LEAF(PropertyCircle)
COLLECT_LEAF(PropertyPolygon)
COLLECT_LEAF(PropertyRect)
COLLECT_LEAF(PropertyByteArray)
COLLECT_LEAF(PropertyReference)
COLLECT_LEAF(PropertyStringList)
COLLECT_LEAF(PropertyIntList)

#undef COLLECT_LEAF

void CollectPropertiesVisitor::visit(PropertyList* list)
{
    mProperties.append(list);
    visitList(list);
}

void CollectPropertiesVisitor::visit(PropertyStruct* structure)
{
    mProperties.append(structure);
    visitStruct(structure);
}

void CollectPropertiesVisitor::visit(PropertyPresetCollection* collection)
{
    mProperties.append(collection);
    visitList(collection);
}

void CollectPropertiesVisitor::visit(PropertyPreset* preset)
{
    mProperties.append(preset);
    visitStruct(preset);
}

void CollectPropertiesVisitor::visit(GProject* project)
{
    mProperties.append(project);
    visitStruct(project);
}
