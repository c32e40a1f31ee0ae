#pragma once

#include <QList>
#include <QMultiHash>
#include <QString>
#include <QStringList>

class Body;
class Project;
class QWidget;

// Repairs what opening a project found wrong with its sprite files: resets the
// normal maps of resized sprites, finds moved files again by their content, or
// removes their bodies, as the user chooses. Every change becomes a line of
// the summary shown at the end. One resolver serves one project load.
class ProjectErrorResolver
{
public:
    enum Button { ClearNormalMap = 1, Search = 2, RemoveFromProject = 3, ContinueWithoutTexture = 4 };
    static constexpr int kContinue = 1;

    explicit ProjectErrorResolver(QWidget* parent);

    void fixSizeConflicts(const QList<Body*>& bodies);
    // True when some bodies were pointed to files found elsewhere, so loading
    // is worth another try.
    bool reconnectMissingTextures(Project* project, const QList<Body*>& bodies);
    // Indexes the PNG and JPEG files below the folder by the MD5 of their bytes.
    void scanFiles(const QString& folder);
    int reconnectFiles(const QList<Body*>& bodies);

    bool projectChanged() const { return !mChanges.isEmpty(); }
    QStringList changes() const { return mChanges; }
    void showSummary() const;

private:
    QWidget* mParent;
    QMultiHash<QString, QString> mFileIndex;
    QStringList mChanges;
};
