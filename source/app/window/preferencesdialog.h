#pragma once

#include "project/globalsettings.h"

#include <QDialog>

class GColorButton;
class GDirectoryEdit;

// The application-wide preferences that are not part of a project: the two
// colours of the grid behind the sprites and the user's pattern folder.
class PreferencesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PreferencesDialog(QWidget* parent);

    // Runs the dialog modally; stores the values when the user accepts.
    // (Not an override of QDialog::exec, which the modal seam calls.)
    void execAndStore();

    GColorButton* gridColor1Button() const { return mGridColor1; }
    GColorButton* gridColor2Button() const { return mGridColor2; }
    GDirectoryEdit* patternDirectoryEdit() const { return mPatternDirectory; }

private:
    GlobalSettings mSettings;
    GColorButton* mGridColor1 = nullptr;
    GColorButton* mGridColor2 = nullptr;
    GDirectoryEdit* mPatternDirectory = nullptr;
};
