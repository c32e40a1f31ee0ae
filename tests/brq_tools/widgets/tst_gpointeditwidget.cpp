#include "testmain.h"

#include "widgets/gpointeditwidget.h"
#include "widgets/gspinbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

class TestGPointEditWidget : public QObject
{
    Q_OBJECT
private slots:
    void layout();
    void setPointF_data();
    void setPointF();
    void typing_data();
    void typing();
};

void TestGPointEditWidget::layout()
{
    GPointEditWidget w;
    auto* layout = qobject_cast<QHBoxLayout*>(w.layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(layout->count(), 4);
    auto* xLabel = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
    auto* yLabel = qobject_cast<QLabel*>(layout->itemAt(2)->widget());
    QVERIFY(xLabel && yLabel);
    QCOMPARE(xLabel->text(), QStringLiteral("x:"));
    QCOMPARE(yLabel->text(), QStringLiteral("y:"));
    QCOMPARE(xLabel->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(layout->itemAt(1)->widget(), w.xField());
    QCOMPARE(layout->itemAt(3)->widget(), w.yField());
}

void TestGPointEditWidget::setPointF_data()
{
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QList<QPointF>>("announced");
    QTest::newRow("both change") << QPointF(0, 0) << QPointF(1.5, -2.25)
                                 << QList<QPointF>{QPointF(1.5, 0), QPointF(1.5, -2.25)};
    QTest::newRow("only y") << QPointF(1, 2) << QPointF(1, 3) << QList<QPointF>{QPointF(1, 3)};
    QTest::newRow("only x") << QPointF(1, 2) << QPointF(4, 2) << QList<QPointF>{QPointF(4, 2)};
    QTest::newRow("unchanged") << QPointF(1, 2) << QPointF(1, 2) << QList<QPointF>{};
}

void TestGPointEditWidget::setPointF()
{
    QFETCH(QPointF, start);
    QFETCH(QPointF, point);
    QFETCH(QList<QPointF>, announced);
    GPointEditWidget w;
    w.setPointF(start);
    QSignalSpy spy(&w, &GPointEditWidget::pointChanged);
    w.setPointF(point);
    QList<QPointF> seen;
    for (const QList<QVariant>& args : std::as_const(spy))
        seen << args.first().toPointF();
    QCOMPARE(seen, announced);
    QCOMPARE(w.pointF(), point);
}

void TestGPointEditWidget::typing_data()
{
    QTest::addColumn<bool>("inX");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QPointF>("last");
    QTest::newRow("x") << true << "12.5" << QPointF(12.5, 7);
    QTest::newRow("y negative") << false << "-0.75" << QPointF(3, -0.75);
}

void TestGPointEditWidget::typing()
{
    QFETCH(bool, inX);
    QFETCH(QString, keys);
    QFETCH(QPointF, last);
    GPointEditWidget w;
    w.setPointF(QPointF(3, 7));
    QSignalSpy spy(&w, &GPointEditWidget::pointChanged);
    QLineEdit* edit = (inX ? w.xField() : w.yField())->findChild<QLineEdit*>();
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClicks(edit, keys);
    QVERIFY(!spy.isEmpty());
    QCOMPARE(spy.last().first().toPointF(), last);
    QCOMPARE(w.pointF(), last);
}

LUMARETTO_TEST_MAIN(TestGPointEditWidget)
#include "tst_gpointeditwidget.moc"
