#pragma once

#include "imaging/angleimage.h"
#include "imaging/floatimage.h"
#include "imaging/tilechanges.h"
#include "tools/angleimagetool.h"

#include <QList>
#include <QRect>
#include <QString>

class Body;
class QGridLayout;
class QLabel;

// The base of the filters that compute a new normal map for each selected
// body from a dialog's settings. The editor hands them the bodies with their
// pixel selections; previews go out per body, and the run ends with Apply
// (one undo step for every body) or Discard, announced by filterClosed().
class Filter : public AngleImageTool
{
    Q_OBJECT
public:
    Filter(const QIcon& icon, const QString& text, bool supportsMultiSelection);
    ~Filter() override;

    bool supportsMultiSelection() const override;
    QString settingsLabel() const override;
    QWidget* settingsWidget() const override;
    int preferredDisplayMode() const override;

    // One selection per body, in the same order; an empty one means none.
    virtual void activate(QList<Body*> bodies, QList<FloatImage> selections) = 0;
    // Returns once every background job has finished and its result went out.
    virtual void waitForCompletion() = 0;

    // What the dialog shows about failed background jobs; empty when none failed.
    QString failureText() const;

public slots:
    virtual void applyClicked() = 0;
    virtual void discardClicked() = 0;

signals:
    // An empty changedArea: normalMap is the body's whole map.
    // changes: where normalMap may differ from the stored map it was made from.
    void temporaryNormalMapChanged(Body* body, AngleImage normalMap, QRect changedArea = QRect(),
                                   TileChanges changes = TileChanges());
    void commitNormalMaps(const QString& undoText);
    void resetTemporaryNormalMaps();
    void filterClosed();

protected:
    // Creates the dialog (a tool window above the main window) and its grid.
    QGridLayout* initDialog(const QString& title);
    // The Discard/Apply row below the rows present, and the dialog's wiring.
    void addApplyDiscardButtons();

    // A job failed: the user sees it in the dialog until the next restart.
    void showJobFailure(const QString& message);
    void clearJobFailure();

    // Called when activate() could not finish (out of memory while cutting
    // the images): hides the dialog and closes the filter, so the window never
    // stays with a dialog whose filter is not running.
    void closeAfterFailedActivation();

    QWidget* mDialog = nullptr;
    bool mSupportsMultiSelection;

private slots:
    void reportUsage();

private:
    QLabel* mFailureLabel = nullptr;
};
