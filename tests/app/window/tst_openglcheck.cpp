// The OpenGL check where no OpenGL exists (Qt's offscreen platform here).

#include "window/lumarettoapplication.h"

#include "widgets/gmodaldialogs.h"

#include "testmain.h"

class TestOpenGLCheck : public QObject
{
    Q_OBJECT
private slots:
    void noOpenGLIsReportedAsMissingShaders()
    {
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("needs a platform without OpenGL");
        QList<GModalDialogs::MessageBox> boxes;
        GModalDialogs::setMessageBoxResponder([&boxes](const GModalDialogs::MessageBox& box) {
            boxes.append(box);
            return QMessageBox::Abort;
        });
        QVERIFY(!LumarettoApplication::requiredOpenGLFeaturesAvailable());
        GModalDialogs::setMessageBoxResponder({});
        // Only the first failing feature is reported.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("Error"));
        QCOMPARE(boxes.first().text, QStringLiteral("Installed OpenGL has no shader support!"));
        QCOMPARE(boxes.first().icon, QMessageBox::Critical);
        QCOMPARE(boxes.first().buttons, QMessageBox::StandardButtons(QMessageBox::Abort));
        QVERIFY(!boxes.first().parent);
    }
};

int main(int argc, char** argv)
{
    // With an X display the offscreen platform can reach OpenGL through GLX.
    qunsetenv("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::prepareEnvironment();
    QApplication app(argc, argv);
    TestOpenGLCheck test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_openglcheck.moc"
