#pragma once

#include <QtGlobal>

// A background job of an AsyncUpdateThread: turns a parameter set into a
// result on a pool thread, and says how two queued requests fold into one.
template <class P, class R>
class SynchronousUpdateAlgorithm
{
public:
    virtual ~SynchronousUpdateAlgorithm() = default;

    // Runs on a pool thread, one job of a worker at a time.
    virtual R run(P parameters) = 0;

    // Runs on the GUI thread, possibly while a job runs: may use only its
    // arguments, never state that run() uses. By default the newer set wins.
    virtual P mergeParameters(const P& older, const P& newer)
    {
        Q_UNUSED(older);
        return newer;
    }
};
