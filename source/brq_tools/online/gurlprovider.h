#pragma once

#include <QMap>
#include <QString>
#include <QUrl>

class QUrlQuery;

// Builds every web address the application opens or calls, and the local
// documents it shows. Each address is a virtual getter so that a derived
// provider can move one of them; all network addresses derive from the two
// base addresses.
class GUrlProvider
{
public:
    explicit GUrlProvider(const QString& applicationName);
    virtual ~GUrlProvider();

    // A page of the maker's web site behind the redirect endpoint.
    virtual QUrl url(const QString& key, const QMap<QString, QString>& params) const;
    virtual QUrl feedBackUrl() const;
    virtual QUrl updateCheckUrl(bool beta) const;
    virtual QUrl documentationUrl() const;
    virtual QUrl supportUrl() const;
    virtual QUrl tutorialsUrl(bool gettingStarted, const QString& exporter) const;
    virtual QUrl shareUrl(const QString& service) const;
    virtual QUrl newsUrl(const QString& exporter, int apiVersion) const;
    virtual QUrl licenseAgreementUrl() const;
    virtual QUrl acknowledgementsUrl() const;
    // Absolute, without a trailing "/"; the update feed lives on the first,
    // everything else on the secure one.
    virtual QString baseUrlString() const;
    virtual QString secureUrlString() const;

    // Appends "p", "utm_source" and "lang".
    void addApplicationName(QUrlQuery& query) const;
    // Sets "exporter" to the given name, else to the current document's
    // data format; adds nothing when both are empty.
    void addExporter(QMap<QString, QString>& params, const QString& exporter) const;

    QString applicationName() const { return mApplicationName; }

private:
    QString mApplicationName;
};
