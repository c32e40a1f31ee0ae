#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Collects the XML text and the data files of a project bundle and writes the
// zip archive in one go. The archive goes to a temporary file beside the
// target that replaces it only when complete, so a failed save leaves the
// previous file as it was.
class FileBundleWriter
{
public:
    FileBundleWriter(const QString& xmlSuffix, const QString& bundleSuffix);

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

private:
    QString mPath;
    bool mReady = true;
    QString mXmlSuffix;
    QString mBundleSuffix;
    // The suffix as the caller spelled it, so "X.LMP" is written as "X.LMP".
    QString mTargetSuffix;
    QString mProjectFileContent;
    QHash<QString, QByteArray> mDataFiles;
};
