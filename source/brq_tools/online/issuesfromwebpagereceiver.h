#pragma once

#include "online/ghelpitem.h"
#include "online/ghelpitemprovider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>

class QNetworkReply;
class QSslError;

// Lets a host adjust the news items before they are published.
class IIssuePostProcessor
{
public:
    virtual ~IIssuePostProcessor() = default;
    virtual void postProcess(QList<GServerHelpItem>& items) = 0;
};

// Fetches the maker's news document (JSON) and publishes its entries as
// help items of the category "server feed": plain items and split tests,
// of which one treatment per installation is shown. Items that do not
// apply to this installation are left out.
class IssuesFromWebpageReceiver : public GHelpItemProvider
{
    Q_OBJECT
public:
    IssuesFromWebpageReceiver();

    // Not owned; null switches post-processing off.
    void setPostProcessor(IIssuePostProcessor* processor);
    void requestNews(const QString& exporter, int apiVersion);

    QList<GServerHelpItem> parseItems(const QJsonDocument& document);
    GServerHelpItem parseHelpItem(const QString& id, const QJsonObject& object, bool splitTest);
    GServerHelpItem parseSplitTestItem(const QString& testName, const QJsonArray& treatments);
    void filterItems(QList<GServerHelpItem>& items);
    void trackSplitTests(const QList<GServerHelpItem>& items);

    static QByteArray userAgent();
    static QString category() { return QStringLiteral("server feed"); }

public slots:
    void replyFinished(QNetworkReply* reply);
    void sslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    void get(const QNetworkRequest& request);

    QNetworkAccessManager mNetworkManager;
    IIssuePostProcessor* mPostProcessor = nullptr;
    QPointer<QNetworkReply> mCurrentReply;
};
