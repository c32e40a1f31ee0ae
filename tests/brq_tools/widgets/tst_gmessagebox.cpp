#include "testmain.h"

#include "widgets/brqtoolsresources.h"
#include "widgets/gmessagebox.h"
#include "widgets/gmodaldialogs.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

class TestGMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initBrqToolsResources(); }
    void cleanup() { GModalDialogs::setDialogResponder({}); }

    void buttonsByType_data();
    void buttonsByType();
    void returnChoosesTheDefault_data();
    void returnChoosesTheDefault();
    void informativeTextEndsWithLineBreak();
    void customButtonRole();
    void ownerWindowClosedWhileOpen();
};

void TestGMessageBox::buttonsByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::newRow("critical") << int(GMessageBox::Critical) << int(QMessageBox::Ok) << int(QMessageBox::Ok);
    QTest::newRow("warning") << int(GMessageBox::Warning) << int(QMessageBox::Ok) << int(QMessageBox::Ok);
    QTest::newRow("information") << int(GMessageBox::Information) << int(QMessageBox::Ok) << int(QMessageBox::Ok);
    QTest::newRow("question") << int(GMessageBox::Question) << int(QMessageBox::Yes | QMessageBox::No)
                              << int(QMessageBox::No);
}

void TestGMessageBox::buttonsByType()
{
    QFETCH(int, type);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    GMessageBox box{GMessageBox::MessageType(type)};
    QCOMPARE(int(box.messageBox().standardButtons()), buttons);
    QCOMPARE(int(box.messageBox().standardButton(box.messageBox().defaultButton())), defaultButton);
    QVERIFY(!box.messageBox().iconPixmap().isNull());
}

void TestGMessageBox::returnChoosesTheDefault_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("result");
    QTest::newRow("question") << int(GMessageBox::Question) << int(QMessageBox::No);
    QTest::newRow("critical") << int(GMessageBox::Critical) << int(QMessageBox::Ok);
}

void TestGMessageBox::returnChoosesTheDefault()
{
    QFETCH(int, type);
    QFETCH(int, result);
    // The real modal loop: the responder only presses Return in it.
    GModalDialogs::setDialogResponder([](QDialog& dialog) {
        QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Return); });
        return dialog.exec();
    });
    QCOMPARE(GMessageBox::messagebox(GMessageBox::MessageType(type), "Continue?", "Details"), result);
}

void TestGMessageBox::informativeTextEndsWithLineBreak()
{
    QString text;
    QString informative;
    GModalDialogs::setDialogResponder([&](QDialog& dialog) {
        auto& box = dynamic_cast<QMessageBox&>(dialog);
        text = box.text();
        informative = box.informativeText();
        return int(QMessageBox::Ok);
    });
    QCOMPARE(GMessageBox::critical("Failed", "Disk full"), int(QMessageBox::Ok));
    QCOMPARE(text, QStringLiteral("Failed"));
    QCOMPARE(informative, QStringLiteral("Disk full\n"));
}

void TestGMessageBox::customButtonRole()
{
    GMessageBox box(GMessageBox::Information);
    QPushButton* retry = box.addButton("Retry", QMessageBox::AcceptRole);
    QTimer::singleShot(0, retry, [retry] { retry->click(); });
    box.exec();
    QCOMPARE(box.clickedButtonRole(), QMessageBox::AcceptRole);
}

void TestGMessageBox::ownerWindowClosedWhileOpen()
{
    auto* window = new QWidget;
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    {
        GMessageBox box(GMessageBox::Question);
        QCOMPARE(box.messageBox().parentWidget(), window);
        // The owner goes away while the box is up: answered as a cancel, and
        // the box's own end must not free the widget a second time.
        GModalDialogs::setDialogResponder([&](QDialog&) {
            delete window;
            return int(QMessageBox::Yes);
        });
        QCOMPARE(box.exec(), int(QMessageBox::Cancel));
        QCOMPARE(box.clickedButtonRole(), QMessageBox::RejectRole);
    }
}

LUMARETTO_TEST_MAIN(TestGMessageBox)
#include "tst_gmessagebox.moc"
