#include "parallelrows.h"

#include <QThread>

#include <chrono>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace ParallelRows {

int threadCount()
{
    static const int threads = std::max(1, QThread::idealThreadCount());
    return threads;
}

namespace detail {

void Job::drain()
{
    int ran = 0;
    for (int band = next.fetch_add(1); band < total; band = next.fetch_add(1)) {
        runBand(band);
        ++ran;
    }
    if (ran > 0) {
        std::lock_guard<std::mutex> lock(mutex);
        completed += ran;
        if (completed == total)
            allDone.notify_all();
    }
}

void Job::waitForAll()
{
    std::unique_lock<std::mutex> lock(mutex);
    allDone.wait(lock, [&] { return completed == total; });
}

namespace {

inline void pause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Threads of our own rather than a general pool's: a call wakes them all with
// one signal, and after a job they keep looking for the next one a little
// while before they sleep. Interactive edits and chained passes call again
// within microseconds, and a thread woken from sleep (on a virtual machine
// above all) starts a band up to a few hundred microseconds late, which the
// other threads then wait for.
class Crew
{
public:
    static Crew& instance()
    {
        // Never destroyed: its threads outlive every static that could call in.
        static Crew* crew = new Crew(threadCount() - 1);
        return *crew;
    }

    void offer(const std::shared_ptr<Job>& job, int helpers)
    {
        if (helpers <= 0 || mThreads == 0)
            return;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mOffers.push_back({job, helpers});
            mPosted.fetch_add(1, std::memory_order_release);
        }
        if (mSleeping.load(std::memory_order_acquire) > 0)
            mWake.notify_all();
    }

    void withdraw(const Job* job)
    {
        if (mThreads == 0)
            return;
        std::lock_guard<std::mutex> lock(mMutex);
        std::erase_if(mOffers, [job](const Offer& o) { return o.job.get() == job; });
    }

private:
    struct Offer
    {
        std::shared_ptr<Job> job;
        int seats = 0;
    };

    static constexpr auto kLinger = std::chrono::microseconds(300);

    explicit Crew(int threads) : mThreads(std::max(0, threads))
    {
        for (int i = 0; i < mThreads; ++i)
            std::thread([this] { work(); }).detach();
    }

    std::shared_ptr<Job> take()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto it = mOffers.begin(); it != mOffers.end(); ++it) {
            if (it->job->next.load(std::memory_order_relaxed) >= it->job->total)
                continue;
            std::shared_ptr<Job> job = it->job;
            if (--it->seats == 0)
                mOffers.erase(it);
            return job;
        }
        return nullptr;
    }

    void work()
    {
        for (;;) {
            const unsigned seen = mPosted.load(std::memory_order_acquire);
            if (std::shared_ptr<Job> job = take()) {
                job->drain();
                continue;
            }
            const auto until = std::chrono::steady_clock::now() + kLinger;
            bool posted = false;
            while (!posted && std::chrono::steady_clock::now() < until) {
                for (int i = 0; i < 64 && !posted; ++i) {
                    pause();
                    posted = mPosted.load(std::memory_order_acquire) != seen;
                }
            }
            if (posted)
                continue;
            std::unique_lock<std::mutex> lock(mMutex);
            mSleeping.fetch_add(1, std::memory_order_acq_rel);
            mWake.wait(lock, [&] { return mPosted.load(std::memory_order_relaxed) != seen; });
            mSleeping.fetch_sub(1, std::memory_order_acq_rel);
        }
    }

    const int mThreads;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::vector<Offer> mOffers;
    std::atomic<unsigned> mPosted{0};
    std::atomic<int> mSleeping{0};
};

} // namespace

void offer(const std::shared_ptr<Job>& job, int helpers)
{
    Crew::instance().offer(job, helpers);
}

void withdraw(const Job* job)
{
    Crew::instance().withdraw(job);
}

} // namespace detail
} // namespace ParallelRows
