#include "online/issuesfromwebpagereceiver.h"

#include "base/gdebug.h"
#include "online/ghttpspolicy.h"
#include "online/gonlineenvironment.h"
#include "online/gurlprovider.h"
#include "online/splittestmanager.h"

#include <QCoreApplication>
#include <QJsonParseError>
#include <QMap>
#include <QNetworkReply>
#include <QSslError>

#include <climits>

namespace {

bool isUnitTest()
{
    return QCoreApplication::applicationName().endsWith(QLatin1String("unit_tests"));
}

} // namespace

IssuesFromWebpageReceiver::IssuesFromWebpageReceiver()
    : mNetworkManager(this)
{
    connect(&mNetworkManager, &QNetworkAccessManager::finished, this, &IssuesFromWebpageReceiver::replyFinished);
    connect(&mNetworkManager, &QNetworkAccessManager::sslErrors, this, &IssuesFromWebpageReceiver::sslErrors);
}

void IssuesFromWebpageReceiver::setPostProcessor(IIssuePostProcessor* processor)
{
    mPostProcessor = processor;
}

QByteArray IssuesFromWebpageReceiver::userAgent()
{
    return QByteArrayLiteral("BrqToolsNews/1.0");
}

void IssuesFromWebpageReceiver::requestNews(const QString& exporter, int apiVersion)
{
    QSharedPointer<GUrlProvider> provider = theOnlineEnvironment().urlProvider();
    if (!provider)
        provider = QSharedPointer<GUrlProvider>::create(QCoreApplication::applicationName());
    const QUrl url = provider->newsUrl(exporter, apiVersion);
    const QString refusal = GHttpsPolicy::refusal(url);
    if (!refusal.isEmpty()) {
        GDebug("IssuesFromWebpageReceiver", GDebug::Warning) << "news request refused:" << refusal;
        mCurrentReply.clear();
        return;
    }
    QNetworkRequest request = GHttpsPolicy::request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    get(request);
}

void IssuesFromWebpageReceiver::get(const QNetworkRequest& request)
{
    mCurrentReply = mNetworkManager.get(request);
}

void IssuesFromWebpageReceiver::sslErrors(QNetworkReply*, const QList<QSslError>& errors)
{
    GHttpsPolicy::logSslErrors("IssuesFromWebpageReceiver", errors);
}

void IssuesFromWebpageReceiver::replyFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != mCurrentReply)
        return;
    mCurrentReply.clear();

    const GHttpsPolicy::Redirect redirect = GHttpsPolicy::redirectOf(reply);
    if (redirect.present) {
        if (redirect.refusal.isEmpty())
            get(GHttpsPolicy::redirected(reply->request(), redirect.target));
        else
            GDebug("IssuesFromWebpageReceiver", GDebug::Warning) << "news redirect refused:" << redirect.refusal;
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        if (isUnitTest()) {
            const QString text = QStringLiteral("connection error: %1 (%2)")
                                     .arg(reply->errorString())
                                     .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
            GDebug("IssuesFromWebpageReceiver", GDebug::Warning) << text;
        }
        return;
    }

    const QByteArray body = reply->readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        // The body is the server's: only a short excerpt goes to the log.
        GDebug("IssuesFromWebpageReceiver", GDebug::Warning)
            << "JSON parser error:" << error.errorString() << GHttpsPolicy::excerpt(body);
        return;
    }

    QList<GServerHelpItem> items = parseItems(document);
    filterItems(items);
    if (mPostProcessor)
        mPostProcessor->postProcess(items);
    trackSplitTests(items);
    QList<GHelpItem> published;
    published.reserve(items.size());
    for (const GServerHelpItem& item : std::as_const(items))
        published.append(item);
    emit updateHelpItems(category(), published);
}

QList<GServerHelpItem> IssuesFromWebpageReceiver::parseItems(const QJsonDocument& document)
{
    QList<GServerHelpItem> items;
    if (document.isArray() && document.array().isEmpty())
        return items;
    if (!document.isObject()) {
        GDebug("IssuesFromWebpageReceiver", GDebug::Warning) << "expected object or empty list";
        return items;
    }
    const QJsonObject top = document.object();
    // QJsonObject keeps its keys in ascending order.
    for (auto it = top.constBegin(); it != top.constEnd(); ++it) {
        GServerHelpItem item;
        if (it.value().isObject())
            item = parseHelpItem(it.key(), it.value().toObject(), false);
        else if (it.value().isArray())
            item = parseSplitTestItem(it.key(), it.value().toArray());
        if (item.isValid())
            items.append(item);
    }
    return items;
}

GServerHelpItem IssuesFromWebpageReceiver::parseHelpItem(const QString& id, const QJsonObject& object, bool splitTest)
{
    const QString message = object.value(QStringLiteral("message")).toString();
    const QString typeName = object.value(QStringLiteral("type")).toString(QStringLiteral("info"));
    GHelpItem::Type type;
    if (typeName == QLatin1String("info"))
        type = GHelpItem::Info;
    else if (typeName == QLatin1String("warning"))
        type = GHelpItem::Warning;
    else
        return GServerHelpItem();
    if (message.isEmpty())
        return GServerHelpItem();

    const QString ignoreName = object.value(QStringLiteral("ignoreAction")).toString();
    GHelpItem::IgnoreActions ignoreActions = GHelpItem::IgnoreGloballyOrInProject;
    if (ignoreName == QLatin1String("IgnoreGlobally"))
        ignoreActions = GHelpItem::IgnoreGlobally;
    else if (ignoreName == QLatin1String("IgnoreGloballyOrRemindMeLater"))
        ignoreActions = GHelpItem::IgnoreGloballyOrRemindMeLater;

    const int minDays = object.value(QStringLiteral("minDaysSinceFirstStart")).toInt(0);
    const int maxDays = object.value(QStringLiteral("maxDaysSinceFirstStart")).toInt(INT_MAX);
    return GServerHelpItem(type, id, GServerHelpItem::sanitizedMessage(message), ignoreActions, minDays, maxDays,
                           splitTest);
}

GServerHelpItem IssuesFromWebpageReceiver::parseSplitTestItem(const QString& testName, const QJsonArray& treatments)
{
    QMap<QString, QJsonObject> byTreatment;
    QList<QString> names;
    for (const QJsonValue& value : treatments) {
        const QJsonObject element = value.toObject();
        const QString treatment = element.value(QStringLiteral("treatment")).toString();
        if (!value.isObject() || element.isEmpty() || treatment.isEmpty())
            return GServerHelpItem();
        if (!byTreatment.contains(treatment))
            names.append(treatment);
        // A later element of the same treatment counts.
        byTreatment.insert(treatment, element);
    }
    SplitTestManager::addTest(testName, names);
    const QString chosen = SplitTestManager::treatmentForTest(testName, SplitTestManager::Hidden);
    return parseHelpItem(testName, byTreatment.value(chosen), true);
}

void IssuesFromWebpageReceiver::filterItems(QList<GServerHelpItem>& items)
{
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (!items.at(i).hasMatch())
            items.removeAt(i);
    }
}

void IssuesFromWebpageReceiver::trackSplitTests(const QList<GServerHelpItem>& items)
{
    for (const GServerHelpItem& item : items) {
        if (item.splitTestActive())
            SplitTestManager::treatmentForTest(item.id(), SplitTestManager::Visible);
    }
}
