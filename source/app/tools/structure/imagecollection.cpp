/*
 * Loads two folders of pictures into sorted maps and serves them by name. Both constructors go
 * through load, which reads the built-in folder first; addImages skips names already held, so a
 * user's file cannot replace a built-in picture. Lookups and the combo box go through the same two
 * maps in the same order.
 */
#include "tools/structure/imagecollection.h"

#include "project/globalsettings.h"
#include "widgets/widgethelper.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

static void initLumarettoPatterns()
{
    // Outside any namespace, as the resource macro requires.
    Q_INIT_RESOURCE(lumaretto_patterns);
}

ImageCollection::ImageCollection(const QString& name)
{
    load(builtInFolder(name), GlobalSettings().imagePath(name));
}

ImageCollection::ImageCollection(const QString& builtInFolder, const QString& userFolder)
{
    load(builtInFolder, userFolder);
}

QString ImageCollection::builtInFolder(const QString& name)
{
    // The pictures are compiled in; a static library's resources need a call
    // from linked code before they can be read.
    static const bool registered = [] {
        initLumarettoPatterns();
        return true;
    }();
    Q_UNUSED(registered);
    return QStringLiteral(":/images/") + name;
}

void ImageCollection::load(const QString& builtInFolder, const QString& userFolder)
{
    // An empty path has to be skipped, since QDir would take it for the current directory.
    if (!builtInFolder.isEmpty())
        addImages(builtInFolder, mBuiltInImages);
    if (!userFolder.isEmpty())
        addImages(userFolder, mUserImages);
}

void ImageCollection::addImages(const QString& folder, QMap<QString, QImage>& images)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    dir.setNameFilters({QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")});
    dir.setFilter(QDir::Files | QDir::Readable);
    dir.setSorting(QDir::Unsorted);
    QFileInfoList files;
    for (const QFileInfo& file : dir.entryInfoList()) {
        const QString name = file.completeBaseName();
        // Saves decoding names held from the folder before. Two files of one name in this folder
        // both pass, so the second can stand in when the first is unreadable.
        if (!mBuiltInImages.contains(name) && !mUserImages.contains(name))
            files.append(file);
    }
    // Decoding is most of a window's start-up spent here: the pictures are
    // read side by side, then taken in listing order, so that the first
    // readable one under a name still wins.
    const QList<QImage> pictures = QtConcurrent::blockingMapped(files, [](const QFileInfo& file) {
        const QImage picture(file.absoluteFilePath());
        return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    });
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString name = files.at(i).completeBaseName();
        // rock.png and rock.jpg share the name rock: if the first listed decodes, the second is
        // dropped here; if it gives a null image, the second is taken.
        if (pictures.at(i).isNull() || mBuiltInImages.contains(name) || mUserImages.contains(name))
            continue;
        images.insert(name, pictures.at(i));
    }
}

QStringList ImageCollection::names() const
{
    return mBuiltInImages.keys() + mUserImages.keys();
}

QImage ImageCollection::image(const QString& name) const
{
    const auto builtIn = mBuiltInImages.constFind(name);
    if (builtIn != mBuiltInImages.constEnd())
        return *builtIn;
    return mUserImages.value(name);
}

QComboBox* ImageCollection::combobox(QWidget* parent) const
{
    auto* combo = new QComboBox(parent);
    for (auto it = mBuiltInImages.constBegin(); it != mBuiltInImages.constEnd(); ++it)
        combo->addItem(it.key());
    // The separator takes an index of its own: after three built-in names the first user picture
    // has index 4, so look pictures up by text.
    if (!mBuiltInImages.isEmpty() && !mUserImages.isEmpty())
        combo->insertSeparator(combo->count());
    for (auto it = mUserImages.constBegin(); it != mUserImages.constEnd(); ++it)
        combo->addItem(it.key());
    // Strong focus leaves out focus by wheel.
    combo->setFocusPolicy(Qt::StrongFocus);
    WidgetHelper::ignoreWheelEvents(combo);
    return combo;
}
