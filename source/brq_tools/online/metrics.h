#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

// Usage metrics: events with properties, recorded only with the user's
// consent. Records wait in a queue until the network part exists; nothing is
// sent yet.
class Metrics : public QObject
{
    Q_OBJECT
public:
    struct Record
    {
        enum Kind { Event, Properties };
        Kind kind = Event;
        QString name; // the event name; empty for a property record
        QVariantMap properties;
    };

    // Becomes the process-wide instance until it is destroyed.
    explicit Metrics(QObject* parent = nullptr);
    ~Metrics() override;

    static Metrics* instance();

    // Once: prepares sending and hands over everything queued so far.
    void initNetworkAccessManager();
    bool networkInitialized() const { return mNetworkInitialized; }

    static void submitStartEvent();
    static void submitFirstStartEvent();

    // Records not sent yet, in queue order (also those made before an instance existed).
    static QList<Record> queuedRecords();
    static void clearQueue();

private:
    static void enqueue(const Record& record);

    bool mNetworkInitialized = false;
    static Metrics* sInstance;
    static QList<Record> sQueue;
};
