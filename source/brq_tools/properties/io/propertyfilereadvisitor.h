#pragma once

#include "properties/values/propertyvisitor.h"
#include "properties/io/stringpool.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>

class PropertyFactory;
class PropertyFileSource;

// Fills an existing property tree from a source positioned on the root's
// element. Values are assigned without undo; list items, enum values, inline
// presets and payloads come from the factory. Stops at the first error.
class PropertyFileReadVisitor : protected PropertyVisitor
{
public:
    PropertyFileReadVisitor(GProject* project, const PropertyFactory* factory);
    ~PropertyFileReadVisitor() override;

    // The root element's own name and attributes are the caller's business.
    void readFrom(PropertyFileSource& source, Property* root, const QString& baseDir);

    // Largest payload a byte array may unpack to; anything above is taken
    // for damage rather than allocated.
    static constexpr qint64 mMaxPayloadSize = qint64(2) << 30;
    // Unpacks a payload in qCompress form. False when it is damaged: too
    // short, an impossible declared size, or a stream that does not unpack
    // to the declared size.
    static bool uncompressPayload(const QByteArray& compressed, QByteArray* result);

protected:
    BRQ_PROPERTY_LEAF_KINDS(BRQ_PROPERTY_VISIT_OVERRIDE)

    void visit(PropertyList* list) override;
    void visit(PropertyStruct* structure) override;
    void visit(PropertyPresetCollection* collection) override;
    void visit(PropertyPreset* preset) override;
    void visit(GProject* project) override;

private:
    // A data file met during the walk; they are unpacked together at its
    // end, each on its own thread.
    struct PendingPayload
    {
        PropertyByteArray* property = nullptr;
        QString id;
        QByteArray compressed;
    };
    void unpackPayloads();
    void readStruct(PropertyStruct* structure);
    double doubleAttribute(const QString& name) const;

    PropertyFileSource* mSource = nullptr;
    GProject* mProject;
    const PropertyFactory* mFactory;
    QDir mBaseDir;
    StringPool mStringPool;
    QList<PendingPayload> mPending;
};
