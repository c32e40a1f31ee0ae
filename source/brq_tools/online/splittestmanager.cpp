#include "online/splittestmanager.h"

#include "base/gsettings.h"
#include "online/metrics.h"

#include <QJsonValue>
#include <QRandomGenerator>

QMap<QString, QString> SplitTestManager::mActiveTests;

void SplitTestManager::addTest(const QString& testName, const QList<QString>& treatments)
{
    if (mActiveTests.contains(testName))
        return;
    const QString stored = GSettings().treatmentForTest(testName);
    QString chosen;
    if (!stored.isEmpty() && treatments.contains(stored))
        chosen = stored;
    else if (!treatments.isEmpty())
        chosen = treatments.at(QRandomGenerator::global()->bounded(int(treatments.size())));
    mActiveTests.insert(testName, chosen);
}

bool SplitTestManager::hasTest(const QString& testName)
{
    return mActiveTests.contains(testName);
}

QString SplitTestManager::treatmentForTest(const QString& testName, TestVisibility visibility)
{
    const QString chosen = mActiveTests.value(testName);
    if (visibility == Visible) {
        GSettings settings;
        if (!settings.hasTreatmentForTest(testName)) {
            settings.setTreatmentForTest(testName, chosen);
            Metrics::submitProperty(QStringLiteral("split test ") + testName, QJsonValue(chosen));
        }
    }
    return chosen;
}

void SplitTestManager::reset()
{
    mActiveTests.clear();
}
