#include "testmain.h"

#include "widgets/gstyleditemdelegate.h"

#include <QStandardItemModel>
#include <QStyleOptionViewItem>

class TestGStyledItemDelegate : public QObject
{
    Q_OBJECT

private slots:
    void selectedRowsDrawNoFocusFrame()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("row")));
        GStyledItemDelegate delegate;
        QStyleOptionViewItem option;
        option.state = QStyle::State_HasFocus | QStyle::State_Selected | QStyle::State_Enabled;
        delegate.initStyleOption(&option, model.index(0, 0));
        QVERIFY(!(option.state & QStyle::State_HasFocus));
        QVERIFY(option.state & QStyle::State_Selected);
        QCOMPARE(option.text, QStringLiteral("row"));
    }
};

LUMARETTO_TEST_MAIN(TestGStyledItemDelegate)
#include "tst_gstyleditemdelegate.moc"
