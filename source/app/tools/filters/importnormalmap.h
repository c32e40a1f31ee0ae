#pragma once

#include "tools/filters/filter.h"

#include <QPointer>
#include <QString>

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
    ~ImportNormalMap() override;

    QWidget* settingsWidget() const override;
    void activate(QList<Body*> bodies, QList<FloatImage> selections) override;
    void waitForCompletion() override;
    void applyClicked() override;
    void discardClicked() override;

    // Made when first asked for: a file dialog starts watching and scanning
    // its folder at once, which a window should not pay for at start-up.
    QFileDialog* fileDialog() const;

private:
    void importFile(const QString& path);

    QPointer<QWidget> mDialogParent;
    // The folder the dialog opens in, as the setting was when the filter was made.
    QString mStartFolder;
    mutable QPointer<QFileDialog> mFileDialog;
    Body* mBody = nullptr;
};
