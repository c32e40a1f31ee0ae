#include "testmain.h"

#include "tools/structure/painttoolstructurepreviewjob.h"

class TestPaintToolStructurePreviewJob : public QObject
{
    Q_OBJECT

private slots:
    void flatReliefIsLitEvenly();
    void litFromTheTopLeft();
};

void TestPaintToolStructurePreviewJob::flatReliefIsLitEvenly()
{
    PaintToolStructurePreviewJob job;
    PaintToolStructureParams p;
    p.size = QSize(200, 100);
    const QImage preview = job.run(p);
    QCOMPARE(preview.size(), QSize(200, 100));
    QCOMPARE(preview.format(), QImage::Format_ARGB32);
    // A flat surface seen under a point light: brightest right under it, and
    // the same everywhere at the same distance from it.
    QCOMPARE(preview.pixel(10, 0), preview.pixel(0, 10));
    QVERIFY(qGray(preview.pixel(0, 0)) > qGray(preview.pixel(199, 99)));
}

// A bright square in a dark pattern rises: its left edge faces the light at the
// top left and shows brighter than its right edge.
void TestPaintToolStructurePreviewJob::litFromTheTopLeft()
{
    QImage pattern(40, 40, QImage::Format_ARGB32);
    pattern.fill(Qt::black);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x)
            pattern.setPixel(x, y, qRgb(255, 255, 255));
    PaintToolStructurePreviewJob job;
    PaintToolStructureParams p;
    p.size = QSize(200, 100);
    p.pattern = pattern;
    p.intensity = 20.0;
    const QImage up = job.run(p);
    // The tile centred on (100, 50) spans 80 ... 119 and 30 ... 69; its square 90 ... 109.
    const int leftEdge = qGray(up.pixel(90, 50));
    const int rightEdge = qGray(up.pixel(109, 50));
    QVERIFY2(leftEdge > rightEdge, qPrintable(QStringLiteral("%1 %2").arg(leftEdge).arg(rightEdge)));

    p.intensity = -20.0;
    const QImage down = job.run(p);
    QVERIFY(qGray(down.pixel(90, 50)) < qGray(down.pixel(109, 50)));
}

LUMARETTO_TEST_MAIN(TestPaintToolStructurePreviewJob)
#include "tst_painttoolstructurepreviewjob.moc"
