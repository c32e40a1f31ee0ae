#pragma once

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Splits a range of image rows into bands and shares them between the calling
// thread and the helper threads that are idle. Every row is computed on its
// own, so the result does not depend on the split. The caller works through
// the bands itself and only borrows helpers that are free at once, so a call
// from inside a background job or from a band never waits for a thread that
// other blocked work holds. Small areas run inline.
namespace ParallelRows {

constexpr qint64 minPixelsPerBand = 1 << 15;

// The processor count, asked once: asking costs a system call, which small
// areas would pay on every call.
int threadCount();

namespace detail {

// One call's bands, taken one at a time by whoever has a hand free.
struct Job
{
    std::atomic<int> next{0};
    int total = 0;
    // Dereferenced only for a band that is not yet completed, so only while the caller waits.
    std::function<void(int)> runBand;
    std::mutex mutex;
    std::condition_variable allDone;
    int completed = 0;

    void drain();
    void waitForAll();
};

// Lets at most helpers idle threads join job until withdraw is called.
void offer(const std::shared_ptr<Job>& job, int helpers);
void withdraw(const Job* job);

} // namespace detail

// Calls fn(firstRow, endRow) for consecutive bands covering [top, bottom).
template <class F>
void forEachBand(int top, int bottom, qint64 pixelsPerRow, F&& fn)
{
    const int rows = bottom - top;
    if (rows <= 0)
        return;
    const qint64 work = qint64(rows) * std::max<qint64>(1, pixelsPerRow);
    const int threads = threadCount();
    const int bands = int(std::min<qint64>({qint64(rows), work / minPixelsPerBand, qint64(threads) * 4}));
    if (bands <= 1 || threads == 1) {
        fn(top, bottom);
        return;
    }

    auto job = std::make_shared<detail::Job>();
    job->total = bands;
    job->runBand = [&fn, top, rows, bands](int band) {
        fn(top + int(qint64(rows) * band / bands), top + int(qint64(rows) * (band + 1) / bands));
    };
    detail::offer(job, std::min(bands, threads) - 1);
    job->drain();
    detail::withdraw(job.get());
    job->waitForAll();
}

} // namespace ParallelRows
