#pragma once

#include "project/body.h"

#include "imaging/floatimage.h"
#include "properties/notification/observer.h"

#include <QList>
#include <QObject>
#include <QString>

#include <utility>

class GProject;

// The editor's pixel selection: a mask (1.0 = selected) for one body at a
// time, changed in undo steps on the project's stack. Never keeps a body that
// has been destroyed: it watches the body it holds.
class PixelSelectionModel : public QObject, public Observer
{
    Q_OBJECT
public:
    using Selection = std::pair<Body*, FloatImage>;

    explicit PixelSelectionModel(QObject* parent = nullptr);
    ~PixelSelectionModel() override;

    // One undo step under the caller's text; nothing without a project or
    // when body and mask do not change.
    void setSelection(Body* body, const FloatImage& mask, const QString& undoText, bool mergeable);
    // The setter of undo and redo.
    void setSelectionWithoutUndo(const Selection& selection);

    FloatImage selection(const Body* body) const;
    QList<Body*> bodiesWithSelection() const;
    Body* body() const { return mBody; }

    void observableDestroyed(const Observable* observable) override;

public slots:
    void setProject(GProject* project);

signals:
    void selectionChanged(Body* body, const FloatImage& selection);

private:
    void hold(Body* body, const FloatImage& mask);

    GProject* mProject = nullptr;
    Body* mBody = nullptr;
    FloatImage mMask;
};
