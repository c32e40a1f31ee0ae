#include "base/gparalleldeflate.h"

#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace GParallelDeflate {

namespace {

constexpr int kWindow = 1 << 15;

} // namespace

void forEachJob(int count, const std::function<void(int)>& job)
{
    const int threads = std::max(1, QThread::idealThreadCount());
    if (count <= 1 || threads == 1) {
        for (int i = 0; i < count; ++i)
            job(i);
        return;
    }
    struct State
    {
        std::atomic<int> next{0};
        int total = 0;
        const std::function<void(int)>* job = nullptr;
        std::mutex mutex;
        std::condition_variable allDone;
        int completed = 0;
    };
    auto state = std::make_shared<State>();
    state->total = count;
    // Dereferenced only for a job not yet completed, so only while the caller waits.
    state->job = &job;
    auto drain = [](State& s) {
        int ran = 0;
        for (int i = s.next.fetch_add(1); i < s.total; i = s.next.fetch_add(1)) {
            (*s.job)(i);
            ++ran;
        }
        if (ran > 0) {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.completed += ran;
            if (s.completed == s.total)
                s.allDone.notify_all();
        }
    };
    const int helpers = std::min(count, threads) - 1;
    for (int i = 0; i < helpers; ++i) {
        if (!QThreadPool::globalInstance()->tryStart([state, drain] { drain(*state); }))
            break;
    }
    drain(*state);
    std::unique_lock<std::mutex> lock(state->mutex);
    state->allDone.wait(lock, [&] { return state->completed == state->total; });
}

namespace {

struct Band
{
    QByteArray deflated;
    uLong adler = 1;
    bool outOfMemory = false;
};

// Raw deflate of one band; all but the last end in a sync flush, which leaves
// the stream open and byte-aligned so the next band's blocks follow directly.
void deflateBand(const char* data, qsizetype begin, qsizetype end, bool last, int level, int strategy, Band* band)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, strategy) != Z_OK) {
        band->outOfMemory = true;
        return;
    }
    const auto* bytes = reinterpret_cast<const Bytef*>(data);
    if (begin > 0) {
        const qsizetype primer = std::min<qsizetype>(begin, kWindow);
        deflateSetDictionary(&stream, bytes + begin - primer, uInt(primer));
    }
    const uLong length = uLong(end - begin);
    band->adler = adler32_z(adler32_z(0, nullptr, 0), bytes + begin, length);
    band->deflated.resize(qsizetype(deflateBound(&stream, length)) + 64);
    stream.next_in = const_cast<Bytef*>(bytes + begin);
    stream.avail_in = uInt(length);
    qsizetype produced = 0;
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(band->deflated.data() + produced);
        stream.avail_out = uInt(band->deflated.size() - produced);
        const int status = deflate(&stream, flush);
        produced = band->deflated.size() - qsizetype(stream.avail_out);
        if (status == Z_STREAM_END || (!last && status == Z_OK && stream.avail_out > 0))
            break;
        if (status != Z_OK && status != Z_BUF_ERROR) {
            band->outOfMemory = true;
            break;
        }
        band->deflated.resize(band->deflated.size() * 2);
    }
    deflateEnd(&stream);
    band->deflated.resize(produced);
}

} // namespace

namespace {

// Appends a complete zlib stream of the bytes to out, which keeps what it held.
void appendZlibStream(QByteArray& out, const char* data, qsizetype size, int level, int strategy)
{
    const qsizetype bandCount = std::max<qsizetype>(1, (size + kBandBytes - 1) / kBandBytes);
    std::vector<Band> bands(static_cast<size_t>(bandCount));
    forEachJob(int(bandCount), [&](int i) {
        const qsizetype begin = qsizetype(i) * kBandBytes;
        const qsizetype end = std::min(size, begin + kBandBytes);
        // Nothing may leave a job that a pool thread runs.
        try {
            deflateBand(data, begin, end, i + 1 == bandCount, level, strategy, &bands[size_t(i)]);
        } catch (const std::bad_alloc&) {
            bands[size_t(i)].outOfMemory = true;
        }
    });

    qsizetype total = 2 + 4;
    uLong adler = adler32_z(0, nullptr, 0);
    for (qsizetype i = 0; i < bandCount; ++i) {
        const Band& band = bands[size_t(i)];
        if (band.outOfMemory)
            throw std::bad_alloc();
        total += band.deflated.size();
        const qsizetype begin = i * kBandBytes;
        adler = adler32_combine(adler, band.adler, z_off_t(std::min(size, begin + kBandBytes) - begin));
    }

    out.reserve(out.size() + total);
    // The header's level hint as zlib writes it; readers ignore it.
    const int effective = level == Z_DEFAULT_COMPRESSION ? 6 : level;
    const int levelFlags = effective < 2 ? 0 : effective < 6 ? 1 : effective == 6 ? 2 : 3;
    const int header = (0x78 << 8) | (levelFlags << 6);
    out.append(char(0x78));
    out.append(char((levelFlags << 6) + (31 - header % 31) % 31));
    for (const Band& band : bands)
        out.append(band.deflated);
    char trailer[4];
    qToBigEndian(quint32(adler), trailer);
    out.append(trailer, 4);
}

// The level for large buffers: zlib's level 2 and libdeflate's level 2 give
// files within 2 % of zlib's default on painted maps, at a quarter of its
// time or less.
constexpr int kLargeLevel = 2;

// The qCompress form from libdeflate, written in place behind the length.
QByteArray qCompressedWhole(const QByteArray& data, int level)
{
    const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(level), libdeflate_free_compressor);
    if (!compressor)
        throw std::bad_alloc();
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size_t(data.size()));
    // Only the pages the stream reaches are ever touched.
    QByteArray out(qsizetype(bound) + 4, Qt::Uninitialized);
    qToBigEndian(quint32(data.size()), out.data());
    const size_t written = libdeflate_zlib_compress(compressor.get(), data.constData(), size_t(data.size()),
                                                    out.data() + 4, bound);
    if (written == 0)
        throw std::bad_alloc();
    out.resize(qsizetype(written) + 4);
    out.squeeze();
    return out;
}

} // namespace

QByteArray zlibCompress(const char* data, qsizetype size, int level, int strategy)
{
    QByteArray out;
    appendZlibStream(out, data, size, level, strategy);
    return out;
}

QByteArray qCompressed(const QByteArray& data, int level)
{
    if (quint64(data.size()) > 0xFFFFFFFFull)
        return qCompress(data, level);
    // qCompress of nothing is the bare length.
    if (data.isEmpty())
        return QByteArray(4, '\0');
    char length[4];
    qToBigEndian(quint32(data.size()), length);
    QByteArray out(length, 4);
    appendZlibStream(out, data.constData(), data.size(), level, kDefaultStrategy);
    return out;
}

QList<QByteArray> qCompressedAll(const QList<QByteArray>& buffers,
                                 const std::function<void(qsizetype, const QByteArray&)>& ready)
{
    QList<QByteArray> result(buffers.size());
    QList<int> small;
    QList<int> large;
    std::vector<char> isLarge(size_t(buffers.size()), 0);
    for (int i = 0; i < buffers.size(); ++i) {
        const bool describable = quint64(buffers.at(i).size()) <= 0xFFFFFFFFull;
        isLarge[size_t(i)] = buffers.at(i).size() > kBandBytes && describable;
        (isLarge[size_t(i)] ? large : small).append(i);
    }
    const int threads = std::max(1, std::min(QThread::idealThreadCount(),
                                             QThreadPool::globalInstance()->maxThreadCount() + 1));
    // Whole streams pay off once every thread has a buffer of its own; with
    // fewer, threads would idle, and the bands of each large buffer are
    // shared out instead (measured: four maps on eight threads take 10 %
    // longer as whole streams than in bands).
    const bool whole = large.size() >= threads;
    std::vector<char> failed(size_t(buffers.size()), 0);
    const QList<int> jobs = whole ? small + large : small;
    forEachJob(int(jobs.size()), [&](int job) {
        const int i = jobs.at(job);
        try {
            if (isLarge[size_t(i)])
                result[i] = qCompressedWhole(buffers.at(i), kLargeLevel);
            else
                result[i] = qCompress(buffers.at(i));
        } catch (const std::bad_alloc&) {
            failed[size_t(i)] = 1;
        }
        // qCompress gives nothing when it runs out of memory.
        if (result.at(i).isEmpty() && !failed[size_t(i)] && !buffers.at(i).isEmpty())
            failed[size_t(i)] = 1;
    });
    if (std::find(failed.cbegin(), failed.cend(), 1) != failed.cend())
        throw std::bad_alloc();
    for (int i = 0; i < buffers.size(); ++i) {
        if (!whole && isLarge[size_t(i)])
            result[i] = qCompressed(buffers.at(i), kLargeLevel);
        if (ready)
            ready(i, result.at(i));
    }
    return result;
}

} // namespace GParallelDeflate
