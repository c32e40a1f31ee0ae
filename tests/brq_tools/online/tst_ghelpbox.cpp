/*
 * Drives help boxes through their close button, ignore menu, solution buttons and links, and
 * checks what reaches the ignore lists, the signals, the settings and the metrics. Links that a
 * box opens end in a recorder instead of the desktop. Closing a box directly takes effect at once,
 * while menu choices and solutions hide the box first and act on a later turn of the event loop,
 * so those tests wait. The global ignore list, the metrics and the application palette are shared
 * by the whole process and have to be put back after use.
 */
#include "testmain.h"

#include "base/gsettings.h"
#include "online/ghelpbox.h"
#include "online/iprojectignorelist.h"
#include "online/metrics.h"
#include "onlinetestsupport.h"
#include "widgets/brqtoolsresources.h"
#include "widgets/gglobalignorelist.h"
#include "widgets/gwidgetstyles.h"

#include <QApplication>
#include <QDesktopServices>
#include <QStyle>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>

namespace {

// Keeps the ignored ids in memory and leaves the set public, so that a test can see whether a
// choice reached the project's list.
class ProjectIgnoreList : public IProjectIgnoreList
{
public:
    bool isWarningIgnored(const QString& id) override { return ids.contains(id); }
    void ignoreWarning(const QString& id) override { ids.insert(id); }
    QSet<QString> ids;
};

// Derives the message from the id, so the item always has a text and a test only names what
// matters to it.
GHelpItem item(const QString& id, GHelpItem::Type type, GHelpItem::IgnoreActions actions,
               const QList<GHelpItem::Solution>& solutions = {})
{
    return GHelpItem(type, id, QStringLiteral("Message of ") + id, solutions, actions);
}

} // namespace

// Receives the links that the help boxes hand to the platform.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Has to remain a slot, because QDesktopServices calls it by its name, "open".
    void open(const QUrl& url) { urls.append(url); }
};

class TestGHelpBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initBrqToolsResources();
        QCoreApplication::setOrganizationName(QStringLiteral("LumarettoTests-helpbox"));
        QCoreApplication::setApplicationName(QStringLiteral("Lumaretto"));
        // QDesktopServices::openUrl() now calls the recorder for these schemes. "file" and
        // "mailto" are included so that a link that should have been refused would show up in the
        // list rather than start a program.
        for (const char* scheme : {"https", "http", "file", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &mRecorder, "open");
    }
    // The handlers point to mRecorder, so they are taken back before the test object and its
    // recorder go away.
    void cleanupTestCase()
    {
        for (const char* scheme : {"https", "http", "file", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Clears what outlives a single test: the ignore list is a singleton and the recorder serves
    // all tests.
    void init()
    {
        mSandbox = std::make_unique<testsupport::OnlineTestSandbox>();
        GGlobalIgnoreList::instance()->resetIgnoredWarnings();
        mRecorder.urls.clear();
    }
    void cleanup()
    {
        GGlobalIgnoreList::instance()->resetIgnoredWarnings();
        // The observer set by displayedOnce() holds a reference to a local list of that test. It
        // is dropped before the metrics instance is deleted, so that nothing can be reported into
        // the dead list.
        Metrics::setEventObserver({});
        Metrics::deleteInstance();
        mSandbox.reset();
    }

    // The type decides here, not the ignore actions: both items allow IgnoreGlobally, yet only the
    // info box gets a close button.
    void errorsCannotBeClosed()
    {
        GHelpBox box(item(QStringLiteral("e"), GHelpItem::Error, GHelpItem::IgnoreGlobally), nullptr, nullptr);
        QVERIFY(!box.closeButton());
        GHelpBox info(item(QStringLiteral("i"), GHelpItem::Info, GHelpItem::IgnoreGlobally), nullptr, nullptr);
        QVERIFY(info.closeButton());
        QCOMPARE(info.closeButton()->size(), QSize(22, 22));
        QCOMPARE(info.styleSheet(), GWidgetStyles::HelpBoxStyle(GHelpItem::Info));
    }

    // The second row offers a choice between project and global, but the test passes no project
    // list. Only the global way is left, so no menu is needed.
    void closeWithoutMenu_data()
    {
        QTest::addColumn<int>("actions");
        QTest::newRow("ignore globally") << int(GHelpItem::IgnoreGlobally);
        QTest::newRow("or in project, without a project") << int(GHelpItem::IgnoreGloballyOrInProject);
    }
    void closeWithoutMenu()
    {
        QFETCH(int, actions);
        QWidget parent;
        // The parent owns the box, which is why it is created with new and not deleted here.
        auto* box = new GHelpBox(item(QStringLiteral("tip"), GHelpItem::Info, GHelpItem::IgnoreActions(actions)),
                                 nullptr, &parent);
        parent.show();
        QSignalSpy dismissed(box, &GHelpBox::dismissed);
        QTest::mouseClick(box->closeButton(), Qt::LeftButton);
        QVERIFY(!box->isVisible());
        QVERIFY(!box->findChild<QMenu*>());
        // Counted without waiting: a direct close has to emit the signal during the click.
        QCOMPARE(dismissed.size(), 1);
        QCOMPARE(dismissed.first().at(1).toString(), QStringLiteral("global"));
        QCOMPARE(GGlobalIgnoreList::instance()->ignoredWarnings(), QList<QString>{QStringLiteral("tip")});
    }

    // "chosen" is the index of the menu entry to trigger, and "how" is the text expected as second
    // argument of dismissed().
    void ignoreMenus_data()
    {
        QTest::addColumn<int>("actions");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("how");
        const QStringList project{"Ignore in project", "Ignore always"};
        const QStringList later{"Remind me later", "Don't show again"};
        QTest::newRow("in project") << int(GHelpItem::IgnoreGloballyOrInProject) << project << 0 << "project";
        QTest::newRow("always") << int(GHelpItem::IgnoreGloballyOrInProject) << project << 1 << "global";
        QTest::newRow("remind me later") << int(GHelpItem::IgnoreGloballyOrRemindMeLater) << later << 0 << "later";
        QTest::newRow("don't show again") << int(GHelpItem::IgnoreGloballyOrRemindMeLater) << later << 1 << "global";
    }
    void ignoreMenus()
    {
        QFETCH(int, actions);
        QFETCH(QStringList, entries);
        QFETCH(int, chosen);
        QFETCH(QString, how);
        ProjectIgnoreList project;
        GGlobalIgnoreList* global = GGlobalIgnoreList::instance();
        // Reminders expire quickly here.
        auto& timer = const_cast<QTimer&>(global->resetTimer());
        // The timer belongs to the shared list and outlives this test, so its normal interval is
        // set again at the end.
        timer.setInterval(100);

        QWidget parent;
        auto* box = new GHelpBox(item(QStringLiteral("news"), GHelpItem::Warning, GHelpItem::IgnoreActions(actions)),
                                 &project, &parent);
        parent.show();
        QSignalSpy dismissed(box, &GHelpBox::dismissed);
        QTest::mouseClick(box->closeButton(), Qt::LeftButton);
        // The click has to return while the menu is open. A menu run with exec() would block the
        // test here.
        auto* menu = box->findChild<QMenu*>(QStringLiteral("helpBoxIgnoreMenu"));
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts.append(action->text());
        QCOMPARE(texts, entries);
        // Opening the menu decides nothing yet; the box stays until an entry is chosen.
        QVERIFY(box->isVisible());

        menu->actions().at(chosen)->trigger();
        // Hidden at once; the operation follows on the next turn of the event loop.
        QVERIFY(!box->isVisible());
        QCOMPARE(dismissed.size(), 0);
        QTRY_COMPARE(dismissed.size(), 1);
        QCOMPARE(dismissed.first().at(0).toString(), QStringLiteral("news"));
        QCOMPARE(dismissed.first().at(1).toString(), how);
        // Each choice leaves its own trace. "project" is found only in the project's set and
        // "global" in the stored global list. "later" is in neither, yet isWarningIgnored() is
        // true for it until the timer fires.
        QCOMPARE(project.ids.contains(QStringLiteral("news")), how == QLatin1String("project"));
        QCOMPARE(global->ignoredWarnings().contains(QStringLiteral("news")), how == QLatin1String("global"));
        QCOMPARE(global->isWarningIgnored(QStringLiteral("news")), how != QLatin1String("project"));
        if (how == QLatin1String("later")) {
            QVERIFY(timer.isActive());
            QTRY_VERIFY(!global->isWarningIgnored(QStringLiteral("news")));
        }
        // Stopped first, because setInterval() on a running timer would start it again with the
        // long interval.
        timer.stop();
        timer.setInterval(GGlobalIgnoreList::remindMeLaterMs);
    }

    // Each solution appends its own index, so the list shows which one ran and how often.
    void solutions()
    {
        QList<int> runs;
        QWidget parent;
        auto* box = new GHelpBox(item(QStringLiteral("fix"), GHelpItem::Warning, GHelpItem::IgnoreGlobally,
                                      {GHelpItem::Solution(QStringLiteral("First"), [&runs] { runs.append(0); }),
                                       GHelpItem::Solution(QStringLiteral("Second"), [&runs] { runs.append(1); })}),
                                 nullptr, &parent);
        parent.show();
        QSignalSpy triggered(box, &GHelpBox::solutionTriggered);
        QPushButton* second = nullptr;
        for (QPushButton* button : box->findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String("Second"))
                second = button;
        }
        QVERIFY(second);
        QCOMPARE(second->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(second, Qt::LeftButton);
        QVERIFY(!box->isVisible());
        // The box is hidden by the click itself, but the solution must not have run yet;
        // QTRY_COMPARE then lets the event loop reach it.
        QVERIFY(runs.isEmpty());
        QTRY_COMPARE(runs, QList<int>{1});
        QCOMPARE(triggered.size(), 1);
        // The second argument is the index of the solution counted from zero, so "Second" gives 1.
        QCOMPARE(triggered.first().at(1).toInt(), 1);
    }

    void links()
    {
        GHelpBox box(GHelpItem(GHelpItem::Info, QStringLiteral("l"),
                               QStringLiteral("See <a href='https://x.test/a'>this</a>"), {},
                               GHelpItem::IgnoreGlobally),
                     nullptr, nullptr);
        QVERIFY(box.messageLabel()->text().contains(
            QStringLiteral("<a style='color: %1' href").arg(GWidgetStyles::HelpBoxLinkColor())));
        QCOMPARE(box.messageLabel()->textFormat(), Qt::RichText);
        // The label must not open links itself, otherwise they would bypass the scheme check
        // behind linkActivated().
        QVERIFY(!box.messageLabel()->openExternalLinks());

        QSignalSpy clicked(&box, &GHelpBox::urlClicked);
        // Called directly in place of a click on the label, which would need the position of the
        // link text.
        box.linkActivated(QStringLiteral("https://x.test/a"));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(mRecorder.urls, QList<QUrl>{QUrl(QStringLiteral("https://x.test/a"))});

        const QStringList refused{QStringLiteral("file:///etc/passwd"), QStringLiteral("mailto:a@b.test"),
                                  QStringLiteral("javascript:alert(1)"), QStringLiteral("lm://preferences")};
        const QStringList lines = testsupport::captureLogLines([&] {
            for (const QString& link : refused)
                box.linkActivated(link);
        });
        // Both counts are still 1 from the https link, so none of the four refused links was
        // signalled or opened.
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(mRecorder.urls.size(), 1);
        QCOMPARE(lines.filter(QStringLiteral("GHelpBox: refused to open a help link")).size(), refused.size());
        // The log tells that a link was refused but must not repeat its address.
        QVERIFY(lines.filter(QStringLiteral("passwd")).isEmpty());
    }

    void linkColourFollowsTheScheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("colour");
        QTest::newRow("light") << false << "#094fd1";
        QTest::newRow("dark") << true << "#98c3ff";
    }
    // The colour is written into the message when the box is built, so the palette has to be set
    // and updateColors() called before that. Both are put back before the comparison, so a failing
    // row can't pass its palette on to later tests.
    void linkColourFollowsTheScheme()
    {
        QFETCH(bool, dark);
        QFETCH(QString, colour);
        const QPalette original = QApplication::palette();
        QApplication::setPalette(dark ? GWidgetStyles::customDarkPalette() : QApplication::style()->standardPalette());
        GWidgetStyles::updateColors();
        GHelpBox box(GHelpItem(GHelpItem::Warning, QStringLiteral("c"),
                               QStringLiteral("<a href='https://x.test/1'>one</a> and <a href='https://x.test/2'>two</a>"),
                               {}, GHelpItem::IgnoreGlobally),
                     nullptr, nullptr);
        QApplication::setPalette(original);
        GWidgetStyles::updateColors();
        // Two matches, because every link of the message needs the colour, not just the first.
        QCOMPARE(box.messageLabel()->text().count(QStringLiteral("<a style='color: %1' href").arg(colour)), 2);
    }

    // Metrics must exist with tracking enabled before the first box is built, or there would be no
    // event to observe. Two boxes with the same id may report only one.
    void displayedOnce()
    {
        Metrics::createInstance(QStringLiteral("12345678"));
        Metrics::instance()->setTrackingEnabled(true);
        QStringList events;
        Metrics::setEventObserver([&events](const QString& event, const QJsonObject& properties) {
            // Joins event name and id, giving for example "help item displayed first".
            events.append(event + QLatin1Char(' ') + properties.value(QStringLiteral("id")).toString());
        });
        QVERIFY(GSettings().isNewHelpItem(QStringLiteral("first")));
        GHelpBox one(item(QStringLiteral("first"), GHelpItem::Info, GHelpItem::IgnoreGlobally), nullptr, nullptr);
        GHelpBox again(item(QStringLiteral("first"), GHelpItem::Info, GHelpItem::IgnoreGlobally), nullptr, nullptr);
        QTRY_COMPARE(events, QStringList{QStringLiteral("help item displayed first")});
        QVERIFY(!GSettings().isNewHelpItem(QStringLiteral("first")));
    }

private:
    UrlRecorder mRecorder;
    std::unique_ptr<testsupport::OnlineTestSandbox> mSandbox;
};

LUMARETTO_TEST_MAIN(TestGHelpBox)
#include "tst_ghelpbox.moc"
