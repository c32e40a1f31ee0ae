#pragma once

#include <QDialog>

class GDirectoryEdit;
class Project;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The project's settings for exporting normal maps: output folder, suffix,
// transparent background, Y axis and Z-axis depth. Refuses a folder and
// suffix that would write a normal map over a sprite image.
class PublishDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PublishDialog(QWidget* parent);

    // Fills the form from the project, runs the dialog and stores the values
    // as one undo step when accepted. Accepted (1) when stored, else Rejected.
    int exec(Project* project);

    GDirectoryEdit* outputDirectoryEdit() const { return mOutputDirectory; }
    QLineEdit* suffixEdit() const { return mSuffix; }
    QCheckBox* transparentBackgroundBox() const { return mTransparentBackground; }
    QCheckBox* invertYAxisBox() const { return mInvertYAxis; }
    QComboBox* zAxisCombobox() const { return mZAxisCombobox; }

    // Whether publishing with these values would write over one of the
    // project's sprite images.
    static bool wouldOverwriteSprite(const Project* project, const QString& directory, const QString& suffix);

private:
    void fill(const Project* project);

    GDirectoryEdit* mOutputDirectory = nullptr;
    QLineEdit* mSuffix = nullptr;
    QCheckBox* mTransparentBackground = nullptr;
    QCheckBox* mInvertYAxis = nullptr;
    QComboBox* mZAxisCombobox = nullptr;
};
