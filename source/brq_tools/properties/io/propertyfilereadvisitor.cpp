#include "properties/io/propertyfilereadvisitor.h"

#include "base/error.h"
#include "base/gparalleldeflate.h"
#include "properties/values/gproject.h"
#include "properties/values/propertybool.h"
#include "properties/values/propertybytearray.h"
#include "properties/values/propertycircle.h"
#include "properties/values/propertycolor.h"
#include "properties/values/propertydouble.h"
#include "properties/values/propertyenum.h"
#include "properties/io/propertyfactory.h"
#include "properties/values/propertyfilename.h"
#include "properties/io/propertyfilesource.h"
#include "properties/values/propertyint.h"
#include "properties/values/propertyintlist.h"
#include "properties/values/propertylist.h"
#include "properties/values/propertypointf.h"
#include "properties/values/propertypolygon.h"
#include "properties/values/propertypreset.h"
#include "properties/values/propertypresetcollection.h"
#include "properties/values/propertyrect.h"
#include "properties/values/propertyreference.h"
#include "properties/values/propertysizef.h"
#include "properties/values/propertystring.h"
#include "properties/values/propertystringlist.h"
#include "properties/values/propertystruct.h"
#include "properties/values/propertyunsignedint.h"
#include "properties/values/propertyunsignedlonglong.h"
#include "properties/values/propertyvector3d.h"

#include <QCoreApplication>
#include <QSet>
#include <QtEndian>

#include <libdeflate.h>

#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("PropertyFileReadVisitor", text);
}

// zlib cannot pack better than about 1032 to 1; a header that promises more
// than that from the bytes present is not a payload of ours.
constexpr qint64 kMaxDeflateRatio = 1040;

} // namespace

PropertyFileReadVisitor::PropertyFileReadVisitor(GProject* project, const PropertyFactory* factory)
    : mProject(project), mFactory(factory)
{
}

PropertyFileReadVisitor::~PropertyFileReadVisitor() = default;

void PropertyFileReadVisitor::readFrom(PropertyFileSource& source, Property* root, const QString& baseDir)
{
    mSource = &source;
    mBaseDir.setPath(baseDir);
    mPending.clear();
    try {
        root->acceptVisitor(this);
        unpackPayloads();
    } catch (...) {
        mSource = nullptr;
        mPending.clear();
        throw;
    }
    mSource = nullptr;
}

void PropertyFileReadVisitor::unpackPayloads()
{
    const QList<PendingPayload> pending = std::exchange(mPending, {});
    enum Outcome : char { Unpacked, Damaged, OutOfMemory };
    std::vector<Outcome> outcomes(size_t(pending.size()), Damaged);
    QList<QByteArray> values(pending.size());
    GParallelDeflate::forEachJob(int(pending.size()), [&](int i) {
        try {
            outcomes[size_t(i)] = uncompressPayload(pending.at(i).compressed, &values[i]) ? Unpacked : Damaged;
        } catch (const std::bad_alloc&) {
            outcomes[size_t(i)] = OutOfMemory;
        }
    });
    // The first failure in the document's order stops the load, before any
    // value is set.
    for (qsizetype i = 0; i < pending.size(); ++i) {
        if (outcomes[size_t(i)] == OutOfMemory)
            throw Error(tr("Not enough memory to read data file '%1'").arg(pending.at(i).id));
        // A payload that does not unpack must stop the load: an empty
        // value here would be saved over the user's data.
        if (outcomes[size_t(i)] == Damaged)
            throw Error(tr("Data file '%1' is damaged and cannot be read").arg(pending.at(i).id));
    }
    for (qsizetype i = 0; i < pending.size(); ++i) {
        pending.at(i).property->setValueWithoutUndoAndAnnounceChange(values.at(i));
        pending.at(i).property->setUniqueId(pending.at(i).id);
    }
}

bool PropertyFileReadVisitor::uncompressPayload(const QByteArray& compressed, QByteArray* result)
{
    if (compressed.size() < 4)
        return false;
    const qint64 declared = qFromBigEndian<quint32>(compressed.constData());
    if (declared == 0) {
        // qCompress of nothing is the bare header.
        result->clear();
        return compressed.size() == 4;
    }
    if (declared > mMaxPayloadSize || declared > (compressed.size() - 4) * kMaxDeflateRatio + 1024)
        return false;
    // Inflated with a hard cap instead of qUncompress, which grows its buffer
    // for as long as the stream goes on whatever the header declared: one
    // byte of room beyond the declared size catches a longer stream at once.
    // libdeflate inflates the whole buffer in one call.
    QByteArray bytes(qsizetype(declared) + 1, Qt::Uninitialized);
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater)
        throw std::bad_alloc();
    size_t consumed = 0;
    size_t produced = 0;
    // Bytes after the stream's end are ignored, as zlib's inflate did.
    const libdeflate_result status
        = libdeflate_zlib_decompress_ex(inflater.get(), compressed.constData() + 4, size_t(compressed.size() - 4),
                                        bytes.data(), size_t(bytes.size()), &consumed, &produced);
    if (status != LIBDEFLATE_SUCCESS || qint64(produced) != declared)
        return false;
    bytes.resize(qsizetype(declared));
    *result = std::move(bytes);
    return true;
}

double PropertyFileReadVisitor::doubleAttribute(const QString& name) const
{
    bool ok = false;
    const double value = mSource->attribute(name).toDouble(&ok);
    return ok ? value : 0.0;
}

void PropertyFileReadVisitor::visit(PropertyBool* property)
{
    property->setValueWithoutUndoAndAnnounceChange(mSource->readText().trimmed() == QLatin1String("true"));
}

void PropertyFileReadVisitor::visit(PropertyString* property)
{
    property->setValueWithoutUndoAndAnnounceChange(mStringPool.dedup(mSource->readText()));
}

void PropertyFileReadVisitor::visit(PropertyInt* property)
{
    const QString text = mSource->readText().trimmed();
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw Error(tr("Invalid integer '%1'").arg(text));
    property->setValueWithoutUndoAndAnnounceChange(value);
}

void PropertyFileReadVisitor::visit(PropertyUnsignedInt* property)
{
    const QString text = mSource->readText().trimmed();
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    if (!ok || value > std::numeric_limits<unsigned int>::max())
        throw Error(tr("Invalid unsigned integer '%1'").arg(text));
    property->setValueWithoutUndoAndAnnounceChange(static_cast<unsigned int>(value));
}

void PropertyFileReadVisitor::visit(PropertyUnsignedLongLong* property)
{
    const QString text = mSource->readText().trimmed();
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    if (!ok)
        throw Error(tr("Invalid unsigned integer '%1'").arg(text));
    property->setValueWithoutUndoAndAnnounceChange(value);
}

void PropertyFileReadVisitor::visit(PropertyDouble* property)
{
    const QString text = mSource->readText().trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        throw Error(tr("Invalid number '%1'").arg(text));
    property->setValueWithoutUndoAndAnnounceChange(value);
}

void PropertyFileReadVisitor::visit(PropertyPointF* property)
{
    const QPointF p(doubleAttribute(QStringLiteral("x")), doubleAttribute(QStringLiteral("y")));
    mSource->skipElement();
    property->setValueWithoutUndoAndAnnounceChange(p);
}

void PropertyFileReadVisitor::visit(PropertySizeF* property)
{
    const QSizeF s(doubleAttribute(QStringLiteral("w")), doubleAttribute(QStringLiteral("h")));
    mSource->skipElement();
    property->setValueWithoutUndoAndAnnounceChange(s);
}

void PropertyFileReadVisitor::visit(PropertyVector3D* property)
{
    auto floatAttribute = [this](const QString& name) {
        bool ok = false;
        const float value = mSource->attribute(name).toFloat(&ok);
        return ok ? value : 0.0f;
    };
    const QVector3D v(floatAttribute(QStringLiteral("x")), floatAttribute(QStringLiteral("y")),
                      floatAttribute(QStringLiteral("z")));
    mSource->skipElement();
    property->setValueWithoutUndoAndAnnounceChange(v);
}

void PropertyFileReadVisitor::visit(PropertyColor* property)
{
    property->setValueWithoutUndoAndAnnounceChange(QColor::fromString(mSource->readText()));
}

void PropertyFileReadVisitor::visit(PropertyEnum* property)
{
    const QString name = mSource->readText();
    property->setValueWithoutUndoAndAnnounceChange(mFactory->createEnumElem(property->description(), name));
}

void PropertyFileReadVisitor::visit(PropertyFilename* property)
{
    const QString text = mSource->readText();
    if (text.isEmpty())
        property->setValueWithoutUndoAndAnnounceChange(GFileName());
    else
        property->setValueWithoutUndoAndAnnounceChange(GFileName(QDir::cleanPath(mBaseDir.absoluteFilePath(text))));
}

void PropertyFileReadVisitor::visit(PropertyCircle* property)
{
    const GCircle c(QPointF(doubleAttribute(QStringLiteral("x")), doubleAttribute(QStringLiteral("y"))),
                    doubleAttribute(QStringLiteral("radius")));
    mSource->skipElement();
    property->setValueWithoutUndoAndAnnounceChange(c);
}

void PropertyFileReadVisitor::visit(PropertyPolygon* property)
{
    GPolygonF polygon;
    while (mSource->enterNextChild()) {
        if (mSource->name() == QLatin1String("point"))
            polygon.append(QPointF(doubleAttribute(QStringLiteral("x")), doubleAttribute(QStringLiteral("y"))));
        mSource->skipElement();
    }
    property->setValueWithoutUndoAndAnnounceChange(polygon);
}

void PropertyFileReadVisitor::visit(PropertyRect* property)
{
    const QRectF r(doubleAttribute(QStringLiteral("x")), doubleAttribute(QStringLiteral("y")),
                   doubleAttribute(QStringLiteral("width")), doubleAttribute(QStringLiteral("height")));
    mSource->skipElement();
    property->setValueWithoutUndoAndAnnounceChange(r);
}

void PropertyFileReadVisitor::visit(PropertyByteArray* property)
{
    const QString datafile = QStringLiteral("datafile");
    if (mSource->hasAttribute(datafile)) {
        const QString id = mSource->attribute(datafile);
        if (!id.isEmpty()) {
            try {
                mPending.append({property, id, mFactory->loadBinaryLargeObject(id)});
            } catch (const std::bad_alloc&) {
                throw Error(tr("Not enough memory to read data file '%1'").arg(id));
            }
        }
        mSource->skipElement();
        return;
    }
    const QString element = mSource->name();
    const QString text = mSource->readText();
    QByteArray bytes;
    bool unpacked = true;
    try {
        const QByteArray encoded = QByteArray::fromBase64(text.toLatin1());
        unpacked = encoded.isEmpty() || uncompressPayload(encoded, &bytes);
    } catch (const std::bad_alloc&) {
        throw Error(tr("Not enough memory to read the embedded data of '%1'").arg(element));
    }
    if (!unpacked)
        throw Error(tr("Embedded data of '%1' is damaged and cannot be read").arg(element));
    property->setValueWithoutUndoAndAnnounceChange(bytes);
}

void PropertyFileReadVisitor::visit(PropertyReference* property)
{
    const QString type = mSource->attribute(QStringLiteral("type"));
    const QString name = mSource->attribute(QStringLiteral("name"));
    if (!name.isEmpty()) {
        QSharedPointer<PropertyPreset> preset = mProject->presetCollectionByName(type)->preset(name);
        property->setValueWithoutUndoAndAnnounceChange(preset);
        mSource->skipElement();
        return;
    }
    QSharedPointer<PropertyPreset> preset(mFactory->createPreset(type));
    if (!preset)
        throw Error(tr("Cannot create a preset of type '%1'").arg(type));
    readStruct(preset->data());
    property->setValueWithoutUndoAndAnnounceChange(preset);
}

void PropertyFileReadVisitor::visit(PropertyStringList* property)
{
    QList<QString> strings;
    while (mSource->enterNextChild()) {
        if (mSource->name() == QLatin1String("string"))
            strings.append(mSource->readText());
        else
            mSource->skipElement();
    }
    property->setValueWithoutUndoAndAnnounceChange(strings);
}

void PropertyFileReadVisitor::visit(PropertyIntList* property)
{
    QList<int> ints;
    while (mSource->enterNextChild()) {
        if (mSource->name() != QLatin1String("int")) {
            mSource->skipElement();
            continue;
        }
        const QString text = mSource->readText();
        bool ok = false;
        const int value = text.trimmed().toInt(&ok, 10);
        if (!ok || value < 0)
            throw Error(tr("Invalid integer '%1' in int list").arg(text));
        ints.append(value);
    }
    property->setValueWithoutUndoAndAnnounceChange(ints);
}

void PropertyFileReadVisitor::visit(PropertyList* list)
{
    while (mSource->enterNextChild()) {
        const QString tag = mSource->name();
        if (!mFactory->canCreate(tag)) {
            mSource->skipElement();
            continue;
        }
        std::unique_ptr<Property> item;
        try {
            item.reset(mFactory->createProperty(tag, list));
            if (!item)
                throw Error(tr("Cannot create list element '%1'").arg(tag));
            item->acceptVisitor(this);
            list->addWithoutUndo(item.get());
            item.release();
        } catch (const Error& e) {
            throw Error(tr("Failed to read list '%1' from XML!\n(%2)").arg(list->itemTagName(), e.toString()));
        }
    }
}

void PropertyFileReadVisitor::visit(PropertyStruct* structure)
{
    readStruct(structure);
}

void PropertyFileReadVisitor::visit(PropertyPresetCollection* collection)
{
    visit(static_cast<PropertyList*>(collection));
}

void PropertyFileReadVisitor::visit(PropertyPreset* preset)
{
    readStruct(preset);
}

void PropertyFileReadVisitor::visit(GProject* project)
{
    readStruct(project);
}

void PropertyFileReadVisitor::readStruct(PropertyStruct* structure)
{
    QSet<QString> read;
    while (mSource->enterNextChild()) {
        const QString name = mSource->name();
        Property* child = read.contains(name) ? nullptr : structure->findProperty(name);
        if (!child) {
            mSource->skipElement();
            continue;
        }
        read.insert(name);
        child->acceptVisitor(this);
    }
}
