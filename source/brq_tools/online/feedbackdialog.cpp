#include "online/feedbackdialog.h"

#include "base/gapplicationservices.h"
#include "base/gdebug.h"
#include "base/gsettings.h"
#include "base/simplexmlwriter.h"
#include "online/feedbackpage.h"
#include "online/gcrashlogcollector.h"
#include "online/ghttpspolicy.h"
#include "online/gonlineenvironment.h"
#include "online/gurlprovider.h"
#include "widgets/gfiledialog.h"
#include "widgets/gmodaldialogs.h"
#include "widgets/gspinner.h"
#include "widgets/widgethelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSslError>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Server texts shown to the user are cut to this many characters.
constexpr int kShownAnswerLength = 1000;

QSharedPointer<GUrlProvider> urlProvider()
{
    QSharedPointer<GUrlProvider> provider = theOnlineEnvironment().urlProvider();
    return provider ? provider : QSharedPointer<GUrlProvider>::create(QCoreApplication::applicationName());
}

QLabel* addLabel(QVBoxLayout* layout, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

} // namespace

FeedbackDialog::FeedbackDialog(QWidget* parent)
    : FeedbackDialog(parent, {}, {}, QString())
{
}

FeedbackDialog::FeedbackDialog(QWidget* parent, const QMap<QString, QVariant>& extraInformation,
                               const QStringList& extraItemNames)
    : FeedbackDialog(parent, extraInformation, extraItemNames, QString())
{
}

FeedbackDialog::FeedbackDialog(QWidget* parent, const QMap<QString, QVariant>& extraInformation,
                               const QStringList& extraItemNames, const QString& crashLog)
    : QDialog(parent)
    , mExtraInformation(extraInformation)
    , mExtraItemNames(extraItemNames)
    , mCrashLog(crashLog)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* mainLayout = new QVBoxLayout(this);
    setModal(true);
    setWindowModality(Qt::WindowModal);
    const QString appName = QGuiApplication::applicationDisplayName();

    if (isCrashReport()) {
        setWindowTitle(tr("%1 crash reporter").arg(appName));
        setWindowIcon(QIcon());
        auto* page = new FeedbackPage(this, QStringLiteral("bug.svg"));
        mainLayout->addWidget(page);
        QVBoxLayout* content = page->contentLayout();
        addLabel(content,
                 tr("<b>Sorry, %1 crashed!</b><br><br>Please describe what you did just before the crash. (optional)")
                     .arg(appName.toHtmlEscaped()),
                 page);
        mCrashDescription = addTextEdit(content, QStringLiteral("crashDescription"), QSizePolicy::Preferred);
        addLabel(content, tr("You are sending the following information:"), page);
        mCrashLogView = addTextEdit(content, QStringLiteral("crashLog"), QSizePolicy::Expanding);
        mCrashLogView->setPlainText(mCrashLog);
        mCrashLogView->setReadOnly(true);
        mCrashLogView->setLineWrapMode(QPlainTextEdit::NoWrap);
        addMailField(content);
    } else {
        mTabWidget = new QTabWidget(this);
        WidgetHelper::ignoreWheelEvents(mTabWidget->tabBar());
        // All four tab titles stay readable at the dialog's smallest size.
        mTabWidget->setUsesScrollButtons(false);
        mTabWidget->tabBar()->setElideMode(Qt::ElideNone);
        mainLayout->addWidget(mTabWidget);

        auto* quick = new FeedbackPage(mTabWidget, QStringLiteral("feedback.svg"));
        addLabel(quick->contentLayout(), tr("What do you like, what can we do better?"), quick);
        mQuickFeedback = addTextEdit(quick->contentLayout(), QStringLiteral("quickFeedback"), QSizePolicy::Expanding);
        mTabWidget->addTab(quick, tr("Quick Feedback"));

        auto* support = new FeedbackPage(mTabWidget, QStringLiteral("question.svg"));
        mSupportTopic = addTopic(support->contentLayout(), QStringLiteral("supportTopic"));
        addLabel(support->contentLayout(), tr("Your question:"), support);
        mSupportQuestion =
            addTextEdit(support->contentLayout(), QStringLiteral("supportQuestion"), QSizePolicy::Expanding);
        QLabel* knowledgeBase = addLabel(
            support->contentLayout(),
            tr("Have you checked our <a href='%1'>knowledge base</a>?")
                .arg(urlProvider()->supportUrl().toString(QUrl::FullyEncoded).toHtmlEscaped()),
            support);
        knowledgeBase->setOpenExternalLinks(true);
        mTabWidget->addTab(support, tr("Support Question"));

        auto* feature = new FeedbackPage(mTabWidget, QStringLiteral("idea.svg"));
        mFeatureTopic = addTopic(feature->contentLayout(), QStringLiteral("featureTopic"));
        addLabel(feature->contentLayout(), tr("What feature would you like to see added or improved?"), feature);
        mFeatureText = addTextEdit(feature->contentLayout(), QStringLiteral("featureText"), QSizePolicy::Expanding);
        auto* importanceRow = new QHBoxLayout;
        importanceRow->addWidget(new QLabel(tr("How important is this to you?"), feature));
        mImportance = new QComboBox(feature);
        mImportance->setObjectName(QStringLiteral("importance"));
        mImportance->addItems({tr("Nice to have"), tr("Very important"), tr("Deal breaker")});
        mImportance->setCurrentIndex(0);
        importanceRow->addWidget(mImportance);
        importanceRow->addStretch();
        feature->contentLayout()->addLayout(importanceRow);
        mTabWidget->addTab(feature, tr("Feature Request"));

        auto* bug = new FeedbackPage(mTabWidget, QStringLiteral("bug.svg"));
        mBugTopic = addTopic(bug->contentLayout(), QStringLiteral("bugTopic"));
        addLabel(bug->contentLayout(), tr("What did you expect to happen? What happened instead?"), bug);
        mBugExpectation = addTextEdit(bug->contentLayout(), QStringLiteral("bugExpectation"), QSizePolicy::Expanding);
        addLabel(bug->contentLayout(), tr("What steps will reproduce this problem?"), bug);
        mBugSteps = addTextEdit(bug->contentLayout(), QStringLiteral("bugSteps"), QSizePolicy::Expanding);
        mCritical = new QCheckBox(tr("This is a critical bug"), bug);
        mCritical->setObjectName(QStringLiteral("critical"));
        bug->contentLayout()->addWidget(mCritical);
        mTabWidget->addTab(bug, tr("Bug Report"));

        for (QPlainTextEdit* edit : {mQuickFeedback, mSupportQuestion, mFeatureText, mBugExpectation, mBugSteps})
            connect(edit, &QPlainTextEdit::textChanged, this, &FeedbackDialog::updateSendButton);
        for (QLineEdit* edit : {mSupportTopic, mFeatureTopic, mBugTopic})
            connect(edit, &QLineEdit::textChanged, this, &FeedbackDialog::updateSendButton);
        connect(mTabWidget, &QTabWidget::currentChanged, this, &FeedbackDialog::currentTabChanged);

        addMailField(mainLayout);
    }

    QString items;
    for (const QString& name : std::as_const(mExtraItemNames))
        items += QStringLiteral(", ") + name.toHtmlEscaped();
    auto* consent = new QLabel(
        tr("By clicking \"Send\" you agree that the data entered above, including the application name and version "
           "and the operating system%1, is sent to and stored by Ferrowind for the purpose of answering your "
           "request. It travels through an encrypted internet connection and is processed according to our "
           "<a href='%2'>privacy policy</a>. You can withdraw this consent at any time with effect for the future.")
            .arg(items, privacyPolicyUrl().toHtmlEscaped()),
        this);
    consent->setObjectName(QStringLiteral("consent"));
    consent->setWordWrap(true);
    consent->setOpenExternalLinks(true);
    mainLayout->addWidget(consent);

    auto* buttons = new QDialogButtonBox(this);
    mSendButton = buttons->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
    mAbortButton = buttons->addButton(QDialogButtonBox::Abort);
    connect(buttons, &QDialogButtonBox::accepted, this, &FeedbackDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FeedbackDialog::reject);
    mainLayout->addWidget(buttons);

    mNetworkManager = new QNetworkAccessManager;
    connect(mNetworkManager, &QNetworkAccessManager::finished, this, &FeedbackDialog::replyFinished);
    connect(mNetworkManager, &QNetworkAccessManager::sslErrors, this, &FeedbackDialog::sslErrors);

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    resize(minimumSizeHint() + QSize(0, 100));
    updateSendButton();
}

FeedbackDialog::~FeedbackDialog()
{
    // The replies are children of the manager and go with it; none may
    // reach this half-destroyed dialog.
    mNetworkManager->disconnect(this);
    delete mNetworkManager;
}

QString FeedbackDialog::privacyPolicyUrl()
{
    return theOnlineEnvironment().secureUrl + QStringLiteral("/privacy");
}

QPlainTextEdit* FeedbackDialog::addTextEdit(QVBoxLayout* layout, const QString& name, QSizePolicy::Policy vertical)
{
    auto* edit = new QPlainTextEdit(layout->parentWidget());
    edit->setObjectName(name);
    edit->setSizePolicy(QSizePolicy::Preferred, vertical);
    layout->addWidget(edit);
    return edit;
}

QLineEdit* FeedbackDialog::addTopic(QVBoxLayout* layout, const QString& name)
{
    addLabel(layout, tr("Topic:"), layout->parentWidget());
    auto* edit = new QLineEdit(layout->parentWidget());
    edit->setObjectName(name);
    layout->addWidget(edit);
    return edit;
}

void FeedbackDialog::addMailField(QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    mIncludeMail = new QCheckBox(tr("Include email address:"), layout->parentWidget());
    mIncludeMail->setObjectName(QStringLiteral("includeMail"));
    mMailEdit = new QLineEdit(layout->parentWidget());
    mMailEdit->setObjectName(QStringLiteral("mail"));
    mMailEdit->setEnabled(false);
    mMailEdit->setMinimumWidth(200);
    mMailEdit->setText(GSettings().feedbackMailAddress());
    row->addWidget(mIncludeMail);
    row->addWidget(mMailEdit);
    layout->addLayout(row);
    connect(mIncludeMail, &QCheckBox::stateChanged, this,
            [this](int state) { includeMailAddress(Qt::CheckState(state)); });
}

void FeedbackDialog::includeMailAddress(Qt::CheckState state)
{
    if (state == Qt::Unchecked) {
        mMailEdit->setEnabled(false);
    mMailEdit->setMinimumWidth(200);
    } else if (state == Qt::Checked) {
        mMailEdit->setEnabled(true);
        mMailEdit->setFocus();
    }
}

void FeedbackDialog::currentTabChanged(int)
{
    updateSendButton();
}

void FeedbackDialog::updateSendButton()
{
    if (!mSendButton)
        return;
    const auto has = [](const QString& text) { return !text.trimmed().isEmpty(); };
    bool enabled = true;
    if (mTabWidget) {
        switch (mTabWidget->currentIndex()) {
        case QuickFeedbackTab:
            enabled = has(mQuickFeedback->toPlainText());
            break;
        case SupportQuestionTab:
            enabled = has(mSupportQuestion->toPlainText()) || has(mSupportTopic->text());
            break;
        case FeatureRequestTab:
            enabled = has(mFeatureText->toPlainText()) || has(mFeatureTopic->text());
            break;
        case BugReportTab:
            enabled = has(mBugExpectation->toPlainText()) || has(mBugSteps->toPlainText()) || has(mBugTopic->text());
            break;
        default:
            break;
        }
    }
    mSendButton->setEnabled(enabled);
}

QString FeedbackDialog::includedMailAddress() const
{
    return mIncludeMail->isChecked() ? mMailEdit->text().trimmed() : QString();
}

QString FeedbackDialog::reportType() const
{
    if (isCrashReport())
        return QStringLiteral("crash");
    switch (mTabWidget->currentIndex()) {
    case SupportQuestionTab:
        return QStringLiteral("question");
    case FeatureRequestTab:
        return QStringLiteral("feature");
    case BugReportTab:
        return QStringLiteral("bug");
    default:
        return QStringLiteral("feedback");
    }
}

QByteArray FeedbackDialog::buildReport() const
{
    QByteArray report;
    SimpleXmlWriter xml(&report, QStringLiteral("feedback"), {{QStringLiteral("version"), QStringLiteral("1.0")}});
    const GOnlineEnvironment& environment = theOnlineEnvironment();
    xml.addElement(QStringLiteral("os"), environment.osName() + QLatin1Char(' ') + environment.osVersion());
    xml.addElement(QStringLiteral("mail"), includedMailAddress());
    xml.addElement(QStringLiteral("appName"), QCoreApplication::applicationName());
    xml.addElement(QStringLiteral("appVersion"), QCoreApplication::applicationVersion());
    xml.startElement(QStringLiteral("additional"));
    for (auto it = mExtraInformation.cbegin(); it != mExtraInformation.cend(); ++it) {
        xml.addElement(QStringLiteral("key"), it.key());
        xml.addElement(QStringLiteral("value"), it.value());
    }
    xml.endElement();

    const QString type = reportType();
    xml.addElement(QStringLiteral("type"), type);
    if (type == QLatin1String("crash")) {
        xml.startElement(QStringLiteral("crash"));
        xml.addElement(QStringLiteral("description"),
                       mCrashDescription->toPlainText() + QStringLiteral("\n\nOverlayIcons: ")
                           + GFileDialog::listOfRegisteredOverlayIcons().join(QStringLiteral(", ")));
        xml.addElement(QStringLiteral("log"), mCrashLog);
    } else if (type == QLatin1String("question")) {
        xml.startElement(QStringLiteral("support"));
        xml.addElement(QStringLiteral("question"), mSupportQuestion->toPlainText());
        xml.addElement(QStringLiteral("topic"), mSupportTopic->text());
    } else if (type == QLatin1String("feature")) {
        xml.startElement(QStringLiteral("feature"));
        xml.addElement(QStringLiteral("request"), mFeatureText->toPlainText());
        xml.addElement(QStringLiteral("urgency"), mImportance->currentText());
        xml.addElement(QStringLiteral("topic"), mFeatureTopic->text());
    } else if (type == QLatin1String("bug")) {
        xml.startElement(QStringLiteral("bug"));
        xml.addElement(QStringLiteral("expected"), mBugExpectation->toPlainText());
        xml.addElement(QStringLiteral("reproduce"), mBugSteps->toPlainText());
        xml.addElement(QStringLiteral("critical"),
                       mCritical->isChecked() ? QStringLiteral("yes") : QStringLiteral("no"));
        xml.addElement(QStringLiteral("topic"), mBugTopic->text());
    } else {
        xml.startElement(QStringLiteral("feedback"));
        xml.addElement(QStringLiteral("message"), mQuickFeedback->toPlainText());
    }
    xml.endElement();
    xml.close();
    return report;
}

void FeedbackDialog::accept()
{
    sendFeedback(urlProvider()->feedBackUrl());
}

void FeedbackDialog::sendFeedback(const QUrl& url)
{
    const QString address = includedMailAddress();
    if (!address.isEmpty())
        GSettings().setFeedbackMailAddress(address);

    const QString type = reportType();
    const bool wantsAnswer = type == QLatin1String("question") || type == QLatin1String("feature")
        || type == QLatin1String("bug");
    if (wantsAnswer && address.isEmpty()) {
        GModalDialogs::MessageBox box;
        box.icon = QMessageBox::Warning;
        box.parent = this;
        box.title = tr("Please add your mail address");
        box.text = tr("Please consider adding your mail address so I can answer your request.");
        box.buttons = QMessageBox::Ok | QMessageBox::No;
        box.defaultButton = QMessageBox::No;
        if (GModalDialogs::show(box) == QMessageBox::Ok) {
            mIncludeMail->setChecked(true);
            mMailEdit->setEnabled(true);
            mMailEdit->setFocus();
            return;
        }
    }

    const QString refusal = GHttpsPolicy::refusal(url);
    if (!refusal.isEmpty()) {
        GDebug("FeedbackDialog", GDebug::Warning) << "feedback not sent:" << refusal;
        showFailure(this, refusal);
        return;
    }
    mReport = buildReport();
    mFeedbackHost = url.host();
    showProgress();
    QNetworkRequest request = GHttpsPolicy::request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml"));
    post(request);
}

void FeedbackDialog::post(const QNetworkRequest& request)
{
    mCurrentReply = mNetworkManager->post(request, mReport);
}

void FeedbackDialog::replyFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    // Only the answer to the report last posted counts.
    if (reply != mCurrentReply)
        return;
    mCurrentReply.clear();

    const GHttpsPolicy::Redirect redirect = GHttpsPolicy::redirectOf(reply);
    if (redirect.present) {
        if (redirect.refusal.isEmpty()) {
            // The same report the user approved goes on; the mail reminder is not asked again.
            post(GHttpsPolicy::redirected(reply->request(), redirect.target));
            return;
        }
        hideProgress();
        GDebug("FeedbackDialog", GDebug::Warning) << "feedback redirect refused:" << redirect.refusal;
        showFailure(this, redirect.refusal);
        return;
    }

    hideProgress();
    if (reply->error() != QNetworkReply::NoError) {
        showFailure(nullptr, reply->errorString());
        return;
    }
    const QString answer = QString::fromUtf8(reply->readAll()).trimmed();
    if (answer == QLatin1String("OK")) {
        QDialog::accept();
        return;
    }
    if (answer.isEmpty()) {
        // Silence counts as a receipt only from the endpoint itself, with a plain success status.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if ((status == 200 || status == 204) && reply->url().host().compare(mFeedbackHost, Qt::CaseInsensitive) == 0) {
            QDialog::accept();
            return;
        }
        showFailure(this, tr("The server sent an empty answer (HTTP status %1).").arg(status));
        return;
    }
    showFailure(this, answer.left(kShownAnswerLength));
}

void FeedbackDialog::sslErrors(QNetworkReply*, const QList<QSslError>& errors)
{
    for (const QSslError& error : errors)
        GDebug("FeedbackDialog", GDebug::Warning) << "SSL-ERROR:" << error.errorString();
}

void FeedbackDialog::showFailure(QWidget* parent, const QString& text)
{
    GModalDialogs::MessageBox box;
    box.icon = QMessageBox::Critical;
    box.parent = parent;
    box.title = tr("Sending message failed");
    // Server and network texts are shown as they are, never as markup.
    box.text = Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
    GModalDialogs::show(box);
}

void FeedbackDialog::showProgress()
{
    if (!mProgressDialog) {
        mProgressDialog = new QDialog(this, Qt::Sheet);
        mProgressDialog->setObjectName(QStringLiteral("feedbackProgress"));
        mProgressDialog->setWindowTitle(tr("Sending feedback"));
        mProgressDialog->setWindowModality(Qt::WindowModal);
        auto* layout = new QHBoxLayout(mProgressDialog);
        layout->addWidget(new QLabel(tr("Sending feedback..."), mProgressDialog));
        auto* spinner = new GSpinner(mProgressDialog);
        layout->addWidget(spinner);
        spinner->start();
    }
    mProgressDialog->show();
}

void FeedbackDialog::hideProgress()
{
    if (mProgressDialog)
        mProgressDialog->hide();
}

void FeedbackDialog::presentDialogIfCrashed()
{
    const QStringList logs = GCrashLogCollector().logsSinceLastCheck();
    if (logs.isEmpty())
        return;
    if (GApplicationServices* application = GApplicationServices::current())
        application->setCrashDetected(true);
    FeedbackDialog dialog(nullptr, {}, {}, logs.first());
    GModalDialogs::exec(dialog);
}

int FeedbackDialog::runCrashReportOption()
{
    presentDialogIfCrashed();
    return 1;
}
