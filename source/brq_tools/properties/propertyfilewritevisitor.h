#pragma once

#include "properties/propertyvisitor.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>

class PropertyFileSink;
class PropertySerializer;

// Walks a property tree and writes it, element by element, into a sink. The
// payloads of byte arrays go to the serializer, compressed, under their id.
class PropertyFileWriteVisitor : protected PropertyVisitor
{
public:
    PropertyFileWriteVisitor(const QString& basePath, PropertySerializer* serializer);
    ~PropertyFileWriteVisitor() override;

    void setBasePath(const QString& basePath);

    // Writes the root under the element name; a null root writes nothing.
    // Errors of the serializer propagate.
    void writeTo(PropertyFileSink& sink, Property* root, const QString& elementName);

protected:
    void writeBracketed(const QString& name, Property* child);
    PropertyFileSink* sink() const { return mSink; }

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

    void visitStruct(PropertyStruct* structure) override;
    void visitList(PropertyList* list) override;

private:
    struct PendingPayload
    {
        QString id;
        QByteArray bytes;
    };
    void flushPayloads();

    PropertyFileSink* mSink = nullptr;
    QDir mBaseDir;
    PropertySerializer* mSerializer;
    // Payloads met during one walk; compressed together at its end, where
    // several cores can share the work of large images.
    QList<PendingPayload> mPending;
};
