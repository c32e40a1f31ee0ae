#include "testmain.h"

#include "base/gparalleldeflate.h"

#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include <zlib.h>

#include <numeric>
#include <stdexcept>

namespace {

enum class Content { Noise, Text, Zeros };

QByteArray makeBytes(qsizetype size, Content content)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(7);
    // Words repeat at distances across band borders, so a band that is not
    // primed with the bytes before it compresses visibly worse.
    static const char* const words[] = {"normal ", "map ", "sprite ", "bevel ", "light ", "zone "};
    qsizetype at = 0;
    while (at < size) {
        switch (content) {
        case Content::Noise:
            bytes[at++] = char(gen.bounded(256));
            break;
        case Content::Zeros:
            bytes[at++] = 0;
            break;
        case Content::Text:
            for (const char* w = words[gen.bounded(6)]; *w && at < size; ++w)
                bytes[at++] = *w;
            break;
        }
    }
    return bytes;
}

// Inflated by zlib directly, with the length known beforehand.
QByteArray inflateAll(const QByteArray& stream, qsizetype expected, int* status)
{
    QByteArray out(expected + 1, Qt::Uninitialized);
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    *status = inflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    // Nothing may follow the stream.
    if (z.avail_in != 0)
        *status = Z_DATA_ERROR;
    inflateEnd(&z);
    return out;
}

} // namespace

class TestGParallelDeflate : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("level");
        const qsizetype band = GParallelDeflate::kBandBytes;
        QTest::addRow("empty") << qsizetype(0) << int(Content::Text) << -1;
        QTest::addRow("one byte") << qsizetype(1) << int(Content::Noise) << -1;
        QTest::addRow("one band exactly") << band << int(Content::Text) << -1;
        QTest::addRow("one band and a byte") << band + 1 << int(Content::Text) << -1;
        QTest::addRow("text, five bands") << 4 * band + 12345 << int(Content::Text) << 6;
        QTest::addRow("noise, three bands") << 3 * band - 7 << int(Content::Noise) << -1;
        QTest::addRow("zeros, six bands") << 6 * band << int(Content::Zeros) << 9;
        QTest::addRow("text, level 0") << 2 * band + 3 << int(Content::Text) << 0;
        QTest::addRow("text, level 1") << 3 * band << int(Content::Text) << 1;
    }
    void roundTrip()
    {
        QFETCH(qsizetype, size);
        QFETCH(int, content);
        QFETCH(int, level);
        const QByteArray input = makeBytes(size, Content(content));
        const QByteArray stream = GParallelDeflate::zlibCompress(input.constData(), input.size(), level);

        QVERIFY(stream.size() >= 6);
        QCOMPARE((uchar(stream[0]) * 256 + uchar(stream[1])) % 31, 0);
        QCOMPARE(uchar(stream[0]), uchar(0x78));
        const quint32 adler = qFromBigEndian<quint32>(stream.constData() + stream.size() - 4);
        QCOMPARE(adler, quint32(adler32_z(1, reinterpret_cast<const Bytef*>(input.constData()), size_t(input.size()))));

        int status = 0;
        QCOMPARE(inflateAll(stream, input.size(), &status), input);
        QCOMPARE(status, Z_STREAM_END);

        // The length-prefixed form reads back with Qt's own reader.
        const QByteArray prefixed = GParallelDeflate::qCompressed(input, level);
        QCOMPARE(qUncompress(prefixed), input);
        QCOMPARE(qFromBigEndian<quint32>(prefixed.constData()), quint32(input.size()));
    }

    void emptyInputIsTheBareLength()
    {
        // Readers of the prefixed form take a zero length with nothing after it.
        QCOMPARE(GParallelDeflate::qCompressed(QByteArray()), QByteArray(4, '\0'));
    }

    void bandsHardlyCostRatio()
    {
        const QByteArray input = makeBytes(8 * GParallelDeflate::kBandBytes, Content::Text);
        const QByteArray parallel = GParallelDeflate::zlibCompress(input.constData(), input.size(), 6);
        uLongf size = compressBound(uLong(input.size()));
        QByteArray single(qsizetype(size), Qt::Uninitialized);
        QCOMPARE(compress2(reinterpret_cast<Bytef*>(single.data()), &size,
                           reinterpret_cast<const Bytef*>(input.constData()), uLong(input.size()), 6),
                 Z_OK);
        QVERIFY2(double(parallel.size()) <= double(size) * 1.01,
                 qPrintable(QStringLiteral("%1 vs %2").arg(parallel.size()).arg(size)));
    }

    void callFromBusyPoolFinishes()
    {
        // A pool job (a background worker) that compresses must not wait for
        // threads that never come free.
        const int saved = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        const QByteArray input = makeBytes(5 * GParallelDeflate::kBandBytes, Content::Text);
        QFuture<QByteArray> future = QtConcurrent::run(QThreadPool::globalInstance(), [&] {
            return GParallelDeflate::qCompressed(input);
        });
        const QByteArray result = future.result();
        QThreadPool::globalInstance()->setMaxThreadCount(saved);
        QCOMPARE(qUncompress(result), input);
    }

    void compressAll_data()
    {
        QTest::addColumn<int>("largeBuffers");
        // One large buffer is cut into bands; as many as there are threads
        // (and more) each become one whole stream.
        QTest::newRow("one large") << 1;
        QTest::newRow("one per thread") << std::max(2, QThread::idealThreadCount());
        QTest::newRow("only small") << 0;
    }

    void compressAll()
    {
        QFETCH(int, largeBuffers);
        QList<QByteArray> inputs{QByteArray(), makeBytes(100, Content::Text), makeBytes(5000, Content::Noise)};
        for (int i = 0; i < largeBuffers; ++i) {
            const Content content = i % 2 ? Content::Zeros : Content::Text;
            inputs.append(makeBytes(GParallelDeflate::kBandBytes + 1 + i * 4099, content));
        }
        // Each result is handed over once, in order, and final when it is.
        QList<qsizetype> order;
        QList<QByteArray> handed;
        const QList<QByteArray> outputs =
            GParallelDeflate::qCompressedAll(inputs, [&](qsizetype i, const QByteArray& compressed) {
                order.append(i);
                handed.append(compressed);
            });
        QCOMPARE(outputs.size(), inputs.size());
        QList<qsizetype> expectedOrder(inputs.size());
        std::iota(expectedOrder.begin(), expectedOrder.end(), 0);
        QCOMPARE(order, expectedOrder);
        QCOMPARE(handed, outputs);
        QCOMPARE(GParallelDeflate::qCompressedAll(inputs), outputs);
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            const QByteArray& out = outputs.at(i);
            QCOMPARE(qFromBigEndian<quint32>(out.constData()), quint32(inputs.at(i).size()));
            if (inputs.at(i).isEmpty()) {
                QCOMPARE(out, QByteArray(4, '\0'));
                continue;
            }
            // Plain zlib inflates every stream, and nothing follows it.
            int status = Z_OK;
            QCOMPARE(inflateAll(out.mid(4), inputs.at(i).size(), &status), inputs.at(i));
            QCOMPARE(status, Z_STREAM_END);
        }
    }

    void failingReceiverStopsTheWork()
    {
        const QList<QByteArray> inputs{makeBytes(GParallelDeflate::kBandBytes + 1, Content::Text),
                                       makeBytes(GParallelDeflate::kBandBytes + 7, Content::Text),
                                       makeBytes(GParallelDeflate::kBandBytes + 9, Content::Zeros)};
        QList<qsizetype> order;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 GParallelDeflate::qCompressedAll(inputs, [&](qsizetype i, const QByteArray&) {
                                     order.append(i);
                                     if (i == 1)
                                         throw std::runtime_error("refused");
                                 }));
        QCOMPARE(order, (QList<qsizetype>{0, 1}));
    }

    void forEachJobRunsEachOnce()
    {
        QList<int> counts(1000, 0);
        GParallelDeflate::forEachJob(int(counts.size()), [&](int i) { ++counts[i]; });
        QCOMPARE(counts, QList<int>(1000, 1));
        GParallelDeflate::forEachJob(0, [&](int) { QFAIL("no job expected"); });
    }
};

LUMARETTO_TEST_CORE_MAIN(TestGParallelDeflate)
#include "tst_gparalleldeflate.moc"
