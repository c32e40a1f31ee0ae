#include "testmain.h"

#include "online/ghelpbox.h"
#include "online/ghelpitemprovider.h"
#include "online/ghelpzone.h"
#include "online/iprojectignorelist.h"
#include "onlinetestsupport.h"
#include "widgets/brqtoolsresources.h"
#include "widgets/gglobalignorelist.h"

#include <QPointer>
#include <QSet>
#include <QSignalSpy>

namespace {

class ProjectIgnoreList : public IProjectIgnoreList
{
public:
    bool isWarningIgnored(const QString& id) override { return ids.contains(id); }
    void ignoreWarning(const QString& id) override { ids.insert(id); }
    QSet<QString> ids;
};

QList<GHelpItem> items(const QStringList& ids, GHelpItem::Type type = GHelpItem::Info)
{
    QList<GHelpItem> list;
    for (const QString& id : ids)
        list.append(GHelpItem(type, id, QStringLiteral("About ") + id, {}, GHelpItem::IgnoreGlobally));
    return list;
}

QStringList shownIds(const GHelpZone& zone)
{
    QStringList ids;
    for (GHelpBox* box : zone.boxes())
        ids.append(box->item().id());
    return ids;
}

QStringList firsts(const QSignalSpy& spy)
{
    QStringList values;
    for (const QList<QVariant>& arguments : spy)
        values.append(arguments.first().toString());
    values.sort();
    return values;
}

} // namespace

class TestGHelpZone : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initBrqToolsResources();
        QCoreApplication::setOrganizationName(QStringLiteral("LumarettoTests-helpzone"));
        QCoreApplication::setApplicationName(QStringLiteral("Lumaretto"));
    }
    void init()
    {
        mSandbox = std::make_unique<testsupport::OnlineTestSandbox>();
        GGlobalIgnoreList::instance()->resetIgnoredWarnings();
    }
    void cleanup()
    {
        GGlobalIgnoreList::instance()->resetIgnoredWarnings();
        mSandbox.reset();
    }

    void categoriesInAscendingOrder()
    {
        GHelpZone zone(nullptr, nullptr);
        QVERIFY(zone.isEmpty());
        auto* news = new GHelpItemProvider;
        auto* checks = new GHelpItemProvider;
        zone.addHelpItemProvider(news);
        zone.addHelpItemProvider(checks);
        emit news->updateHelpItems(QStringLiteral("server feed"), items({"n2", "n1"}));
        emit checks->updateHelpItems(QStringLiteral("Project"), items({"p1"}));
        emit checks->updateHelpItems(QStringLiteral("export"), items({"e1"}));
        // Case-sensitive: upper case first; items keep their order.
        QCOMPARE(shownIds(zone), (QStringList{"p1", "e1", "n2", "n1"}));
        // A new delivery replaces the category's items.
        emit news->updateHelpItems(QStringLiteral("server feed"), items({}));
        QCOMPARE(shownIds(zone), (QStringList{"p1", "e1"}));
        QVERIFY(!zone.isEmpty());
    }

    void ignoredItemsAreLeftOut()
    {
        ProjectIgnoreList project;
        project.ids.insert(QStringLiteral("in project"));
        GGlobalIgnoreList::instance()->ignoreWarning(QStringLiteral("always"));
        GGlobalIgnoreList::instance()->remindMeLater(QStringLiteral("later"));
        GHelpZone zone(nullptr, &project);
        QVERIFY(!zone.addItem(items({"in project"}).first()));
        QVERIFY(!zone.addItem(items({"always"}).first()));
        QVERIFY(!zone.addItem(items({"later"}).first()));
        QVERIFY(zone.addItem(items({"Always"}).first()));
        QCOMPARE(shownIds(zone), QStringList{"Always"});
        GHelpZone withoutProject(nullptr, nullptr);
        QVERIFY(withoutProject.addItem(items({"in project"}).first()));
        GGlobalIgnoreList::instance()->resetIgnoredWarnings();
    }

    void visibilityChanges()
    {
        GHelpZone zone(nullptr, nullptr);
        QSignalSpy shown(&zone, &GHelpZone::helpItemShown);
        QSignalSpy hidden(&zone, &GHelpZone::helpItemHidden);
        zone.onHelpItemsUpdated(QStringLiteral("a"), items({"x", "y"}, GHelpItem::Warning));
        QCOMPARE(firsts(shown), (QStringList{"x", "y"}));
        QCOMPARE(shown.first().at(1).toInt(), int(GHelpItem::Warning));
        QVERIFY(hidden.isEmpty());
        shown.clear();

        zone.onHelpItemsUpdated(QStringLiteral("a"), items({"y", "z"}));
        QCOMPARE(firsts(shown), QStringList{"z"});
        QCOMPARE(firsts(hidden), QStringList{"x"});
        shown.clear();
        hidden.clear();

        // Ignoring does not rebuild; the next delivery leaves the item out.
        GGlobalIgnoreList::instance()->ignoreWarning(QStringLiteral("y"));
        QCOMPARE(shownIds(zone), (QStringList{"y", "z"}));
        zone.onHelpItemsUpdated(QStringLiteral("b"), {});
        QCOMPARE(firsts(hidden), QStringList{"y"});
        QVERIFY(shown.isEmpty());
        QCOMPARE(shownIds(zone), QStringList{"z"});
    }

    void relaysAndOwnsProviders()
    {
        QPointer<GHelpItemProvider> provider = new GHelpItemProvider;
        QList<QPointer<GHelpBox>> boxes;
        {
            GHelpZone zone(nullptr, nullptr);
            zone.addHelpItemProvider(provider);
            QSignalSpy dismissed(&zone, &GHelpZone::helpItemDismissed);
            QSignalSpy solutions(&zone, &GHelpZone::helpItemSolutionTriggered);
            emit provider->updateHelpItems(QStringLiteral("c"), items({"d"}));
            GHelpBox* box = zone.boxes().first();
            box->ignoreGlobally();
            box->solutionButtonClicked(0);
            QCOMPARE(dismissed.size(), 1);
            QCOMPARE(dismissed.first().at(1).toString(), QStringLiteral("global"));
            QCOMPARE(solutions.size(), 1);
            // A rebuild takes the old boxes away.
            boxes.append(box);
            emit provider->updateHelpItems(QStringLiteral("c"), items({"e"}));
            QTRY_VERIFY(!boxes.first());
        }
        QVERIFY(!provider);
    }

private:
    std::unique_ptr<testsupport::OnlineTestSandbox> mSandbox;
};

LUMARETTO_TEST_MAIN(TestGHelpZone)
#include "tst_ghelpzone.moc"
