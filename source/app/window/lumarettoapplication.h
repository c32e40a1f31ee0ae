#pragma once

#include "shell/gapplication.h"

#include <QPointer>
#include <QUrl>

// The program's application object: checks that OpenGL can draw the lit
// preview, installs the look, registers the project file types with
// MainWindow, turns pen hover over the editor into mouse moves, answers the
// internal "lm" addresses and opens the first window at launch.
class LumarettoApplication : public GApplication
{
    Q_OBJECT
public:
    LumarettoApplication(int& argc, char** argv);
    ~LumarettoApplication() override;

    static LumarettoApplication* instance();
    static bool requiredOpenGLFeaturesAvailable();

    // False when the OpenGL check failed: the object is inert and the
    // program must end without entering the event loop.
    bool isUsable() const { return mUsable; }
    bool outOfMemoryWarningShown() const { return mOutOfMemoryWarningShown; }

    bool eventFilter(QObject* object, QEvent* event) override;
    QList<QAction*> applicationLevelToolbarActions() const override;

    // The settings key of the analytics account identifier.
    static QString analyticsAccountKey();

signals:
    void syncGlobalSettings();

public slots:
    void showPreferences() override;
    void showFeedbackDialog() override;
    void updateCheck() override;
    void launchAsync() override;
    void handleInternalURLs(const QUrl& url);
    void showOutOfMemoryWarning();

private:
    bool mOutOfMemoryWarningShown = false;
    bool mUsable = false;
    bool mUrlHandlerSet = false;
};

// The command-line options of main() that act on the built application
// object. Returns true when the program must end now with exitCode.
bool applyLumarettoCommandLine(const QStringList& arguments, int* exitCode);
