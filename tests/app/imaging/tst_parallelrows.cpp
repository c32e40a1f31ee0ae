#include "testmain.h"
#include "imaging/parallelrows.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Counts how often each row of [top, bottom) was handed out.
std::vector<int> visits(int top, int bottom, qint64 pixelsPerRow)
{
    std::vector<std::atomic<int>> seen(size_t(std::max(0, bottom - top)));
    ParallelRows::forEachBand(top, bottom, pixelsPerRow, [&](int first, int end) {
        if (first < top || end > bottom || first >= end)
            seen[0].fetch_add(1000);
        for (int y = first; y < end; ++y)
            seen[size_t(y - top)].fetch_add(1);
    });
    return {seen.begin(), seen.end()};
}

bool eachOnce(const std::vector<int>& v)
{
    return std::all_of(v.begin(), v.end(), [](int n) { return n == 1; });
}

// Runs a call whose first band waits until another thread has run a band:
// true when a helper joined within the time.
bool helperJoins()
{
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::thread::id> threads;
    bool joined = false;
    std::atomic<bool> first{true};
    ParallelRows::forEachBand(0, 4096, 4096, [&](int, int) {
        std::unique_lock<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
        changed.notify_all();
        if (first.exchange(false))
            joined = changed.wait_for(lock, std::chrono::seconds(10), [&] { return threads.size() > 1; });
    });
    return joined;
}

} // namespace

class TestParallelRows : public QObject
{
    Q_OBJECT

private slots:
    void everyRowOnce_data();
    void everyRowOnce();
    void helpersJoinAgainAfterSleeping();
    void callsFromBandsAndThreadsAtOnceFinish();
};

void TestParallelRows::everyRowOnce_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<qint64>("pixelsPerRow");
    QTest::newRow("empty") << 5 << 5 << qint64(4096);
    QTest::newRow("reversed") << 9 << 3 << qint64(4096);
    QTest::newRow("small area inline") << 0 << 10 << qint64(10);
    QTest::newRow("one row") << 7 << 8 << qint64(1);
    QTest::newRow("fewer rows than threads") << 0 << 3 << qint64(1 << 20);
    QTest::newRow("tall") << -100 << 4096 << qint64(4096);
    QTest::newRow("rows not a multiple of bands") << 13 << 1013 << qint64(1 << 16);
}

void TestParallelRows::everyRowOnce()
{
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(qint64, pixelsPerRow);
    QVERIFY(eachOnce(visits(top, bottom, pixelsPerRow)));
}

// A call made long after the last one finds its helpers asleep and must wake them.
void TestParallelRows::helpersJoinAgainAfterSleeping()
{
    if (ParallelRows::threadCount() < 2)
        QSKIP("one processor: every band runs in the caller");
    QVERIFY(helperJoins());
    QVERIFY(helperJoins());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QVERIFY(helperJoins());
}

// Bands that split their rows again, from several threads at once: every call
// finishes (no thread waits for help that never comes) and covers its rows.
void TestParallelRows::callsFromBandsAndThreadsAtOnceFinish()
{
    std::atomic<int> failures{0};
    auto nested = [&] {
        for (int round = 0; round < 40; ++round) {
            std::atomic<qint64> rows{0};
            ParallelRows::forEachBand(0, 64, 1 << 16, [&](int first, int end) {
                for (int y = first; y < end; ++y) {
                    if (!eachOnce(visits(0, 256, 1 << 12)))
                        failures.fetch_add(1);
                    rows.fetch_add(1);
                }
            });
            if (rows.load() != 64)
                failures.fetch_add(1);
            if (round % 10 == 9)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    std::vector<std::thread> callers;
    for (int i = 0; i < 3; ++i)
        callers.emplace_back(nested);
    nested();
    for (std::thread& t : callers)
        t.join();
    QCOMPARE(failures.load(), 0);
}

LUMARETTO_TEST_CORE_MAIN(TestParallelRows)
#include "tst_parallelrows.moc"
