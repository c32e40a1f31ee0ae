#pragma once

#include "tools/filters/filter.h"

class QFileDialog;

// "Import normal map...": replaces the selected body's painted normal map by a
// normal-map picture of the sprite's size from a file, as one undo step. Its
// settings window is the file dialog; nothing is previewed.
class ImportNormalMap : public Filter
{
    Q_OBJECT
public:
    // The dialog is a child of the window, which deletes it.
    explicit ImportNormalMap(QWidget* parent);

    QWidget* settingsWidget() const override;
    void activate(QList<Body*> bodies, QList<FloatImage> selections) override;
    void waitForCompletion() override;
    void applyClicked() override;
    void discardClicked() override;

    QFileDialog* fileDialog() const { return mFileDialog; }

private:
    void importFile(const QString& path);

    QFileDialog* mFileDialog;
    Body* mBody = nullptr;
};
