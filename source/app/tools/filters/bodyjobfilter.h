#pragma once

#include "base/asyncupdatethread.h"
#include "base/error.h"
#include "imaging/angleimage.h"
#include "imaging/floatimage.h"
#include "project/body.h"
#include "project/sprite.h"
#include "properties/notification/observer.h"
#include "tools/filters/filter.h"

#include <QList>

#include <functional>
#include <new>

// What the filters with one background job per body share: the jobs' inputs
// are cut on activation and again whenever a sprite of the run changes, and
// a destroyed sprite drops out of the run. Params needs bodyIndex.
template<class Params>
class BodyJobFilter : public Filter, public Observer
{
public:
    using Filter::Filter;

    // Throws OutOfMemoryError after closing the filter when the images cannot be cut.
    void activate(QList<Body*> bodies, QList<FloatImage> selections) override
    {
        // Anything of an earlier run still computing is finished and dropped.
        unregisterObserver();
        mBodies.clear();
        mParams.clear();
        mWorker->clearQueue();
        mWorker->waitForCompletion();

        mBodies = bodies;
        mSelections = selections;
        try {
            for (int i = 0; i < mBodies.size(); ++i)
                mParams.append(cutParams(i));
        } catch (const std::bad_alloc&) {
            failActivation();
            throw OutOfMemoryError();
        } catch (const OutOfMemoryError&) {
            failActivation();
            throw;
        }
        restartUpdate();
        for (Body* body : std::as_const(mBodies))
            body->sprite()->registerObserver(this);
    }

    void waitForCompletion() override { mWorker->waitForCompletion(); }

    // A sprite of the run changed: its body is cut again from the new image,
    // whose size may differ, so the box, map and selection follow it.
    void observedObjectChanged(const Observable* observable) override
    {
        bool changed = false;
        for (int i = 0; i < mBodies.size(); ++i) {
            if (mBodies.at(i) && mBodies.at(i)->sprite() == observable) {
                try {
                    mParams[i] = cutParams(i);
                } catch (const std::bad_alloc&) {
                    showJobFailure(OutOfMemoryError().toString());
                    return;
                } catch (const OutOfMemoryError& e) {
                    showJobFailure(e.toString());
                    return;
                }
                changed = true;
            }
        }
        if (changed)
            restartUpdate();
    }

    void observableDestroyed(const Observable* observable) override
    {
        for (int i = 0; i < mBodies.size(); ++i) {
            if (mBodies.at(i) && mBodies.at(i)->sprite() == observable)
                mBodies[i] = nullptr;
        }
    }

    void restartUpdate()
    {
        clearJobFailure();
        mWorker->clearQueue();
        for (const Params& p : std::as_const(mParams)) {
            if (mBodies.value(p.bodyIndex))
                mWorker->startUpdate(p);
        }
    }

    void unregisterObserver()
    {
        for (Body* body : std::as_const(mBodies)) {
            if (body)
                body->sprite()->unregister(this);
        }
    }

    const QList<Params>& params() const { return mParams; }
    AsyncUpdateThread<Params, AngleImage>* worker() const { return mWorker; }

protected:
    // One job's input for the body at index; throws OutOfMemoryError.
    virtual Params cutParams(int index) const = 0;

    void setAll(const std::function<void(Params&)>& change)
    {
        for (Params& p : mParams)
            change(p);
        restartUpdate();
    }

    QList<Body*> mBodies;
    QList<FloatImage> mSelections;
    QList<Params> mParams;
    // Made by the subclass with its algorithm; it deletes both.
    AsyncUpdateThread<Params, AngleImage>* mWorker = nullptr;

private:
    void failActivation()
    {
        mBodies.clear();
        mParams.clear();
        closeAfterFailedActivation();
    }
};
