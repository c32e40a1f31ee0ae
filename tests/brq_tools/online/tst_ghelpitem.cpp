/*
 * Checks help items as plain data, without any widget: when they are valid, how they read as text,
 * how their solutions run and on which days a server item applies. It also fixes which markup of a
 * server message survives as markup and which is turned into visible text. Most tests are tables
 * of input and expected result. The day ranges depend on the first start date in the settings, so
 * every test gets a fresh sandbox.
 */
#include "testmain.h"

#include "base/gsettings.h"
#include "online/ghelpitem.h"
#include "onlinetestsupport.h"

#include <QDate>
#include <climits>

class TestGHelpItem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("LumarettoTests-helpitem"));
        QCoreApplication::setApplicationName(QStringLiteral("Lumaretto"));
    }
    void init() { mSandbox = std::make_unique<testsupport::OnlineTestSandbox>(); }
    void cleanup() { mSandbox.reset(); }

    void defaults()
    {
        // A default item has neither id nor message, and is therefore invalid.
        const GHelpItem item;
        QCOMPARE(item.type(), GHelpItem::Info);
        QCOMPARE(item.ignoreActions(), GHelpItem::IgnoreGloballyOrInProject);
        QVERIFY(item.solutions().isEmpty());
        QVERIFY(!item.isValid());
    }

    void validity_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("valid");
        QTest::newRow("both") << "a" << "text" << true;
        QTest::newRow("no id") << "" << "text" << false;
        QTest::newRow("no message") << "a" << "" << false;
    }
    void validity()
    {
        QFETCH(QString, id);
        QFETCH(QString, message);
        QFETCH(bool, valid);
        QCOMPARE(GHelpItem(GHelpItem::Warning, id, message, {}, GHelpItem::IgnoreGlobally).isValid(), valid);
    }

    // The type column is an int, so that a row can also carry a value outside the enum.
    void textForms_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("solutions");
        QTest::addColumn<QString>("expected");
        // The line break becomes a newline, and each solution follows on a line of its own.
        QTest::newRow("warning with a solution")
            << int(GHelpItem::Warning) << "two<br/>words" << QStringList{"Fix it"}
            << "Warning: two\nwords\n - Solution: Fix it";
        QTest::newRow("info, two solutions")
            << int(GHelpItem::Info) << "note" << QStringList{"a", "b"} << "Info: note\n - Solution: a\n - Solution: b";
        QTest::newRow("error") << int(GHelpItem::Error) << "broken" << QStringList{} << "Error: broken";
        // Only the exact spelling is a line break.
        QTest::newRow("other breaks stay") << int(GHelpItem::Info) << "a<BR/>b<br>c" << QStringList{}
                                           << "Info: a<BR/>b<br>c";
        // 7 is no known type, so the text has no prefix such as "Info: " and consists of the
        // message alone.
        QTest::newRow("unknown type") << 7 << "x" << QStringList{} << "x";
    }
    void textForms()
    {
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QStringList, solutions);
        QFETCH(QString, expected);
        QList<GHelpItem::Solution> list;
        // The functions stay empty because only the descriptions enter the text.
        for (const QString& description : solutions)
            list.append(GHelpItem::Solution(description, std::function<void()>()));
        const GHelpItem item(GHelpItem::Type(type), QStringLiteral("id"), message, list, GHelpItem::IgnoreGlobally);
        QCOMPARE(item.toString(), expected);
    }

    // Covers both kinds of solution, one that calls a function and one that sets a property on an
    // object. Each can be run repeatedly, and an empty function is simply not called.
    void solutions()
    {
        int calls = 0;
        GHelpItem::Solution counting(QStringLiteral("count"), [&calls] { ++calls; });
        counting.exec();
        counting.exec();
        QCOMPARE(calls, 2);
        GHelpItem::Solution(QStringLiteral("nothing"), std::function<void()>()).exec();

        auto* target = new QObject;
        // "answer" is not declared by QObject, so setting it creates a dynamic property that the
        // test can read back.
        GHelpItem::Solution setter(QStringLiteral("set"), target, QStringLiteral("answer"), 42);
        setter.exec();
        QCOMPARE(target->property("answer").toInt(), 42);
        // Reset in between, otherwise the second run could do nothing and the value would still be
        // 42.
        target->setProperty("answer", 0);
        setter.exec();
        QCOMPARE(target->property("answer").toInt(), 42);
        QCOMPARE(setter.description(), QStringLiteral("set"));
        delete target;
        // A solution that outlives its target does nothing.
        setter.exec();

        // Items copy their solutions.
        const GHelpItem item(GHelpItem::Info, QStringLiteral("i"), QStringLiteral("m"), {counting},
                             GHelpItem::IgnoreGlobally);
        // The copied function still refers to the same counter, so running it raises calls from 2
        // to 3.
        GHelpItem copy = item;
        copy.solutions().first().exec();
        QCOMPARE(calls, 3);
    }

    // Both ends of the range count: with 5..10, day 10 matches and day 11 does not. The day of the
    // first start is day 0, and INT_MAX leaves the end open.
    void daysSinceFirstStart_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("matches");
        QTest::newRow("first day, 0..0") << 0 << 0 << 0 << true;
        QTest::newRow("second day, 0..0") << 1 << 0 << 0 << false;
        QTest::newRow("open end from its minimum") << 3 << 3 << INT_MAX << true;
        QTest::newRow("before the minimum") << 2 << 3 << INT_MAX << false;
        QTest::newRow("long ago, open end") << 4000 << 0 << INT_MAX << true;
        QTest::newRow("on the maximum") << 10 << 5 << 10 << true;
        QTest::newRow("past the maximum") << 11 << 5 << 10 << false;
    }
    // Moves the first start back by daysAgo days, so an item with minimum 3 matches when the
    // stored date is three days before today.
    void daysSinceFirstStart()
    {
        QFETCH(int, daysAgo);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(bool, matches);
        GSettings().setValue(QStringLiteral("firstStartDate"), QDate::currentDate().addDays(-daysAgo));
        const GServerHelpItem item(GHelpItem::Info, QStringLiteral("n"), QStringLiteral("m"),
                                   GHelpItem::IgnoreGlobally, minimum, maximum, true);
        QCOMPARE(item.hasMatch(), matches);
        // Returns the last constructor argument unchanged; it has no part in the day match.
        QVERIFY(item.splitTestActive());
        QVERIFY(item.solutions().isEmpty());
    }

    // Breaks, bold, italics and web links are kept in one normalized spelling. Any other tag is
    // escaped, so the reader sees it as text instead of the label interpreting it.
    void feedMessagesLoseTheirMarkup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Hello world" << "Hello world";
        // All spellings become the lower-case form with a slash, the only one that toString()
        // turns into a newline.
        QTest::newRow("breaks") << "a<br>b<BR />c<br/>d" << "a<br/>b<br/>c<br/>d";
        QTest::newRow("bold and italics") << "<b>x</b> <I>y</I>" << "<b>x</b> <i>y</i>";
        // The ampersand inside the address is escaped too, since it stands in an attribute value.
        QTest::newRow("https link") << "<a href=\"https://x.test/a?b=1&c=2\">go</a>"
                                    << "<a href=\"https://x.test/a?b=1&amp;c=2\">go</a>";
        QTest::newRow("single quotes") << "<a href='http://x.test'>go</a>" << "<a href=\"http://x.test\">go</a>";
        // Only http and https addresses are kept. The tag itself stays, but without an address
        // there is nothing to open.
        QTest::newRow("file link") << "<a href=\"file:///etc/passwd\">go</a>" << "<a>go</a>";
        QTest::newRow("script") << "<script>alert(1)</script>" << "&lt;script&gt;alert(1)&lt;/script&gt;";
        QTest::newRow("image") << "<img src=\"https://x.test/p.png\">" << "&lt;img src=&quot;https://x.test/p.png&quot;&gt;";
        // An opening tag with anything besides the address is escaped as a whole, while its
        // closing tag is judged separately and stays.
        QTest::newRow("link with more attributes")
            << "<a href=\"https://x.test\" onclick=\"x\">go</a>"
            << "&lt;a href=&quot;https://x.test&quot; onclick=&quot;x&quot;&gt;go</a>";
        // Entities that are already complete stay as they are; only the single ampersand is
        // escaped, so nothing is escaped twice.
        QTest::newRow("entities") << "R&amp;D &copy; &#169; & more" << "R&amp;D &copy; &#169; &amp; more";
        QTest::newRow("lone bracket") << "1 < 2 > 0" << "1 &lt; 2 &gt; 0";
    }
    void feedMessagesLoseTheirMarkup()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(GServerHelpItem::sanitizedMessage(text), expected);
    }

private:
    std::unique_ptr<testsupport::OnlineTestSandbox> mSandbox;
};

LUMARETTO_TEST_MAIN(TestGHelpItem)
#include "tst_ghelpitem.moc"
