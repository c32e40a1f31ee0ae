/*
 * Supplies the dialog, its closing buttons and the failure message that the filters share. A
 * subclass calls initDialog, fills the grid, then calls addApplyDiscardButtons. Both buttons act
 * through the dialog's accept and reject, whose signals reach applyClicked and discardClicked.
 */
#include "tools/filters/filter.h"

#include "online/metrics.h"
#include "tools/filters/positioneddialog.h"
#include "widgets/gaction.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>

Filter::Filter(const QIcon& icon, const QString& text, bool supportsMultiSelection)
    : AngleImageTool(icon, text, QString(), QString()), mSupportsMultiSelection(supportsMultiSelection)
{
}

Filter::~Filter()
{
    // The dialog has no parent, so it is deleted here, together with its child widgets.
    delete mDialog;
}

bool Filter::supportsMultiSelection() const
{
    return mSupportsMultiSelection;
}

QString Filter::settingsLabel() const
{
    return QString();
}

QWidget* Filter::settingsWidget() const
{
    return mDialog;
}

int Filter::preferredDisplayMode() const
{
    return 1;
}

QGridLayout* Filter::initDialog(const QString& title)
{
    auto* dialog = new PositionedDialog(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    dialog->setWindowTitle(title);
    mDialog = dialog;
    auto* grid = new QGridLayout(dialog);
    return grid;
}

void Filter::addApplyDiscardButtons()
{
    auto* dialog = qobject_cast<QDialog*>(mDialog);
    auto* grid = qobject_cast<QGridLayout*>(mDialog->layout());
    Q_ASSERT(dialog && grid);
    // The row count is read now, so the filter's own rows must already be there. With rows 0 to 2
    // filled, the buttons go into row 3 and row 4 takes the spare height.
    const int row = grid->rowCount();

    auto* apply = new QPushButton(tr("Apply"), dialog);
    auto* discard = new QPushButton(tr("Discard"), dialog);
    // Failures of background jobs show at the row's free left end.
    mFailureLabel = new QLabel(dialog);
    mFailureLabel->setObjectName(QStringLiteral("failure"));
    mFailureLabel->setWordWrap(true);
    mFailureLabel->setStyleSheet(QStringLiteral("color: #d04040"));
    mFailureLabel->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mFailureLabel);
    buttons->addStretch(100);
    buttons->addWidget(discard);
    buttons->addWidget(apply);
    grid->addLayout(buttons, row, 0, 1, 2);

    apply->setObjectName(QStringLiteral("apply"));
    apply->setDefault(true);
    apply->setMinimumWidth(100);
    apply->setShortcut(QKeySequence(Qt::Key_Return));
    discard->setObjectName(QStringLiteral("discard"));
    discard->setMinimumWidth(100);
    discard->setShortcut(QKeySequence(Qt::Key_Escape));

    connect(apply, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(discard, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(dialog, &QDialog::accepted, this, &Filter::applyClicked);
    // QDialog also rejects when its window is closed, so that discards the run too.
    connect(dialog, &QDialog::rejected, this, &Filter::discardClicked);
    // Connected after applyClicked and so called after it; a discarded run is not reported.
    connect(dialog, &QDialog::accepted, this, &Filter::reportUsage);

    grid->setRowStretch(row + 1, 100);
}

void Filter::reportUsage()
{
    Metrics::submitEvent(QStringLiteral("tool used"), {{QStringLiteral("name"), action()->iconText()}});
}

QString Filter::failureText() const
{
    // isHidden looks at the label's own state, so a failure is still reported while the whole
    // dialog is not on screen.
    return mFailureLabel && !mFailureLabel->isHidden() ? mFailureLabel->text() : QString();
}

void Filter::showJobFailure(const QString& message)
{
    // The label exists only once addApplyDiscardButtons has run.
    if (!mFailureLabel)
        return;
    mFailureLabel->setText(tr("Preview failed: %1").arg(message));
    mFailureLabel->show();
}

void Filter::clearJobFailure()
{
    if (!mFailureLabel)
        return;
    mFailureLabel->clear();
    mFailureLabel->hide();
}

void Filter::closeAfterFailedActivation()
{
    // Hiding emits neither accepted nor rejected, so discardClicked does not run and the signals
    // are emitted here.
    if (mDialog)
        mDialog->hide();
    emit resetTemporaryNormalMaps();
    emit filterClosed();
}
