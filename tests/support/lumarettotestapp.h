#pragma once

#include "testmain.h"

#include "shell/gmainwindow.h"
#include "widgets/gmodaldialogs.h"
#include "window/lumarettoapplication.h"

#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QStandardPaths>
#include <QTest>

namespace testsupport {

// A menu's entries as the user reads them, "-" for each separator.
inline QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Runs a window test inside the program's own application object, with fresh
// settings. The launch's usage-data question and its own first window are not
// part of such tests: the question is declined and the window closed.
template <class Test>
int runInLumarettoApplication(int argc, char** argv)
{
    prepareEnvironment();
    QStandardPaths::setTestModeEnabled(true);
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/lumaretto.app"))
        .removeRecursively();
    // The test's own arguments (function names) are not files to open.
    int appArgc = 1;
    LumarettoApplication app(appArgc, argv);
    GModalDialogs::setDialogResponder([](QDialog&) { return int(QDialog::Rejected); });
    QTest::qWaitFor([&app] { return app.mainWindowCount() > 0; }, 2000);
    GModalDialogs::setDialogResponder({});
    for (GMainWindow* window : app.mainWindows()) {
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window;
    }
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace testsupport
