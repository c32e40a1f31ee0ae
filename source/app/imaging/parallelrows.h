#pragma once

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Splits a range of image rows into bands and shares them between the calling
// thread and idle threads of Qt's global pool. Every row is computed on its
// own, so the result does not depend on the split. The caller works through
// the bands itself and only borrows threads that are free at once, so a call
// from inside a pool job (a background worker) never waits for a thread that
// other blocked jobs hold. Small areas run inline.
namespace ParallelRows {

constexpr qint64 minPixelsPerBand = 1 << 15;

// The processor count, asked once: asking costs a system call, which small
// areas would pay on every call.
inline int threadCount()
{
    static const int threads = std::max(1, QThread::idealThreadCount());
    return threads;
}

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

    struct State
    {
        std::atomic<int> next{0};
        int total = 0;
        std::function<void(int)> runBand;
        std::mutex mutex;
        std::condition_variable allDone;
        int completed = 0;
    };
    auto state = std::make_shared<State>();
    state->total = bands;
    // Dereferenced only for a band that is not yet completed, so only while the caller waits.
    state->runBand = [&fn, top, rows, bands](int band) {
        fn(top + int(qint64(rows) * band / bands), top + int(qint64(rows) * (band + 1) / bands));
    };
    auto drain = [](State& s) {
        int ran = 0;
        for (int band = s.next.fetch_add(1); band < s.total; band = s.next.fetch_add(1)) {
            s.runBand(band);
            ++ran;
        }
        if (ran > 0) {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.completed += ran;
            if (s.completed == s.total)
                s.allDone.notify_all();
        }
    };
    const int helpers = std::min(bands, threads) - 1;
    for (int i = 0; i < helpers; ++i) {
        if (!QThreadPool::globalInstance()->tryStart([state, drain] { drain(*state); }))
            break;
    }
    drain(*state);
    std::unique_lock<std::mutex> lock(state->mutex);
    state->allDone.wait(lock, [&] { return state->completed == state->total; });
}

} // namespace ParallelRows
