/*
 * Holds the data and rules behind help messages: what a solution does when run, how an item reads
 * as text, on which days a feed item applies and which markup its text may keep. A solution stores
 * its work as one function, whether it was given a callback or a property to set, so exec() treats
 * both alike. sanitizedMessage is static and is not applied by the GServerHelpItem constructor, so
 * a caller must run feed text through it before building the item.
 */
#include "online/ghelpitem.h"

#include "base/gsettings.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

GHelpItem::Solution::Solution(const QString& description, std::function<void()> action)
    : mDescription(description)
    , mAction(std::move(action))
{
}

GHelpItem::Solution::Solution(const QString& description, QObject* target, const QString& propertyName,
                              const QVariant& value)
    : mDescription(description)
{
    // The action may run long after the item was made, so it holds a guarded pointer and its own
    // copies of the name and value.
    QPointer<QObject> guarded(target);
    const QByteArray name = propertyName.toUtf8();
    mAction = [guarded, name, value] {
        if (guarded)
            guarded->setProperty(name.constData(), value);
    };
}

void GHelpItem::Solution::exec() const
{
    // Calling an empty std::function would throw, so a solution without an action does nothing.
    if (mAction)
        mAction();
}

GHelpItem::GHelpItem(Type type, const QString& id, const QString& message, const QList<Solution>& solutions,
                     IgnoreActions ignoreActions)
    : mType(type)
    , mId(id)
    , mMessage(message)
    , mSolutions(solutions)
    , mIgnoreActions(ignoreActions)
{
}

QString GHelpItem::toString() const
{
    QString text;
    switch (mType) {
    case Info:
        text = QStringLiteral("Info: ");
        break;
    case Warning:
        text = QStringLiteral("Warning: ");
        break;
    case Error:
        text = QStringLiteral("Error: ");
        break;
    }
    // The replacement works on a copy, since replace() changes its string in place. Only this
    // exact spelling becomes a new line, and it is the one sanitizedMessage writes. A warning
    // "a<br/>b" gives "Warning: a", then "b" on the next line.
    text += QString(mMessage).replace(QStringLiteral("<br/>"), QStringLiteral("\n"));
    for (const Solution& solution : mSolutions)
        text += QStringLiteral("\n - Solution: ") + solution.description();
    return text;
}

GServerHelpItem::GServerHelpItem(Type type, const QString& id, const QString& message, IgnoreActions ignoreActions,
                                 int minDaysSinceFirstStart, int maxDaysSinceFirstStart, bool splitTest)
    : GHelpItem(type, id, message, {}, ignoreActions)
    , mMinDays(minDaysSinceFirstStart)
    , mMaxDays(maxDaysSinceFirstStart)
    , mSplitTest(splitTest)
{
}

bool GServerHelpItem::hasMatch() const
{
    const QDate firstStart = GSettings().firstStartDate();
    // Before the first start has been recorded, today is that day.
    const qint64 days = firstStart.isValid() ? firstStart.daysTo(QDate::currentDate()) : 0;
    // Both ends count. With a range of 7 to 10, an item matches when the first start was 10 days
    // ago and no longer matches a day later. The default range of 0 to 0 covers just the first
    // day.
    return days >= mMinDays && days <= mMaxDays;
}

// Walks the text once, copying known tags and entities in a fixed form and escaping everything
// else one character at a time. The patterns are anchored with \A to the rest of the text, so they
// match only at position i. For example, "<B>5 < 6</B>" becomes "<b>5 &lt; 6</b>".
QString GServerHelpItem::sanitizedMessage(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\A<br\\s*/?>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression simpleTag(QStringLiteral("\\A<(/?)([bi])>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression linkStart(
        QStringLiteral("\\A<a\\s+href\\s*=\\s*(?:\"([^\"<>]*)\"|'([^'<>]*)')\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression linkEnd(QStringLiteral("\\A</a\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression entity(QStringLiteral("\\A&(?:[A-Za-z]{2,8}|#[0-9]{1,6});"));

    QString result;
    for (qsizetype i = 0; i < text.size();) {
        const QStringView rest = QStringView(text).mid(i);
        QRegularExpressionMatch match;
        if (text.at(i) == QLatin1Char('<')) {
            if ((match = lineBreak.match(rest)).hasMatch()) {
                result += QStringLiteral("<br/>");
            } else if ((match = simpleTag.match(rest)).hasMatch()) {
                result += QLatin1Char('<') + match.captured(1) + match.captured(2).toLower() + QLatin1Char('>');
            } else if ((match = linkEnd.match(rest)).hasMatch()) {
                result += QStringLiteral("</a>");
            } else if ((match = linkStart.match(rest)).hasMatch()) {
                // The two quote styles are separate groups, and the one that took no part in the
                // match is null.
                const QString href = match.captured(1).isNull() ? match.captured(2) : match.captured(1);
                const QUrl url(href, QUrl::StrictMode);
                // QUrl gives the scheme in lower case, so "HTTPS" passes too. A refused target
                // still yields a bare "<a>", so the "</a>" that follows keeps its partner.
                if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
                    result += QStringLiteral("<a href=\"") + href.toHtmlEscaped() + QStringLiteral("\">");
                else
                    result += QStringLiteral("<a>");
            }
        } else if (text.at(i) == QLatin1Char('&')) {
            // A complete entity such as "&amp;" is kept, as escaping it again would show its code
            // to the reader. A lone "&" falls through and is escaped.
            if ((match = entity.match(rest)).hasMatch())
                result += match.captured(0);
        }
        // match is fresh in each round and holds a hit only if a branch above accepted the text,
        // which is then skipped whole.
        if (match.hasMatch()) {
            i += match.capturedLength(0);
            continue;
        }
        result += QString(text.at(i)).toHtmlEscaped();
        ++i;
    }
    return result;
}
