#include "properties/values/propertybytearray.h"

#include "base/error.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertyvisitor.h"


PropertyByteArray::PropertyByteArray(GProject* project) : Property(project) {}

PropertyByteArray::~PropertyByteArray() = default;

void PropertyByteArray::acceptVisitor(PropertyVisitor* visitor)
{
    visitor->visit(this);
}

bool PropertyByteArray::valueEquals(Property& other)
{
    const auto* o = dynamic_cast<const PropertyByteArray*>(&other);
    return o && o->value() == value();
}

bool PropertyByteArray::mayOmitWhenDefault() const
{
    return false;
}

void PropertyByteArray::setValue(const QByteArray& value, const QString& undoText)
{
    const QByteArray old = this->value();
    undoStack()->push(this, &PropertyByteArray::setValueWithoutUndoAndAnnounceChange, old, value, undoText, false,
                      true);
}

void PropertyByteArray::setValueWithoutUndoAndAnnounceChange(const QByteArray& value)
{
    mValue = value;
    ++mAssignments;
    announceChange();
}

QByteArray PropertyByteArray::calculateDelta(const QByteArray& oldBytes, const QByteArray& newBytes)
{
    const qsizetype n = newBytes.size();
    QByteArray diff(n, Qt::Uninitialized);
    const auto* oldData = reinterpret_cast<const uchar*>(oldBytes.constData());
    const auto* newData = reinterpret_cast<const uchar*>(newBytes.constData());
    auto* out = reinterpret_cast<uchar*>(diff.data());
    const qsizetype common = qMin(n, oldBytes.size());
    for (qsizetype i = 0; i < common; ++i)
        out[i] = uchar(newData[i] - oldData[i]);
    for (qsizetype i = common; i < n; ++i)
        out[i] = newData[i];
    return qCompress(diff);
}

void PropertyByteArray::applyDelta(const QByteArray& delta)
{
    const QByteArray diff = qUncompress(delta);
    // qUncompress gives an empty array for data it cannot read; only a delta
    // whose header announces zero bytes may really be empty.
    const bool announcedEmpty = delta.size() >= 4 && delta.at(0) == 0 && delta.at(1) == 0 && delta.at(2) == 0
                                && delta.at(3) == 0;
    if (diff.isEmpty() && !announcedEmpty)
        throw Error(QStringLiteral("invalid byte-array delta"));

    const qsizetype n = diff.size();
    const QByteArray current = value();
    QByteArray result = current;
    result.resize(n);
    if (n > current.size())
        std::fill(result.begin() + current.size(), result.end(), '\0');
    auto* data = reinterpret_cast<uchar*>(result.data());
    const auto* d = reinterpret_cast<const uchar*>(diff.constData());
    for (qsizetype i = 0; i < n; ++i)
        data[i] = uchar(data[i] + d[i]);
    setValueWithoutUndoAndAnnounceChange(result);
}
