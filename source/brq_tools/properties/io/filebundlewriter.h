#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

// Writes the XML text and the data files of a project bundle as a zip
// archive. Once the target is set, data files are written as they are added
// (on a thread of the writer's own), the XML text and the directory at
// close(). The archive goes to a temporary file beside the target that
// replaces it only when complete, so a failed save leaves the previous file
// as it was.
class FileBundleWriter
{
public:
    FileBundleWriter(const QString& xmlSuffix, const QString& bundleSuffix);
    // Drops an archive not closed, with its temporary file.
    ~FileBundleWriter();
    FileBundleWriter(const FileBundleWriter&) = delete;
    FileBundleWriter& operator=(const FileBundleWriter&) = delete;

    // Sets the target; a path without the bundle suffix gets it at writing.
    // Throws Error for a bare XML path.
    void open(const QString& path);
    void setProjectFileContent(const QString& text);
    // Throws ErrorAlreadyExists for a name already added, Error for a name
    // that is not a plain file name.
    void addDataFile(const QString& name, const QByteArray& bytes);
    // Writes the archive when the target was accepted. Throws Error when the
    // target cannot be written; the old file is then untouched.
    void close();

    // The file close() writes.
    QString targetPath() const { return mPath + mTargetSuffix; }

    // A data-file name becomes a zip entry name: only plain names are taken.
    static bool isValidDataFileName(const QString& name);

    // The zip format without its 64-bit extension, which Qt's writer lacks,
    // cannot address more than 4 GiB; a larger project is refused before
    // anything is written instead of being saved with broken offsets. Tests
    // lower the limit.
    static constexpr qint64 kMaxArchiveSize = 0xFFFFFFFFLL;
    void setMaxArchiveSize(qint64 bytes) { mMaxArchiveSize = bytes; }

private:
    class Archive;
    // An archive at the target holding every data file added so far; not
    // open when the target cannot be written.
    std::unique_ptr<Archive> startArchive() const;
    qint64 archiveSizeEstimate() const;

    QString mPath;
    bool mReady = true;
    QString mXmlSuffix;
    QString mBundleSuffix;
    // The suffix as the caller spelled it, so "X.LMP" is written as "X.LMP".
    QString mTargetSuffix;
    QString mProjectFileContent;
    QHash<QString, QByteArray> mDataFiles;
    QList<QString> mDataFileOrder;
    // Their share of archiveSizeEstimate(), kept as they are added: the
    // estimate is asked for at every one.
    qint64 mDataFileBytes = 0;
    bool mOpened = false;
    std::unique_ptr<Archive> mArchive;
    qint64 mMaxArchiveSize = kMaxArchiveSize;
};
