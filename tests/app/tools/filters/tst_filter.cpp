/*
 * Tests what the Filter base class gives its subclasses: the dialog with its Apply and Discard
 * buttons, the way a click or a closed window reaches the subclass, the failure text, and the
 * placing of PositionedDialog. RecordingFilter is a minimal subclass that notes the virtual calls
 * it receives and emits the signals a real filter would. The tests drive the dialog as a user
 * would and then compare those notes, the signals and the recorded metrics.
 */
#include "testmain.h"

#include "../toolstestsupport.h"

#include "tools/filters/filter.h"
#include "tools/filters/positioneddialog.h"
#include "widgets/gaction.h"

#include <QCursor>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The smallest filter: one row, and a record of what the dialog called.
class RecordingFilter : public Filter
{
public:
    // initDialog comes first, since the label takes mDialog as its parent and goes into the
    // returned grid. The buttons are added after row 0 is filled, which puts them in row 1, where
    // dialogLayout looks for them.
    RecordingFilter() : Filter(QIcon(), QStringLiteral("Sharpen..."), true)
    {
        QGridLayout* grid = initDialog(QStringLiteral("Sharpen"));
        grid->addWidget(new QLabel(QStringLiteral("Amount"), mDialog), 0, 0);
        addApplyDiscardButtons();
    }

    void activate(QList<Body*>, QList<FloatImage>) override {}
    void waitForCompletion() override {}
    // The commit is emitted before the close, and buttons() checks that listeners see the two in
    // this order.
    void applyClicked() override
    {
        calls << QStringLiteral("apply");
        emit commitNormalMaps(QStringLiteral("sharpen"));
        emit filterClosed();
    }
    // Drops the preview before reporting the close, and commits nothing.
    void discardClicked() override
    {
        calls << QStringLiteral("discard");
        emit resetTemporaryNormalMaps();
        emit filterClosed();
    }

    using Filter::clearJobFailure;
    using Filter::closeAfterFailedActivation;
    using Filter::showJobFailure;

    // Names the handlers in the order they ran. Comparing the whole list also catches a handler
    // that ran twice.
    QStringList calls;
};

} // namespace

class TestFilter : public QObject
{
    Q_OBJECT

private slots:
    void identity();
    void dialogLayout();
    void buttons_data();
    void buttons();
    void closingTheWindowDiscards();
    void failuresShowInTheDialog();
    void failedActivationClosesTheDialog();
    void dialogIsPlacedUnderThePointerOnce();
};

void TestFilter::identity()
{
    RecordingFilter filter;
    QCOMPARE(filter.action()->text(), QStringLiteral("Sharpen..."));
    QVERIFY(filter.action()->isCheckable());
    QVERIFY(filter.supportsMultiSelection());
    QCOMPARE(filter.settingsLabel(), QString());
    QCOMPARE(filter.preferredDisplayMode(), 1);
    // The dialog is a window of its own: it has no parent widget, and being non-modal it leaves
    // the other windows open to input.
    QVERIFY(qobject_cast<PositionedDialog*>(filter.settingsWidget()));
    QVERIFY(!filter.settingsWidget()->parent());
    QVERIFY(!qobject_cast<QDialog*>(filter.settingsWidget())->isModal());
}

void TestFilter::dialogLayout()
{
    RecordingFilter filter;
    // The cast fails if the dialog has some other layout, and the check after it stops the test
    // before the pointer is used.
    auto* grid = qobject_cast<QGridLayout*>(filter.settingsWidget()->layout());
    QVERIFY(grid);
    auto* apply = filter.settingsWidget()->findChild<QPushButton*>(QStringLiteral("apply"));
    auto* discard = filter.settingsWidget()->findChild<QPushButton*>(QStringLiteral("discard"));
    QVERIFY(apply && discard);
    QCOMPARE(apply->text(), QStringLiteral("Apply"));
    QCOMPARE(discard->text(), QStringLiteral("Discard"));
    QVERIFY(apply->isDefault());
    QCOMPARE(apply->minimumWidth(), 100);
    QCOMPARE(discard->minimumWidth(), 100);
    QCOMPARE(apply->shortcut(), QKeySequence(Qt::Key_Return));
    QCOMPARE(discard->shortcut(), QKeySequence(Qt::Key_Escape));
    // The buttons sit in the row below the controls, spanning both columns,
    // and the row after takes the stretch.
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    // The buttons sit in a nested layout, so the grid has to be searched for the item whose layout
    // contains Apply. Items that hold a widget return null from layout(). If nothing matches, row
    // stays -1 and the comparison below fails.
    for (int i = 0; i < grid->count(); ++i) {
        if (QLayout* inner = grid->itemAt(i)->layout(); inner && inner->indexOf(apply) >= 0)
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
    }
    QCOMPARE(row, 1);
    QCOMPARE(column, 0);
    QCOMPARE(columnSpan, 2);
    QCOMPARE(grid->rowStretch(2), 100);
}

void TestFilter::buttons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("call");
    // The number of metrics events expected: applying counts as using the tool, discarding does
    // not.
    QTest::addColumn<int>("events");

    QTest::newRow("apply") << QStringLiteral("apply") << QStringLiteral("apply") << 1;
    QTest::newRow("discard") << QStringLiteral("discard") << QStringLiteral("discard") << 0;
}

void TestFilter::buttons()
{
    QFETCH(QString, button);
    QFETCH(QString, call);
    QFETCH(int, events);
    // Made before the filter, so it is already listening when the button is clicked.
    testsupport::MetricsRecorder metrics;
    RecordingFilter filter;
    QStringList order;
    connect(&filter, &Filter::commitNormalMaps, this, [&] { order << QStringLiteral("commit"); });
    connect(&filter, &Filter::filterClosed, this, [&] {
        order << QStringLiteral("closed");
        // The dialog is hidden before the filter hears of it.
        QVERIFY(filter.settingsWidget()->isHidden());
    });
    filter.settingsWidget()->show();
    filter.settingsWidget()->findChild<QPushButton*>(button)->click();
    QCOMPARE(filter.calls, QStringList({call}));
    QCOMPARE(metrics.events.size(), events);
    // For discard the list is empty and has no first entry to look at. The event carries the name
    // "Sharpen", without the dots of the action text.
    if (events) {
        QCOMPARE(metrics.events.first().first, QStringLiteral("tool used"));
        QCOMPARE(metrics.events.first().second, QStringLiteral("Sharpen"));
        QCOMPARE(order, QStringList({QStringLiteral("commit"), QStringLiteral("closed")}));
    }
}

void TestFilter::closingTheWindowDiscards()
{
    testsupport::MetricsRecorder metrics;
    RecordingFilter filter;
    filter.settingsWidget()->show();
    // Closing the window has to end in discardClicked exactly as the button does, once and without
    // a metrics event.
    filter.settingsWidget()->close();
    QCOMPARE(filter.calls, QStringList({QStringLiteral("discard")}));
    QVERIFY(metrics.events.isEmpty());
}

void TestFilter::failuresShowInTheDialog()
{
    RecordingFilter filter;
    QCOMPARE(filter.failureText(), QString());
    // The failure text is only required to contain the message, so the wording around it may
    // change. Clearing must bring back the empty string and not leave that wording behind.
    filter.showJobFailure(QStringLiteral("Out of memory"));
    QVERIFY(filter.failureText().contains(QStringLiteral("Out of memory")));
    filter.clearJobFailure();
    QCOMPARE(filter.failureText(), QString());
}

void TestFilter::failedActivationClosesTheDialog()
{
    RecordingFilter filter;
    int closed = 0;
    int resets = 0;
    connect(&filter, &Filter::filterClosed, this, [&] { ++closed; });
    connect(&filter, &Filter::resetTemporaryNormalMaps, this, [&] { ++resets; });
    filter.settingsWidget()->show();
    // Must hide the dialog, drop the preview and report the close, with each signal sent a single
    // time.
    filter.closeAfterFailedActivation();
    QVERIFY(filter.settingsWidget()->isHidden());
    QCOMPARE(closed, 1);
    QCOMPARE(resets, 1);
    // Hiding is no rejection: the filter is not asked to discard as well.
    QVERIFY(filter.calls.isEmpty());
}

void TestFilter::dialogIsPlacedUnderThePointerOnce()
{
    PositionedDialog dialog(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    dialog.resize(201, 80);
    QCursor::setPos(400, 300);
    // The position is read back instead of assuming (400, 300), so the expectation follows
    // wherever the pointer really is.
    const QPoint pointer = QCursor::pos();
    QVERIFY(dialog.isFirstShow());
    dialog.show();
    QVERIFY(!dialog.isFirstShow());
    // Centred below the pointer with whole-number division: for a width of 201 and a pointer at
    // (400, 300) the dialog goes to (400 - 100, 300 + 50) = (300, 350).
    QCOMPARE(dialog.pos(), QPoint(pointer.x() - dialog.width() / 2, pointer.y() + 50));

    // Moved by the user, closed and shown again: it stays where it was put.
    dialog.move(10, 20);
    dialog.hide();
    // The pointer is moved far away on purpose. Placing the dialog a second time would put it near
    // (600, 550) and not leave it at (10, 20).
    QCursor::setPos(700, 500);
    dialog.show();
    QCOMPARE(dialog.pos(), QPoint(10, 20));
}

LUMARETTO_TEST_MAIN(TestFilter)
#include "tst_filter.moc"
