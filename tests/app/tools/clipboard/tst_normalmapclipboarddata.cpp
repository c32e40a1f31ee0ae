/*
 * Checks the clipboard format that carries a piece of a normal map together with its mask and
 * position. A snippet goes through NormalMapClipboardData into a QMimeData and comes back through
 * getImageData(), whose result tells whether the data held a usable snippet. The writer is
 * compared with a payload built by hand, and the same payload, cut or altered, feeds the failure
 * cases of the reader. The last case takes the route over the system clipboard; the others do
 * without it.
 */
#include "testmain.h"

#include "tools/clipboard/normalmapclipboarddata.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QtEndian>

#include <memory>

namespace {

// Appends numbers in the byte order the payload fixes for them, written out
// by hand so the test does not lean on the encoder it checks.
void be32(QByteArray& out, quint32 v)
{
    // char() keeps the low eight bits of each shifted value, so 20200 (0x4EE8) comes out as 00 00
    // 4E E8.
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}
void le32(QByteArray& out, quint32 v)
{
    out.append(char(v)).append(char(v >> 8)).append(char(v >> 16)).append(char(v >> 24));
}
void le16(QByteArray& out, quint16 v)
{
    // Negative slopes arrive in two's complement: -256 is 0xFF00 and is written as 00 FF.
    out.append(char(v)).append(char(v >> 8));
}

AngleImage sampleNormals()
{
    // Three of the six pixels leave the flat default, with positive, negative and zero slopes, so
    // a swapped axis, a lost sign or a wrong row order would show in the bytes.
    AngleImage normals(3, 2, AnglePixel());
    normals.setPixel(0, 0, AnglePixel(256, -256));
    normals.setPixel(1, 0, AnglePixel(-1, 2));
    normals.setPixel(2, 1, AnglePixel(300, 0));
    return normals;
}

FloatImage sampleMask()
{
    // Holds 0, 0.5 and 1, which lets the preview test tell an excluded pixel from a partly
    // weighted one.
    FloatImage mask(3, 2, 1.0f);
    mask.setPixel(1, 0, 0.0f);
    mask.setPixel(2, 1, 0.5f);
    return mask;
}

// The payload of the sample snippet at (5, 7), byte by byte.
QByteArray expectedPayload()
{
    QByteArray out;
    be32(out, 20200);
    // Length of the normals block: 8 bytes for width and height, then 6 pixels of two 16-bit
    // slopes, 32 in total. The length is big-endian like the magic, while the block's content is
    // little-endian.
    be32(out, 8 + 4 * 6);
    le32(out, 3);
    le32(out, 2);
    // Pixels run row by row, so (x, y) sits at index y * 3 + x: (1, 0) is entry 1 and (2, 1) is
    // entry 5.
    const qint16 slopes[6][2] = {{256, -256}, {-1, 2}, {0, 0}, {0, 0}, {0, 0}, {300, 0}};
    for (const auto& s : slopes) {
        le16(out, quint16(s[0]));
        le16(out, quint16(s[1]));
    }
    be32(out, 8 + 4 * 6);
    le32(out, 3);
    le32(out, 2);
    const float samples[6] = {1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.5f};
    for (float f : samples) {
        quint32 bits;
        // Copies the bit pattern instead of converting the number: 1.0f gives 0x3F800000, stored
        // as 00 00 80 3F.
        std::memcpy(&bits, &f, 4);
        le32(out, bits);
    }
    // The position follows the two blocks directly, without a length of its own, and is big-endian
    // again.
    be32(out, 5);
    be32(out, 7);
    return out;
}

std::unique_ptr<QMimeData> payloadData(const QByteArray& payload)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(NormalMapClipboardData::mimeType, payload);
    return data;
}

bool readsAsSnippet(const QMimeData* data)
{
    // The results are dropped because the callers ask only whether reading succeeds.
    AngleImage normals;
    FloatImage mask;
    QPoint position;
    return NormalMapClipboardData(data).getImageData(normals, mask, position);
}

} // namespace

// Qt Test runs the private slots as test cases; a slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class TestNormalMapClipboardData : public QObject
{
    Q_OBJECT

private slots:
    void payloadLayoutByteForByte()
    {
        // mimeData() hands out a raw pointer that the caller has to own, hence the unique_ptr.
        std::unique_ptr<QMimeData> data(NormalMapClipboardData(sampleNormals(), sampleMask(), QPoint(5, 7)).mimeData());
        QCOMPARE(data->formats().contains(QStringLiteral("application/lumaretto-normalmap")), true);
        const QByteArray payload = data->data(QStringLiteral("application/lumaretto-normalmap"));
        // 4 bytes of magic, twice 4 + 32 for the length-prefixed blocks, and 8 for the position
        // make 84.
        QCOMPARE(payload.size(), 84);
        QCOMPARE(payload.left(4), QByteArray::fromHex("00004EE8"));
        QCOMPARE(payload.toHex(' '), expectedPayload().toHex(' '));
    }

    void readsBackWhatItWrote()
    {
        std::unique_ptr<QMimeData> data(NormalMapClipboardData(sampleNormals(), sampleMask(), QPoint(5, 7)).mimeData());
        AngleImage normals;
        FloatImage mask;
        QPoint position;
        QVERIFY(NormalMapClipboardData(data.get()).getImageData(normals, mask, position));
        QCOMPARE(normals, sampleNormals());
        QCOMPARE(mask, sampleMask());
        QCOMPARE(position, QPoint(5, 7));

        // A hand-written payload (as another build would write it) reads the same.
        auto foreign = payloadData(expectedPayload());
        QVERIFY(NormalMapClipboardData(foreign.get()).getImageData(normals, mask, position));
        QCOMPARE(normals, sampleNormals());
        QCOMPARE(mask, sampleMask());
    }

    void previewImageMarksOnlyZeroMaskTransparent()
    {
        std::unique_ptr<QMimeData> data(NormalMapClipboardData(sampleNormals(), sampleMask(), QPoint(5, 7)).mimeData());
        QVERIFY(data->hasImage());
        const QImage image = qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(3, 2));
        const QImage colours = sampleNormals().toQImage();
        // The pixel with mask 0 gets a fixed colour as well as zero alpha, so its RGB part is
        // compared too.
        QCOMPARE(image.pixel(1, 0), qRgba(0x7f, 0x7f, 0xff, 0));
        QCOMPARE(qAlpha(image.pixel(2, 1)), 255); // mask 0.5 stays opaque
        // The alpha bits are set on the expected colour so that the comparison does not depend on
        // the alpha toQImage() delivers.
        QCOMPARE(image.pixel(2, 1), colours.pixel(2, 1) | 0xff000000u);
        QCOMPARE(image.pixel(0, 0), colours.pixel(0, 0) | 0xff000000u);
        // Flat slopes are the usual normal-map blue.
        QCOMPARE(image.pixel(0, 1) & 0xffffffu, colours.pixel(0, 1) & 0xffffffu);
    }

    void emptyOrInconsistentSnippetWritesNoFormats_data()
    {
        QTest::addColumn<AngleImage>("normals");
        QTest::addColumn<FloatImage>("mask");
        QTest::newRow("empty") << AngleImage() << FloatImage();
        QTest::newRow("no mask") << sampleNormals() << FloatImage();
        // 2 x 3 has as many pixels as 3 x 2, so comparing pixel counts would not notice the
        // mismatch; width and height must both agree.
        QTest::newRow("mask of other size") << sampleNormals() << FloatImage(2, 3, 1.0f);
    }
    void emptyOrInconsistentSnippetWritesNoFormats()
    {
        QFETCH(AngleImage, normals);
        QFETCH(FloatImage, mask);
        std::unique_ptr<QMimeData> data(NormalMapClipboardData(normals, mask, QPoint(1, 1)).mimeData());
        // No format at all may appear, which rules out a preview image without a payload as well.
        QVERIFY(data->formats().isEmpty());
        QVERIFY(!readsAsSnippet(data.get()));
    }

    void malformedPayloadsReadAsEmpty_data()
    {
        QTest::addColumn<QByteArray>("payload");
        const QByteArray good = expectedPayload();
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("three bytes") << good.left(3);
        QTest::newRow("magic only") << good.left(4);
        QTest::newRow("wrong magic") << QByteArray::fromHex("00004EE9") + good.mid(4);
        // Offset 20 lies behind the sizes and the first pixel, so the announced 32-byte block has
        // 12 bytes left.
        QTest::newRow("cut inside normals") << good.left(20);
        // The normals end at offset 40 and are complete here; the mask block announces 32 bytes
        // but has 16.
        QTest::newRow("cut inside mask") << good.left(60);
        {
            // Normals announce 3 x 2 but carry one pixel less.
            QByteArray p;
            be32(p, 20200);
            be32(p, 8 + 4 * 5);
            // The length prefix matches the 28 bytes that follow, so the error shows only when the
            // sizes are compared with the pixel data.
            p += good.mid(8, 8 + 4 * 5);
            p += good.mid(40);
            QTest::newRow("normals short of their pixels") << p;
        }
        {
            QByteArray p = good;
            // Offset 8 is where the little-endian width starts, after the magic and the block
            // length.
            p[8] = char(0xff); // width -1 with the same byte count
            p[9] = char(0xff);
            p[10] = char(0xff);
            p[11] = char(0xff);
            QTest::newRow("negative width") << p;
        }
        {
            // Sizes whose product wraps 32 bits to the byte count that follows.
            QByteArray p;
            be32(p, 20200);
            be32(p, 8 + 4);
            le32(p, 0x40000001);
            le32(p, 4);
            le32(p, 0);
            p += good.mid(40);
            QTest::newRow("wrapping sizes") << p;
        }
        {
            // A byte-array length far beyond the payload.
            QByteArray p;
            be32(p, 20200);
            be32(p, 0xfffffff0u);
            le32(p, 3);
            le32(p, 2);
            QTest::newRow("lying length") << p;
        }
        {
            QByteArray p;
            be32(p, 20200);
            be32(p, 0xffffffffu); // a null byte array
            p += good.mid(40);
            QTest::newRow("null normals") << p;
        }
    }
    void malformedPayloadsReadAsEmpty()
    {
        QFETCH(QByteArray, payload);
        auto data = payloadData(payload);
        QVERIFY(!readsAsSnippet(data.get()));
    }

    void otherContentReadsAsEmpty()
    {
        QVERIFY(!readsAsSnippet(nullptr));
        QMimeData text;
        // The text spells the magic number and an image is present too, yet neither stands under
        // the payload's own MIME type.
        text.setText(QStringLiteral("20200"));
        text.setImageData(QImage(4, 4, QImage::Format_ARGB32));
        QVERIFY(!readsAsSnippet(&text));
    }

    void oversizedSnippetReadsAsEmpty()
    {
        // 1024 x 512 four-byte pixels are 2 MiB, over a limit of 1 MiB.
        const int previous = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(1);
        const AngleImage normals(1024, 512, AnglePixel(3, 4));
        const FloatImage mask(1024, 512, 1.0f);
        std::unique_ptr<QMimeData> data(NormalMapClipboardData(normals, mask, QPoint()).mimeData());
        // Reading must happen while the low limit is in force. The result is kept in a variable
        // because a failing QVERIFY returns at once and would leave the process-wide limit at 1
        // MiB for later cases.
        const bool read = readsAsSnippet(data.get());
        QImageReader::setAllocationLimit(previous);
        QVERIFY(!read);
        // The same data reads once the old limit is back, so the refusal came from the limit and
        // not from a damaged payload.
        QVERIFY(readsAsSnippet(data.get()));
    }

    void maskOfOtherSizeFailsAndLeavesArgumentsAlone()
    {
        QByteArray p;
        be32(p, 20200);
        p += expectedPayload().mid(4, 36); // 3 x 2 normals
        // This mask is well-formed by itself; only its size disagrees with the normals before it.
        const QByteArray mask = FloatImage(2, 2, 1.0f).toByteArray();
        be32(p, quint32(mask.size()));
        p += mask;
        be32(p, 9);
        be32(p, 9);
        auto data = payloadData(p);

        // The arguments start with recognisable values, so a reader that fills some of them before
        // it finds the mismatch would be caught.
        AngleImage normals(1, 1, AnglePixel(7, 7));
        FloatImage m(1, 1, 0.25f);
        QPoint position(-3, -4);
        QVERIFY(!NormalMapClipboardData(data.get()).getImageData(normals, m, position));
        QCOMPARE(normals, AngleImage(1, 1, AnglePixel(7, 7)));
        QCOMPARE(m, FloatImage(1, 1, 0.25f));
        QCOMPARE(position, QPoint(-3, -4));
    }

    void missingPositionReadsAsOrigin()
    {
        // 80 bytes still contain x = 5 but not y. The expected origin shows that half a position
        // is dropped as a whole, and starting from (4, 4) shows that it is really written.
        auto data = payloadData(expectedPayload().left(80));
        AngleImage normals;
        FloatImage mask;
        QPoint position(4, 4);
        QVERIFY(NormalMapClipboardData(data.get()).getImageData(normals, mask, position));
        QCOMPARE(position, QPoint(0, 0));
    }

    void travelsThroughTheSystemClipboard()
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // QClipboard takes ownership of the data, so no unique_ptr holds it here.
        clipboard->setMimeData(NormalMapClipboardData(sampleNormals(), sampleMask(), QPoint(5, 7)).mimeData());
        AngleImage normals;
        FloatImage mask;
        QPoint position;
        QVERIFY(NormalMapClipboardData(clipboard->mimeData()).getImageData(normals, mask, position));
        QCOMPARE(normals, sampleNormals());
        QCOMPARE(position, QPoint(5, 7));
        clipboard->clear();
        QVERIFY(!NormalMapClipboardData(clipboard->mimeData()).getImageData(normals, mask, position));
    }
};

// The test class lives in a .cpp file, so the moc output has to be included after it for its slots
// to be found.
LUMARETTO_TEST_MAIN(TestNormalMapClipboardData)
#include "tst_normalmapclipboarddata.moc"
