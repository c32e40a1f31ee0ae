#include "testmain.h"

#include "widgets/brqtoolsresources.h"

#include <QFile>
#include <QImage>

// The compiled-in resources the About box and the icons rely on are present
// once the tool-kit registered them.
class TestBrqToolsResources : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pictures_data();
    void pictures();
    void aboutText();
};

void TestBrqToolsResources::initTestCase()
{
    initBrqToolsResources();
}

void TestBrqToolsResources::pictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("1x") << ":/AboutBox.png" << QSize(600, 370);
    QTest::newRow("2x") << ":/AboutBox@2x.png" << QSize(1200, 740);
}

void TestBrqToolsResources::pictures()
{
    QFETCH(QString, path);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QTEST(image.size(), "size");
}

void TestBrqToolsResources::aboutText()
{
    QFile file(QStringLiteral(":/about.html"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains(QStringLiteral("licensed from")));
    QVERIFY(text.contains(QStringLiteral("Acknowledgements")));
    QVERIFY(QFile::exists(QStringLiteral(":brq_icons/toolbar/new.svg")));
}

LUMARETTO_TEST_CORE_MAIN(TestBrqToolsResources)
#include "tst_brqtoolsresources.moc"
