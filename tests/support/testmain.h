#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QtTest>

namespace testsupport {

// Plain ctest must never abort for lack of a display; and Qt under root warns
// about XDG_RUNTIME_DIR unless it points at a private folder.
void prepareEnvironment();

// Folder of the small files that the tests read.
QString fixturePath(const QString& name);

} // namespace testsupport

#define LUMARETTO_TEST_MAIN_IMPL(AppClass, TestObject)                        \
    int main(int argc, char** argv)                                           \
    {                                                                         \
        testsupport::prepareEnvironment();                                    \
        AppClass app(argc, argv);                                             \
        app.setAttribute(Qt::AA_Use96Dpi, true);                              \
        TestObject tc;                                                        \
        return QTest::qExec(&tc, argc, argv);                                 \
    }

// A test with widgets (QApplication).
#define LUMARETTO_TEST_MAIN(TestObject) LUMARETTO_TEST_MAIN_IMPL(QApplication, TestObject)
// A test without widgets.
#define LUMARETTO_TEST_CORE_MAIN(TestObject) LUMARETTO_TEST_MAIN_IMPL(QCoreApplication, TestObject)
