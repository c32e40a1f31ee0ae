#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

// Deflates large buffers on several threads into one zlib stream that any
// inflater reads. The input is cut into bands that are compressed on their
// own, each primed with the 32 KiB before it so the ratio hardly suffers, and
// joined at the byte boundaries a sync flush leaves; the stream's Adler-32
// comes from combining the bands' checksums. The calling thread works too and
// only idle threads of Qt's global pool help, so a call from inside a pool job
// never waits for a thread. Small inputs are compressed inline.
namespace GParallelDeflate {

// zlib's levels (-1 is its default) and strategies (0 default, 1 filtered, 3 run-length).
constexpr int kDefaultLevel = -1;
constexpr int kDefaultStrategy = 0;
constexpr int kFilteredStrategy = 1;

// Bytes per band; inputs up to this size stay on the calling thread.
constexpr qsizetype kBandBytes = qsizetype(1) << 20;

// A complete zlib stream (header, deflate data, Adler-32) of the bytes.
// Throws std::bad_alloc when memory runs out (or zlib refuses the level).
QByteArray zlibCompress(const char* data, qsizetype size, int level = kDefaultLevel,
                        int strategy = kDefaultStrategy);

// The form qCompress gives (the length as a big-endian 32-bit number, then a
// zlib stream), so qUncompress and every reader of that form inflate it.
// Inputs of 4 GiB or more, which the form cannot describe, go to qCompress.
QByteArray qCompressed(const QByteArray& data, int level = kDefaultLevel);

// Every buffer in qCompress form, compressed together on the calling thread
// and idle pool threads. Small buffers get zlib's default level, as
// qCompress gives them; large ones a fast level that costs little in size:
// one whole stream per buffer from libdeflate when every thread has a buffer
// of its own, else zlib in bands, one buffer after the other, so that each
// large buffer still uses every core.
// When given, ready(index) is called on the calling thread as soon as a
// buffer's result is final, in the order of the buffers, so that a caller can
// store one while the next is compressed; an exception from it stops the work
// and propagates.
// Throws std::bad_alloc when memory runs out.
QList<QByteArray> qCompressedAll(const QList<QByteArray>& buffers,
                                 const std::function<void(qsizetype index, const QByteArray& compressed)>& ready = {});

// Calls job(0) .. job(count - 1) on the calling thread and on idle pool
// threads, in the way the bands are shared; for work that prepares them.
// A job must not throw.
void forEachJob(int count, const std::function<void(int)>& job);

} // namespace GParallelDeflate
