#pragma once

#include "imaging/angleimage.h"
#include "properties/values/propertybytearray.h"

#include <QByteArray>
#include <QRect>
#include <QString>

class PaintedMapCommand;

// The painted normal map of a body. A project file keeps it as the byte form
// of an AngleImage, one data file; the editor, the tools and the exporters
// work on the image. The image is the value once it has been set: the byte
// form is made only when it is asked for (saving), so a stroke's commit costs
// no copy of the whole map. Bytes assigned through the byte-array setter
// (reading a file) are kept as they are and decoded when the image is first
// read.
class PropertyAngleImage : public PropertyByteArray
{
public:
    explicit PropertyAngleImage(GProject* project);
    ~PropertyAngleImage() override;

    // The stored map. Empty bytes, and bytes that are not a complete byte
    // form, give the empty image.
    AngleImage image();

    // One undo step, none when no pixel changes. The caller may say where the
    // new image can differ from the stored one (mayDiffer; null: anywhere):
    // pixels outside it are taken to be equal and are not compared. A step
    // whose change covers a small part of the map keeps only that part of the
    // old and the new map, so painting at 4096² does not keep whole maps.
    void setImage(const AngleImage& image, const QString& undoText, const QRect& mayDiffer = QRect());
    void setImageWithoutUndoAndAnnounceChange(const AngleImage& image);

    QByteArray value() const override;

private:
    friend class PaintedMapCommand;

    // What an undo step restores when it keeps a whole value: the image, or
    // the bytes where they were the value (also bytes that do not decode).
    struct Snapshot
    {
        bool isImage = false;
        AngleImage image;
        QByteArray bytes;
    };
    Snapshot snapshot() const;
    void restore(const Snapshot& snapshot);
    // Writes a part of the map back; nothing where the map is no longer of the
    // size the part was taken from.
    void writePatch(const QRect& area, const AngleImage& patch);
    void assignImage(const AngleImage& image);
    // True unless bytes were assigned since the image was.
    bool imageIsValue() const { return mImageIsValue && assignments() == mImageAssignments; }

    AngleImage mImage;
    // The image was set as the value (the bytes of the base are then empty)
    // when the base had counted mImageAssignments byte assignments.
    bool mImageIsValue = false;
    quint64 mImageAssignments = 0;
    // Otherwise the image is decoded from the bytes of that assignment.
    bool mDecoded = false;
    quint64 mDecodedAssignments = 0;
};
