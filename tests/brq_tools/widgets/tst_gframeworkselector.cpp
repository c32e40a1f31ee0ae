#include "testmain.h"

#include "widgets/gframeworkselector.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

namespace {

class Framework : public GFrameworkDescription
{
public:
    Framework(const QString& id, const QString& name)
        : mId(id)
        , mName(name)
    {
    }
    QString identifier() const override { return mId; }
    QString displayName() const override { return mName; }
    QIcon icon() const override
    {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::darkCyan);
        return QIcon(pixmap);
    }

private:
    QString mId;
    QString mName;
};

// Records the addresses handed to the desktop instead of opening them.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

class TestGFrameworkSelector : public QObject
{
    Q_OBJECT
private slots:
    void form();
    void withoutCurrent();
    void withCurrent();
    void rows();
    void filter_data();
    void filter();
    void typingClearsSelection();
    void filterFinished_data();
    void filterFinished();
    void choosing();
    void exporterLink();
    void separatorPainting();

private:
    // Identifiers of the rows the proxy shows, separators as "---title".
    static QStringList visibleRows(GFrameworkSelector& dialog);

    Framework mJson{"json", "JSON (Hash)"};
    Framework mXml{"xml", "XML (generic)"};
    Framework mSpine{"spine", "Spine"};
    Framework mOld{"oldengine", "Old Engine (DEPRECATED)"};
    Framework mCocos{"cocos2d", "cocos2d plist"};
    QList<const GFrameworkDescription*> mPopular{&mJson, &mSpine};
    QList<const GFrameworkDescription*> mGeneric{&mXml};
    QList<const GFrameworkDescription*> mAll{&mCocos, &mJson, &mOld, &mSpine, &mXml};
};

QStringList TestGFrameworkSelector::visibleRows(GFrameworkSelector& dialog)
{
    QStringList rows;
    QAbstractItemModel* proxy = dialog.proxyModel();
    for (int row = 0; row < proxy->rowCount(); ++row) {
        const QModelIndex index = proxy->index(row, 0);
        const QString id = index.data(Qt::UserRole).toString();
        rows << (id.isEmpty() ? index.data().toString() : id);
    }
    return rows;
}

void TestGFrameworkSelector::form()
{
    GFrameworkSelector dialog(nullptr, mPopular, mGeneric, mAll, QString());
    QCOMPARE(dialog.objectName(), QStringLiteral("GFrameworkSelector"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Convert to framework"));
    QCOMPARE(dialog.windowModality(), Qt::WindowModal);
    QCOMPARE(dialog.size(), QSize(502, 635));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("selectFrameworkLabel"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("<b>Convert to framework:</b>"));
    QCOMPARE(label->contextMenuPolicy(), Qt::NoContextMenu);
    auto* filter = dialog.findChild<QLineEdit*>(QStringLiteral("filterLineEdit"));
    QVERIFY(filter);
    QCOMPARE(filter->placeholderText(), QStringLiteral("Search"));
    auto* check = dialog.findChild<QCheckBox*>(QStringLiteral("applyDefaultsCheckbox"));
    QVERIFY(check);
    QCOMPARE(check->text(), QStringLiteral("Update project settings to recommended values"));
    auto* list = dialog.findChild<QListView*>(QStringLiteral("frameworkList"));
    QVERIFY(list);
    QCOMPARE(list->model(), dialog.proxyModel());
    QCOMPARE(list->iconSize(), QSize(32, 32));
    QVERIFY(dynamic_cast<GFrameworkListRenderDelegate*>(list->itemDelegate()));
    auto* link = dialog.findChild<QAbstractButton*>(QStringLiteral("createExporterLabel"));
    QVERIFY(link);
    QCOMPARE(link->text(), QStringLiteral("Create your own data format..."));
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(box);
    QCOMPARE(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Tab order: list, search field, check box (the list's own viewport aside).
    auto nextTabStop = [](QWidget* from) {
        QWidget* next = from->nextInFocusChain();
        while (next != from && (from->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus)))
            next = next->nextInFocusChain();
        return next;
    };
    QCOMPARE(nextTabStop(list), filter);
    QCOMPARE(nextTabStop(filter), check);

    dialog.setTitle(QStringLiteral("New project"), QStringLiteral("<b>Framework:</b>"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New project"));
    QCOMPARE(label->text(), QStringLiteral("<b>Framework:</b>"));
}

void TestGFrameworkSelector::withoutCurrent()
{
    GFrameworkSelector dialog(nullptr, mPopular, mGeneric, mAll, QString());
    QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("applyDefaultsCheckbox"))->isHidden());
    QCOMPARE(dialog.okButton()->text(), QStringLiteral("OK"));
    QVERIFY(!dialog.okButton()->isEnabled());
    QVERIFY(dialog.selectionModel()->selectedIndexes().isEmpty());
    QVERIFY(dialog.applyDefaultSettingsChecked());
}

void TestGFrameworkSelector::withCurrent()
{
    GFrameworkSelector dialog(nullptr, mPopular, mGeneric, mAll, QStringLiteral("spine"));
    QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("applyDefaultsCheckbox"))->isHidden());
    QCOMPARE(dialog.okButton()->text(), QStringLiteral("Convert"));
    QVERIFY(dialog.okButton()->isEnabled());
    QVERIFY(dialog.okButton()->isDefault());
    // The first row with that identifier: the popular one, not the one in "all".
    const QModelIndexList selected = dialog.selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), 2);

    dialog.findChild<QCheckBox*>(QStringLiteral("applyDefaultsCheckbox"))->setChecked(false);
    QVERIFY(!dialog.applyDefaultSettingsChecked());
}

void TestGFrameworkSelector::rows()
{
    GFrameworkSelector dialog(nullptr, mPopular, mGeneric, mAll, QString());
    QCOMPARE(visibleRows(dialog), QStringList({"---popular", "json", "spine", "---generic", "xml", "---all", "cocos2d",
                                               "json", "oldengine", "spine", "xml"}));
    QStandardItemModel* model = dialog.itemModel();
    const QStandardItem* separator = model->item(0);
    QCOMPARE(separator->flags(), Qt::NoItemFlags);
    QVERIFY(!separator->data(Qt::UserRole).isValid());
    QVERIFY(!separator->data(Qt::UserRole + 1).isValid());

    const QStandardItem* popular = model->item(1);
    QCOMPARE(popular->text(), QStringLiteral("JSON (Hash)"));
    QVERIFY(!popular->isEditable());
    QVERIFY(popular->isSelectable());
    QCOMPARE(popular->data(Qt::SizeHintRole).toSize(), QSize(-1, 40));
    QVERIFY(!popular->icon().isNull());
    QVERIFY(!popular->data(Qt::UserRole + 1).isValid());

    QCOMPARE(model->item(6)->data(Qt::UserRole + 1).toString(), QStringLiteral("cocos2d plist"));
    QVERIFY(!model->item(8)->data(Qt::UserRole + 1).isValid()); // deprecated

    GFrameworkSelector empty(nullptr, {}, {}, {}, QString());
    QCOMPARE(visibleRows(empty), QStringList({"---popular", "---generic", "---all"}));
}

void TestGFrameworkSelector::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("empty shows everything")
        << "" << QStringList({"---popular", "json", "spine", "---generic", "xml", "---all", "cocos2d", "json",
                              "oldengine", "spine", "xml"});
    QTest::newRow("only the full list") << "json" << QStringList({"json"});
    QTest::newRow("any case") << "SPI" << QStringList({"spine"});
    QTest::newRow("inside the name") << "plist" << QStringList({"cocos2d"});
    QTest::newRow("deprecated never") << "old" << QStringList();
    QTest::newRow("deprecated word") << "deprecated" << QStringList();
    QTest::newRow("several") << "s" << QStringList({"cocos2d", "json", "spine"});
    QTest::newRow("no match") << "zzz" << QStringList();
    QTest::newRow("pattern characters are literal") << "(H" << QStringList({"json"});
}

void TestGFrameworkSelector::filter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    GFrameworkSelector dialog(nullptr, mPopular, mGeneric, mAll, QString());
    dialog.setFilter(text);
    QCOMPARE(visibleRows(dialog), rows);
}

void TestGFrameworkSelector::typingClearsSelection()
{
    GFrameworkSelector dialog(nullptr, mPopular, mGeneric, mAll, QStringLiteral("xml"));
    QVERIFY(dialog.okButton()->isEnabled());
    auto* filter = dialog.findChild<QLineEdit*>(QStringLiteral("filterLineEdit"));
    QTest::keyClicks(filter, QStringLiteral("x"));
    QCOMPARE(visibleRows(dialog), QStringList({"xml"}));
    QVERIFY(dialog.selectionModel()->selectedIndexes().isEmpty());
    QVERIFY(!dialog.okButton()->isEnabled());
}

void TestGFrameworkSelector::filterFinished_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<QString>("current");
    QTest::newRow("empty filter lands on a separator") << "" << false << "---popular";
    QTest::newRow("match") << "coc" << true << "cocos2d";
    QTest::newRow("nothing visible") << "zzz" << false << "";
}

void TestGFrameworkSelector::filterFinished()
{
    QFETCH(QString, text);
    QFETCH(bool, okEnabled);
    QFETCH(QString, current);
    GFrameworkSelector dialog(nullptr, mPopular, mGeneric, mAll, QString());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* filter = dialog.findChild<QLineEdit*>(QStringLiteral("filterLineEdit"));
    filter->setFocus();
    QTest::keyClicks(filter, text);
    // The Down key in the search field moves into the list.
    QTest::keyClick(filter, Qt::Key_Down);
    QCOMPARE(dialog.okButton()->isEnabled(), okEnabled);
    const QModelIndex index = dialog.selectionModel()->currentIndex();
    const QString id = index.data(Qt::UserRole).toString();
    QCOMPARE(id.isEmpty() ? index.data().toString() : id, current);
    if (okEnabled)
        QCOMPARE(dialog.selectionModel()->selectedIndexes().size(), 1);
}

void TestGFrameworkSelector::choosing()
{
    {
        GFrameworkSelector dialog(nullptr, mPopular, mGeneric, mAll, QStringLiteral("xml"));
        dialog.okButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedFramework(), QStringLiteral("xml"));
    }
    {
        GFrameworkSelector dialog(nullptr, mPopular, mGeneric, mAll, QString());
        dialog.setResult(-1);
        // A separator cannot be chosen, neither by a double click nor with OK.
        dialog.frameworkDoubleClicked(dialog.proxyModel()->index(0, 0));
        dialog.createButtonClicked();
        QCOMPARE(dialog.result(), -1);
        QVERIFY(dialog.selectedFramework().isEmpty());

        dialog.frameworkDoubleClicked(dialog.proxyModel()->index(6, 0));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedFramework(), QStringLiteral("cocos2d"));
    }
    {
        GFrameworkSelector dialog(nullptr, mPopular, mGeneric, mAll, QStringLiteral("json"));
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.selectedFramework().isEmpty());
    }
    {
        // Chosen after filtering: the row is read through the proxy.
        GFrameworkSelector dialog(nullptr, mPopular, mGeneric, mAll, QString());
        dialog.setFilter(QStringLiteral("spine"));
        dialog.filterFinished();
        dialog.createButtonClicked();
        QCOMPARE(dialog.selectedFramework(), QStringLiteral("spine"));
    }
}

void TestGFrameworkSelector::exporterLink()
{
    UrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
    QStringList keys;
    QUrl answer(QStringLiteral("https://example.org/custom-exporter"));
    GFrameworkSelector::setUrlLookup([&](const QString& key) {
        keys << key;
        return answer;
    });
    GFrameworkSelector dialog(nullptr, mPopular, mGeneric, mAll, QString());
    auto* link = dialog.findChild<QAbstractButton*>(QStringLiteral("createExporterLabel"));
    link->click();
    QCOMPARE(keys, QStringList({"custom-exporter"}));
    QCOMPARE(sink.opened, QList<QUrl>({answer}));

    // Only web pages are opened.
    answer = QUrl(QStringLiteral("file:///etc/passwd"));
    link->click();
    QCOMPARE(sink.opened.size(), 1);

    GFrameworkSelector::setUrlLookup({});
    link->click();
    QCOMPARE(sink.opened.size(), 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestGFrameworkSelector::separatorPainting()
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("---generic")));
    const QModelIndex index = model.index(0, 0);
    GFrameworkListRenderDelegate delegate;

    QStyleOptionViewItem option;
    option.font = QApplication::font();
    option.rect = QRect(0, 0, 300, 24);
    QCOMPARE(delegate.sizeHint(option, index), QSize(4, QFontMetrics(option.font).height()));

    QImage image(option.rect.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, index);
    }
    const int titleWidth = QFontMetrics(option.font).size(Qt::TextSingleLine, QStringLiteral("generic")).width();
    const int x = int(300 * 0.5 - titleWidth * 0.5);
    const int y = (option.rect.top() + option.rect.bottom()) / 2;
    const QRgb line = QApplication::palette().color(QPalette::Dark).rgb();
    auto at = [&](int px) { return image.pixel(px, y); };
    QCOMPARE(at(0), line);
    QCOMPARE(at(x - 10), line);
    QCOMPARE(at(x - 9), QColor(Qt::white).rgb());
    QCOMPARE(at(x + titleWidth + 9), QColor(Qt::white).rgb());
    QCOMPARE(at(x + titleWidth + 10), line);
    QCOMPARE(at(299), line);
    // The title sits between the lines.
    bool inked = false;
    for (int py = 0; py < 24 && !inked; ++py) {
        for (int px = x; px < x + titleWidth && !inked; ++px)
            inked = image.pixel(px, py) != QColor(Qt::white).rgb();
    }
    QVERIFY(inked);

    // Other rows are the usual ones.
    model.appendRow(new QStandardItem(QStringLiteral("Spine")));
    QCOMPARE(delegate.sizeHint(option, model.index(1, 0)),
             QStyledItemDelegate().sizeHint(option, model.index(1, 0)));
}

LUMARETTO_TEST_MAIN(TestGFrameworkSelector)
#include "tst_gframeworkselector.moc"
