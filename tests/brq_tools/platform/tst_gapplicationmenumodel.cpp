#include "testmain.h"

#include "platform/gapplicationmenumodel.h"

#include <QAction>
#include <QSignalSpy>

class TestGApplicationMenuModel : public QObject
{
    Q_OBJECT
private slots:
    void insertionOrder_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("expected");

        // "|" stands for the separator.
        QTest::newRow("about, preferences") << QStringList{"about", "prefs"} << QStringList{"About X", "|", "Prefs..."};
        QTest::newRow("preferences, about") << QStringList{"prefs", "about"} << QStringList{"About X", "|", "Prefs..."};
        QTest::newRow("about, preferences, other")
            << QStringList{"about", "prefs", "other"} << QStringList{"About X", "|", "Prefs...", "Other"};
        QTest::newRow("others keep their order")
            << QStringList{"other", "other2"} << QStringList{"Other", "Other 2"};
        QTest::newRow("other before about")
            << QStringList{"other", "about"} << QStringList{"About X", "|", "Other"};
        QTest::newRow("preferences alone") << QStringList{"prefs"} << QStringList{"Prefs..."};
        QTest::newRow("same action twice") << QStringList{"other", "other"} << QStringList{"Other", "Other"};
    }

    void insertionOrder()
    {
        QFETCH(QStringList, added);
        QFETCH(QStringList, expected);

        QAction about(QStringLiteral("&About X"));
        about.setMenuRole(QAction::AboutRole);
        QAction prefs(QStringLiteral("Prefs..."));
        prefs.setMenuRole(QAction::PreferencesRole);
        QAction other(QStringLiteral("&Other"));
        QAction other2(QStringLiteral("Other &2"));
        const QHash<QString, QAction*> actions{
            {"about", &about}, {"prefs", &prefs}, {"other", &other}, {"other2", &other2}};

        GApplicationMenuModel model;
        for (const QString& name : added)
            model.addMenuItem(actions.value(name));
        QStringList titles;
        for (const GApplicationMenuModel::Item& item : model.items())
            titles.append(item.isSeparator() ? QStringLiteral("|") : item.title);
        QCOMPARE(titles, expected);
    }

    void keyEquivalentsAndTriggering()
    {
        QAction about(QStringLiteral("&About X"));
        about.setMenuRole(QAction::AboutRole);
        QAction prefs(QStringLiteral("Prefs..."));
        prefs.setMenuRole(QAction::PreferencesRole);
        GApplicationMenuModel model;
        model.addMenuItem(&about);
        model.addMenuItem(&prefs);
        model.addMenuItem(nullptr);

        const QList<GApplicationMenuModel::Item> items = model.items();
        QCOMPARE(items.size(), 3);
        QVERIFY(items.at(0).keyEquivalent.isEmpty());
        QCOMPARE(items.at(2).keyEquivalent, QStringLiteral(","));

        QSignalSpy triggered(&prefs, &QAction::triggered);
        model.triggerItem(2);
        model.triggerItem(1); // the separator does nothing
        model.triggerItem(7);
        QCOMPARE(triggered.size(), 1);

        model.clear();
        QVERIFY(model.items().isEmpty());
        model.addMenuItem(&prefs);
        QCOMPARE(model.items().size(), 1);
    }
};

LUMARETTO_TEST_MAIN(TestGApplicationMenuModel)
#include "tst_gapplicationmenumodel.moc"
