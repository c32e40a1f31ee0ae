#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class QObject;

// One short message a window can show: an information, a warning or an
// error with an id by which the user ignores it, a rich-text message,
// optional solutions (buttons that do something) and the ways it may be
// dismissed.
class GHelpItem
{
public:
    enum Type { Info = 0, Warning = 1, Error = 2 };
    enum IgnoreActions { IgnoreGlobally = 0, IgnoreGloballyOrInProject = 1, IgnoreGloballyOrRemindMeLater = 2 };

    // A button text and what the button does.
    class Solution
    {
    public:
        Solution(const QString& description, std::function<void()> action);
        // Sets the target's Qt property of that name; nothing once the target is gone.
        Solution(const QString& description, QObject* target, const QString& propertyName, const QVariant& value);

        QString description() const { return mDescription; }
        void exec() const;

    private:
        QString mDescription;
        std::function<void()> mAction;
    };

    GHelpItem() = default;
    GHelpItem(Type type, const QString& id, const QString& message, const QList<Solution>& solutions,
              IgnoreActions ignoreActions);

    Type type() const { return mType; }
    QString id() const { return mId; }
    QString message() const { return mMessage; }
    QList<Solution> solutions() const { return mSolutions; }
    IgnoreActions ignoreActions() const { return mIgnoreActions; }

    bool isValid() const { return !mId.isEmpty() && !mMessage.isEmpty(); }
    // Plain text: the type's prefix, the message with its line breaks and one
    // line per solution.
    QString toString() const;

private:
    Type mType = Info;
    QString mId;
    QString mMessage;
    QList<Solution> mSolutions;
    IgnoreActions mIgnoreActions = IgnoreGloballyOrInProject;
};

// A help item from the maker's news feed, with the days since the first
// start of the program on which it applies.
class GServerHelpItem : public GHelpItem
{
public:
    GServerHelpItem() = default;
    GServerHelpItem(Type type, const QString& id, const QString& message, IgnoreActions ignoreActions,
                    int minDaysSinceFirstStart, int maxDaysSinceFirstStart, bool splitTest);

    int minDaysSinceFirstStart() const { return mMinDays; }
    int maxDaysSinceFirstStart() const { return mMaxDays; }
    // Whether today lies in the item's range of days since the first start.
    bool hasMatch() const;
    bool splitTestActive() const { return mSplitTest; }

    // Feed text made fit for a rich-text label: line breaks, bold, italics
    // and http(s) links stay, every other character of markup is escaped.
    static QString sanitizedMessage(const QString& text);

private:
    int mMinDays = 0;
    int mMaxDays = 0;
    bool mSplitTest = false;
};
