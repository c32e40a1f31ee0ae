#include "testmain.h"

#include "widgets/gprogressdialog.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

class TestGProgressDialog : public QObject
{
    Q_OBJECT
private slots:
    void layoutAndRange();
    void escapeAndCancelLeaveItOpen();
    void barSpansTheDialog();
};

void TestGProgressDialog::layoutAndRange()
{
    GProgressDialog dialog("Publishing", 0, 8);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(dialog.minimumWidth(), 200);
    QCOMPARE(dialog.minimum(), 0);
    QCOMPARE(dialog.maximum(), 8);
    QVERIFY(!dialog.progressBar()->isTextVisible());
    dialog.setMaximum(20);
    dialog.setValue(5);
    QCOMPARE(dialog.maximum(), 20);
    QCOMPARE(dialog.value(), 5);
    QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
    dialog.setCancelButtonText("Stop");
    dialog.setCancelButtonEnabled(false);
    QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Stop"));
    QVERIFY(!dialog.cancelButton()->isEnabled());
}

void TestGProgressDialog::escapeAndCancelLeaveItOpen()
{
    GProgressDialog dialog("Working", 0, 10);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy cancel(&dialog, &GProgressDialog::cancelClicked);
    QSignalSpy finished(&dialog, &QDialog::finished);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    QCOMPARE(cancel.count(), 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(finished.count(), 0);
}

void TestGProgressDialog::barSpansTheDialog()
{
    GProgressDialog dialog("Working", 0, 10);
    dialog.resize(500, 120);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QMargins margins = dialog.layout()->contentsMargins();
    QCOMPARE(dialog.progressBar()->width(), dialog.width() - margins.left() - margins.right());
}

LUMARETTO_TEST_MAIN(TestGProgressDialog)
#include "tst_gprogressdialog.moc"
