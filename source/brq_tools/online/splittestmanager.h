#pragma once

#include <QList>
#include <QMap>
#include <QString>

// Picks one treatment (variant) per split test and installation, keeps it
// for the run, stores it in the settings group "test" and reports it to the
// usage metrics the first time it is about to be shown.
class SplitTestManager
{
public:
    enum TestVisibility { Visible = 0, Hidden = 1 };

    SplitTestManager() = delete;

    // The first choice of a run stays for the run; a stored treatment that is
    // still offered is chosen again.
    static void addTest(const QString& testName, const QList<QString>& treatments);
    static bool hasTest(const QString& testName);
    // Empty when none was chosen. Visible records a treatment not stored yet.
    static QString treatmentForTest(const QString& testName, TestVisibility visibility);

    // Forgets the choices of this run.
    static void reset();

private:
    static QMap<QString, QString> mActiveTests;
};
