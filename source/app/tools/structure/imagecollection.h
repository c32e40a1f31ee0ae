#pragma once

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

// A named set of pictures from two folders: the ones that ship with the
// program and the user's own folder chosen in the preferences. Read once, on
// construction. A name is a file's complete base name and occurs once; the
// first picture loaded under a name wins, built-in ones first.
class ImageCollection
{
public:
    // The built-in pictures of that name and the user's folder stored under
    // "imagePath/" + name.
    explicit ImageCollection(const QString& name);
    // Pictures from the two folders given (either may be empty).
    ImageCollection(const QString& builtInFolder, const QString& userFolder);

    bool isEmpty() const { return mBuiltInImages.isEmpty() && mUserImages.isEmpty(); }
    // Built-in names sorted, then the user's names sorted.
    QStringList names() const;
    // A null image for a name the collection does not hold.
    QImage image(const QString& name) const;

    // A new combo box (owned by parent) listing names(), a separator between
    // the built-in and the user's pictures; it ignores the mouse wheel.
    QComboBox* combobox(QWidget* parent) const;

    // The folder of the built-in pictures of a collection.
    static QString builtInFolder(const QString& name);

private:
    void load(const QString& builtInFolder, const QString& userFolder);
    void addImages(const QString& folder, QMap<QString, QImage>& images);

    QMap<QString, QImage> mBuiltInImages;
    QMap<QString, QImage> mUserImages;
};
