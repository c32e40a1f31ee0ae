#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPlainTextEdit;
class QPushButton;
class QSslError;
class QTabWidget;
class QVBoxLayout;

// The window for talking to the maker: quick feedback, a support question,
// a feature request or a bug report on four tabs, or, after a crash, a
// description and the crash log. "Send" posts a small XML report; only the
// server's confirmation closes the dialog.
class FeedbackDialog : public QDialog
{
    Q_OBJECT
public:
    enum Tab { QuickFeedbackTab = 0, SupportQuestionTab, FeatureRequestTab, BugReportTab };

    explicit FeedbackDialog(QWidget* parent);
    FeedbackDialog(QWidget* parent, const QMap<QString, QVariant>& extraInformation,
                   const QStringList& extraItemNames);
    // A crash log that is not a null string selects crash-report mode.
    FeedbackDialog(QWidget* parent, const QMap<QString, QVariant>& extraInformation,
                   const QStringList& extraItemNames, const QString& crashLog);
    ~FeedbackDialog() override;

    // Offers the first crash log written since the last check.
    static void presentDialogIfCrashed();
    // What "--report-crash" does: offers the crash report, then returns the
    // program's exit status, 1.
    static int runCrashReportOption();

    bool isCrashReport() const { return !mCrashLog.isNull(); }
    // The report that "Send" would post now to the current tab's kind.
    QByteArray buildReport() const;
    QPushButton* sendButton() const { return mSendButton; }
    QTabWidget* tabWidget() const { return mTabWidget; }
    QDialog* progressDialog() const { return mProgressDialog; }

    static QString privacyPolicyUrl();

public slots:
    // Sends; closes only once the server confirmed.
    void accept() override;

    void replyFinished(QNetworkReply* reply);
    void sendFeedback(const QUrl& url);
    void updateSendButton();
    void includeMailAddress(Qt::CheckState state);
    void currentTabChanged(int index);
    void sslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    void addMailField(QVBoxLayout* layout);
    QPlainTextEdit* addTextEdit(QVBoxLayout* layout, const QString& name, QSizePolicy::Policy vertical);
    QLineEdit* addTopic(QVBoxLayout* layout, const QString& name);
    QString includedMailAddress() const;
    QString reportType() const;
    void post(const QNetworkRequest& request);
    void showProgress();
    void hideProgress();
    void showFailure(QWidget* parent, const QString& text);

    QNetworkAccessManager* mNetworkManager = nullptr;
    QMap<QString, QVariant> mExtraInformation;
    QStringList mExtraItemNames;
    QString mCrashLog;
    QTabWidget* mTabWidget = nullptr;
    QCheckBox* mIncludeMail = nullptr;
    QLineEdit* mMailEdit = nullptr;
    QPlainTextEdit* mQuickFeedback = nullptr;
    QLineEdit* mSupportTopic = nullptr;
    QPlainTextEdit* mSupportQuestion = nullptr;
    QComboBox* mImportance = nullptr;
    QPlainTextEdit* mFeatureText = nullptr;
    QLineEdit* mFeatureTopic = nullptr;
    QLineEdit* mBugTopic = nullptr;
    QPlainTextEdit* mBugExpectation = nullptr;
    QPlainTextEdit* mBugSteps = nullptr;
    QCheckBox* mCritical = nullptr;
    QPlainTextEdit* mCrashDescription = nullptr;
    QPlainTextEdit* mCrashLogView = nullptr;
    QPushButton* mAbortButton = nullptr;
    QPushButton* mSendButton = nullptr;
    QPointer<QNetworkReply> mCurrentReply;
    QDialog* mProgressDialog = nullptr;
    // The report in flight, posted again as it is when the server redirects.
    QByteArray mReport;
    QString mFeedbackHost;
};
