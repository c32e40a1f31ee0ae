#pragma once

#include "properties/values/property.h"

#include <QByteArray>

// An opaque block of bytes in a document, with the id that names its data file
// in a saved bundle. Every real change is its own undo step.
class PropertyByteArray : public Property
{
public:
    explicit PropertyByteArray(GProject* project);
    ~PropertyByteArray() override;

    void acceptVisitor(PropertyVisitor* visitor) override;
    bool valueEquals(Property& other) override;
    bool mayOmitWhenDefault() const override;

    virtual void setValue(const QByteArray& value, const QString& undoText);
    // Assigns and announces, even when the bytes are the same.
    void setValueWithoutUndoAndAnnounceChange(const QByteArray& value);
    // A kind of byte array that keeps its value in another form makes the
    // bytes here, when they are asked for.
    virtual QByteArray value() const { return mValue; }

    QString uniqueId() const { return mUniqueId; }
    void setUniqueId(const QString& id) { mUniqueId = id; }

    // A compressed byte-wise difference that turns oldBytes into newBytes.
    static QByteArray calculateDelta(const QByteArray& oldBytes, const QByteArray& newBytes);
    // Applies such a difference and announces the change, without undo. A
    // delta that does not decompress throws Error and changes nothing.
    void applyDelta(const QByteArray& delta);

protected:
    // Replaces the stored bytes without an announcement: for a kind that
    // holds its value in another form and drops the bytes it no longer shows.
    void replaceStoredBytes(const QByteArray& bytes) { mValue = bytes; }
    // Counts the assignments through setValueWithoutUndoAndAnnounceChange.
    quint64 assignments() const { return mAssignments; }

private:
    QByteArray mValue;
    quint64 mAssignments = 0;
    QString mUniqueId;
};
