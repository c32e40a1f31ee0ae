#pragma once

#include "properties/propertyvisitor.h"
#include "properties/stringpool.h"

#include <QByteArray>
#include <QDir>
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
    void visit(PropertyBool* property) override;
    void visit(PropertyString* property) override;
    void visit(PropertyInt* property) override;
    void visit(PropertyUnsignedInt* property) override;
    void visit(PropertyUnsignedLongLong* property) override;
    void visit(PropertyDouble* property) override;
    void visit(PropertyPointF* property) override;
    void visit(PropertySizeF* property) override;
    void visit(PropertyVector3D* property) override;
    void visit(PropertyColor* property) override;
    void visit(PropertyEnum* property) override;
    void visit(PropertyFilename* property) override;
    void visit(PropertyCircle* property) override;
    void visit(PropertyPolygon* property) override;
    void visit(PropertyRect* property) override;
    void visit(PropertyByteArray* property) override;
    void visit(PropertyReference* property) override;
    void visit(PropertyStringList* property) override;
    void visit(PropertyIntList* property) override;

    void visit(PropertyList* list) override;
    void visit(PropertyStruct* structure) override;
    void visit(PropertyPresetCollection* collection) override;
    void visit(PropertyPreset* preset) override;
    void visit(GProject* project) override;

private:
    void readStruct(PropertyStruct* structure);
    double doubleAttribute(const QString& name) const;

    PropertyFileSource* mSource = nullptr;
    GProject* mProject;
    const PropertyFactory* mFactory;
    QDir mBaseDir;
    StringPool mStringPool;
};
