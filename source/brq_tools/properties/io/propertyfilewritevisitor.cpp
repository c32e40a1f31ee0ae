#include "properties/io/propertyfilewritevisitor.h"

#include "base/gparalleldeflate.h"
#include "properties/values/gproject.h"
#include "properties/values/propertybool.h"
#include "properties/values/propertybytearray.h"
#include "properties/values/propertycircle.h"
#include "properties/values/propertycolor.h"
#include "properties/values/propertydescriptionpreset.h"
#include "properties/values/propertydescriptionreference.h"
#include "properties/values/propertydouble.h"
#include "properties/values/propertyenum.h"
#include "properties/values/propertyfilename.h"
#include "properties/io/propertyfilesink.h"
#include "properties/values/propertyint.h"
#include "properties/values/propertyintlist.h"
#include "properties/values/propertylist.h"
#include "properties/values/propertypointf.h"
#include "properties/values/propertypolygon.h"
#include "properties/values/propertypreset.h"
#include "properties/values/propertypresetcollection.h"
#include "properties/values/propertyrect.h"
#include "properties/values/propertyreference.h"
#include "properties/io/propertyserializer.h"
#include "properties/values/propertysizef.h"
#include "properties/values/propertystring.h"
#include "properties/values/propertystringlist.h"
#include "properties/values/propertystruct.h"
#include "properties/values/propertyunsignedint.h"
#include "properties/values/propertyunsignedlonglong.h"
#include "properties/values/propertyvector3d.h"

#include <QUuid>

namespace {

const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");

} // namespace

PropertyFileWriteVisitor::PropertyFileWriteVisitor(const QString& basePath, PropertySerializer* serializer)
    : mBaseDir(basePath), mSerializer(serializer)
{
}

PropertyFileWriteVisitor::~PropertyFileWriteVisitor() = default;

void PropertyFileWriteVisitor::setBasePath(const QString& basePath)
{
    mBaseDir.setPath(basePath);
}

void PropertyFileWriteVisitor::writeTo(PropertyFileSink& sink, Property* root, const QString& elementName)
{
    mSink = &sink;
    mPending.clear();
    try {
        if (root && root->isSerialized()) {
            mSink->startElement(elementName);
            root->acceptVisitor(this);
            mSink->endElement();
        }
        flushPayloads();
    } catch (...) {
        mSink = nullptr;
        mPending.clear();
        throw;
    }
    mSink = nullptr;
}

void PropertyFileWriteVisitor::flushPayloads()
{
    const QList<PendingPayload> pending = std::exchange(mPending, {});
    if (pending.isEmpty())
        return;
    QList<QByteArray> bytes;
    bytes.reserve(pending.size());
    for (const PendingPayload& p : pending)
        bytes.append(p.bytes);
    // Each payload goes to the serializer as soon as it is compressed, so a
    // bundle can write it while the next one is compressed.
    GParallelDeflate::qCompressedAll(bytes, [&](qsizetype i, const QByteArray& compressed) {
        mSerializer->saveBinaryLargeObject(pending.at(i).id, compressed);
    });
}

void PropertyFileWriteVisitor::writeBracketed(const QString& name, Property* child)
{
    if (!child->isSerialized())
        return;
    mSink->startElement(name);
    child->acceptVisitor(this);
    mSink->endElement();
}

void PropertyFileWriteVisitor::visit(PropertyBool* property)
{
    mSink->characters(property->value() ? QStringLiteral("true") : QStringLiteral("false"));
}

void PropertyFileWriteVisitor::visit(PropertyString* property)
{
    mSink->characters(property->value());
}

void PropertyFileWriteVisitor::visit(PropertyInt* property)
{
    mSink->characters(QString::number(property->value()));
}

void PropertyFileWriteVisitor::visit(PropertyUnsignedInt* property)
{
    mSink->characters(QString::number(property->value()));
}

void PropertyFileWriteVisitor::visit(PropertyUnsignedLongLong* property)
{
    mSink->characters(QString::number(property->value()));
}

void PropertyFileWriteVisitor::visit(PropertyDouble* property)
{
    // QString::number is locale-independent.
    mSink->characters(QString::number(property->value(), 'g', 6));
}

void PropertyFileWriteVisitor::visit(PropertyPointF* property)
{
    const QPointF p = property->value();
    mSink->attributeDouble(kX, p.x());
    mSink->attributeDouble(kY, p.y());
}

void PropertyFileWriteVisitor::visit(PropertySizeF* property)
{
    const QSizeF s = property->value();
    mSink->attributeDouble(QStringLiteral("w"), s.width());
    mSink->attributeDouble(QStringLiteral("h"), s.height());
}

void PropertyFileWriteVisitor::visit(PropertyVector3D* property)
{
    const QVector3D v = property->value();
    mSink->attributeFloat(kX, v.x());
    mSink->attributeFloat(kY, v.y());
    mSink->attributeFloat(QStringLiteral("z"), v.z());
}

void PropertyFileWriteVisitor::visit(PropertyColor* property)
{
    mSink->characters(property->value().name());
}

void PropertyFileWriteVisitor::visit(PropertyEnum* property)
{
    mSink->characters(property->value().elementName());
}

void PropertyFileWriteVisitor::visit(PropertyFilename* property)
{
    const QString path = property->value();
    if (path.isEmpty()) {
        mSink->characters(QString());
        return;
    }
    // The base folder itself is written as "./": an empty text means no file.
    const QString relative = mBaseDir.relativeFilePath(path);
    const bool isBase = relative.isEmpty() || relative == QLatin1String(".");
    mSink->characters(isBase ? QStringLiteral("./") : relative);
}

void PropertyFileWriteVisitor::visit(PropertyCircle* property)
{
    const GCircle c = property->value();
    mSink->attributeDouble(kX, c.centre().x());
    mSink->attributeDouble(kY, c.centre().y());
    mSink->attributeDouble(QStringLiteral("radius"), c.radius());
}

void PropertyFileWriteVisitor::visit(PropertyPolygon* property)
{
    const GPolygonF polygon = property->value();
    for (const QPointF& p : polygon) {
        mSink->startElement(QStringLiteral("point"));
        mSink->attributeDouble(kX, p.x());
        mSink->attributeDouble(kY, p.y());
        mSink->endElement();
    }
}

void PropertyFileWriteVisitor::visit(PropertyRect* property)
{
    const QRectF r = property->value();
    mSink->attributeDouble(kX, r.x());
    mSink->attributeDouble(kY, r.y());
    mSink->attributeDouble(QStringLiteral("width"), r.width());
    mSink->attributeDouble(QStringLiteral("height"), r.height());
}

void PropertyFileWriteVisitor::visit(PropertyByteArray* property)
{
    QString id = property->uniqueId();
    if (id.isEmpty())
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    mPending.append({id, property->value()});
    mSink->attributeString(QStringLiteral("datafile"), id);
}

void PropertyFileWriteVisitor::visit(PropertyReference* property)
{
    const QSharedPointer<PropertyPreset> preset = property->value();
    mSink->attributeString(QStringLiteral("type"), property->description()->targetType()->typeName());
    if (preset->isSharedGroup())
        mSink->attributeString(QStringLiteral("name"), preset->name()->value());
    else
        visitStruct(preset->data());
}

void PropertyFileWriteVisitor::visit(PropertyStringList* property)
{
    const QList<QString> strings = property->value();
    for (const QString& s : strings)
        mSink->textElement(QStringLiteral("string"), s);
}

void PropertyFileWriteVisitor::visit(PropertyIntList* property)
{
    const QList<int> ints = property->value();
    for (int i : ints)
        mSink->textElement(QStringLiteral("int"), QString::number(i));
}

void PropertyFileWriteVisitor::visit(PropertyList* list)
{
    visitList(list);
}

void PropertyFileWriteVisitor::visit(PropertyStruct* structure)
{
    visitStruct(structure);
}

void PropertyFileWriteVisitor::visit(PropertyPresetCollection* collection)
{
    visit(static_cast<PropertyList*>(collection));
}

void PropertyFileWriteVisitor::visit(PropertyPreset* preset)
{
    visit(static_cast<PropertyStruct*>(preset));
}

void PropertyFileWriteVisitor::visit(GProject* project)
{
    visit(static_cast<PropertyStruct*>(project));
}

void PropertyFileWriteVisitor::visitStruct(PropertyStruct* structure)
{
    structure->forEachNamedChild([this](const QString& name, Property* child) { writeBracketed(name, child); });
}

void PropertyFileWriteVisitor::visitList(PropertyList* list)
{
    for (int i = 0; i < list->count(); ++i) {
        Property* item = list->at(i);
        if (!item->isSerialized())
            continue;
        mSink->startElement(list->itemTagName(item));
        item->acceptVisitor(this);
        mSink->endElement();
    }
}
