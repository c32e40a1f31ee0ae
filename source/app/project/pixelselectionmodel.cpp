#include "project/pixelselectionmodel.h"

#include "project/body.h"

#include "properties/undo/gundostack.h"
#include "properties/values/gproject.h"

PixelSelectionModel::PixelSelectionModel(QObject* parent) : QObject(parent) {}

PixelSelectionModel::~PixelSelectionModel() = default;

void PixelSelectionModel::setProject(GProject* project)
{
    hold(nullptr, FloatImage());
    mProject = project;
}

void PixelSelectionModel::setSelection(Body* body, const FloatImage& mask, const QString& undoText, bool mergeable)
{
    if (!mProject)
        return;
    const Selection held(mBody, mMask);
    const Selection wanted(body, mask);
    // The push leaves out a step that changes nothing (comparing the masks
    // once, which matters at full sprite size). Selecting pixels leaves the
    // document's data alone; the flag (not the caller's text) keeps the
    // project unmodified.
    mProject->undoStack()->push(this, &PixelSelectionModel::setSelectionWithoutUndo, held, wanted, undoText,
                                mergeable, false);
}

void PixelSelectionModel::setSelectionWithoutUndo(const Selection& selection)
{
    if (mBody && mBody != selection.first)
        emit selectionChanged(mBody, FloatImage());
    hold(selection.first, selection.second);
    if (mBody)
        emit selectionChanged(mBody, mMask);
}

FloatImage PixelSelectionModel::selection(const Body* body) const
{
    return body && body == mBody ? mMask : FloatImage();
}

QList<Body*> PixelSelectionModel::bodiesWithSelection() const
{
    if (mBody && !mMask.isEmpty())
        return {mBody};
    return {};
}

void PixelSelectionModel::observableDestroyed(const Observable* observable)
{
    // The body went with the last undo step that held it; so does its mask.
    if (mBody && observable == static_cast<const Observable*>(mBody)) {
        mBody = nullptr;
        mMask = FloatImage();
    }
}

void PixelSelectionModel::hold(Body* body, const FloatImage& mask)
{
    if (mBody != body) {
        if (mBody)
            mBody->unregister(this);
        if (body)
            body->registerObserver(this);
    }
    mBody = body;
    mMask = mask;
}
