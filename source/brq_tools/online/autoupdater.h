#pragma once

#include <QObject>

// Front end of the program's updates: checks the update feed and hands a
// newer version to the installer. No feed is configured yet, so a check only
// says so in the log.
class AutoUpdater : public QObject
{
    Q_OBJECT
public:
    AutoUpdater();
    ~AutoUpdater() override;

    // Starts a silent check and returns at once.
    void checkForUpdates();

    // How many checks were started; a check is silent, so this is how one is seen.
    int checksStarted() const { return mChecksStarted; }

private:
    int mChecksStarted = 0;
};
