#include "properties/propertystructfactory.h"

#include "framework/error.h"
#include "properties/propertybool.h"
#include "properties/propertycolor.h"
#include "properties/propertydescriptionbool.h"
#include "properties/propertydescriptioncolor.h"
#include "properties/propertydescriptiondouble.h"
#include "properties/propertydescriptionenum.h"
#include "properties/propertydescriptionfilename.h"
#include "properties/propertydescriptionint.h"
#include "properties/propertydescriptionpointf.h"
#include "properties/propertydescriptionpreset.h"
#include "properties/propertydescriptionreference.h"
#include "properties/propertydescriptionsizef.h"
#include "properties/propertydescriptionstring.h"
#include "properties/propertydescriptionunsignedint.h"
#include "properties/propertydescriptionunsignedlonglong.h"
#include "properties/propertydescriptionvector3d.h"
#include "properties/propertydouble.h"
#include "properties/propertyenum.h"
#include "properties/propertyfilename.h"
#include "properties/propertyint.h"
#include "properties/propertypointf.h"
#include "properties/propertyreference.h"
#include "properties/propertysizef.h"
#include "properties/propertystring.h"
#include "properties/propertystructdynamic.h"
#include "properties/propertyunsignedint.h"
#include "properties/propertyunsignedlonglong.h"
#include "properties/propertyvector3d.h"

PropertyStructFactory::PropertyStructFactory(GProject* project, PropertyStructDynamic* target)
    : mTarget(target), mProject(project)
{
}

PropertyStructFactory::~PropertyStructFactory() = default;

Property* PropertyStructFactory::addToContainer(const QString& name, Property* property)
{
    try {
        return mTarget->addProperty<Property>(name, property);
    } catch (...) {
        delete property;
        throw;
    }
}

void PropertyStructFactory::visit(const PropertyDescriptionInt* d)
{
    addToContainer(d->propertyName(), new PropertyInt(mProject, d->defaultValue()));
}

void PropertyStructFactory::visit(const PropertyDescriptionUnsignedInt* d)
{
    addToContainer(d->propertyName(), new PropertyUnsignedInt(mProject, d->defaultValue()));
}

void PropertyStructFactory::visit(const PropertyDescriptionUnsignedLongLong* d)
{
    addToContainer(d->propertyName(), new PropertyUnsignedLongLong(mProject, d->defaultValue()));
}

void PropertyStructFactory::visit(const PropertyDescriptionDouble* d)
{
    addToContainer(d->propertyName(), new PropertyDouble(mProject, d->defaultValue()));
}

void PropertyStructFactory::visit(const PropertyDescriptionString* d)
{
    addToContainer(d->propertyName(), new PropertyString(mProject, d->defaultValue()));
}

void PropertyStructFactory::visit(const PropertyDescriptionBool* d)
{
    addToContainer(d->propertyName(), new PropertyBool(mProject, d->defaultValue()));
}

void PropertyStructFactory::visit(const PropertyDescriptionEnum* d)
{
    addToContainer(d->propertyName(), new PropertyEnum(mProject, d));
}

void PropertyStructFactory::visit(const PropertyDescriptionReference* d)
{
    addToContainer(d->propertyName(), new PropertyReference(mProject, d));
}

void PropertyStructFactory::visit(const PropertyDescriptionFilename* d)
{
    addToContainer(d->propertyName(), new PropertyFilename(mProject, d->defaultValue()));
}

void PropertyStructFactory::visit(const PropertyDescriptionPreset*)
{
    throw Error(QStringLiteral("PropertyStruct may not contain a preset property"), QString(), -1);
}

void PropertyStructFactory::visit(const PropertyDescriptionPointF* d)
{
    addToContainer(d->propertyName(), new PropertyPointF(mProject, d->defaultValue()));
}

void PropertyStructFactory::visit(const PropertyDescriptionSizeF* d)
{
    addToContainer(d->propertyName(), new PropertySizeF(mProject, d->defaultValue()));
}

void PropertyStructFactory::visit(const PropertyDescriptionVector3D* d)
{
    addToContainer(d->propertyName(), new PropertyVector3D(mProject, d->defaultValue()));
}

void PropertyStructFactory::visit(const PropertyDescriptionColor* d)
{
    addToContainer(d->propertyName(), new PropertyColor(mProject, d->defaultValue()));
}
