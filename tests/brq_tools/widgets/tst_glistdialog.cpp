#include "testmain.h"

#include "widgets/glistdialog.h"
#include "widgets/gmodaldialogs.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

class TestGListDialog : public QObject
{
    Q_OBJECT
private slots:
    void formAndTexts();
    void sizeFollowsLines_data();
    void sizeFollowsLines();
    void sizeIsCappedWithoutActiveWindow();
    void sizeIsCappedByActiveWindow();
    void buttonsSitRightInOrder();
    void pressingAButtonEndsWithItsId_data();
    void pressingAButtonEndsWithItsId();
    void answeredThroughTheSeam();
};

void TestGListDialog::formAndTexts()
{
    GListDialog dialog(nullptr, "Size conflict", "Size of texture changed:");
    QCOMPARE(dialog.objectName(), QStringLiteral("GListDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Size conflict"));
    QCOMPARE(dialog.message(), QStringLiteral("Size of texture changed:"));
    auto* list = dialog.findChild<QListWidget*>("mList");
    QVERIFY(list);
    QCOMPARE(list->selectionMode(), QAbstractItemView::NoSelection);
    QVERIFY(dialog.findChild<QHBoxLayout*>("mButtonLayout"));
    QCOMPARE(dialog.size(), QSize(419, 225));
    dialog.addEntry("/a.png");
    dialog.addEntry(QIcon(), "/b.png");
    QCOMPARE(dialog.entries(), (QStringList{"/a.png", "/b.png"}));
}

void TestGListDialog::sizeFollowsLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one line") << QStringList{"/some/folder/sprite.png"};
    QTest::newRow("three lines, widest second") << QStringList{"a", "a much longer line of text", "bb"};
}

void TestGListDialog::sizeFollowsLines()
{
    QFETCH(QStringList, lines);
    GListDialog dialog(nullptr, "t", "m");
    const QFontMetrics metrics = dialog.findChild<QListWidget*>("mList")->fontMetrics();
    int widest = 0;
    for (const QString& line : lines) {
        dialog.addEntry(line);
        widest = qMax(widest, metrics.horizontalAdvance(line));
    }
    const int n = int(lines.size());
    const QSize wanted(widest + 100, n * (metrics.height() + 3) + 149);
    QCOMPARE(dialog.size(), wanted.boundedTo(QSize(640, 480)));
}

void TestGListDialog::sizeIsCappedWithoutActiveWindow()
{
    GListDialog dialog(nullptr, "t", "m");
    for (int i = 0; i < 200; ++i)
        dialog.addEntry(QString(300, QLatin1Char('x')) + QString::number(i));
    QCOMPARE(dialog.size(), QSize(640, 480));
}

void TestGListDialog::sizeIsCappedByActiveWindow()
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    GListDialog dialog(&window, "t", "m");
    for (int i = 0; i < 50; ++i)
        dialog.addEntry(QString(100, QLatin1Char('x')));
    QCOMPARE(dialog.size(), window.geometry().size());
}

void TestGListDialog::buttonsSitRightInOrder()
{
    GListDialog dialog(nullptr, "Textures not found", "Failed to load following texture images:");
    dialog.addButton("Search...", 2);
    dialog.addButton("Remove from project", 3);
    dialog.addButton("Continue without texture", 4);
    QCOMPARE(dialog.buttonIds(), (QList<int>{2, 3, 4}));
    auto* layout = dialog.findChild<QHBoxLayout*>("mButtonLayout");
    // The spacer comes first, so the buttons sit at the right.
    QVERIFY(layout->itemAt(0)->spacerItem());
    QCOMPARE(layout->itemAt(0)->spacerItem()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(dialog.buttonText(3), QStringLiteral("Remove from project"));
}

void TestGListDialog::pressingAButtonEndsWithItsId_data()
{
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("result");
    QTest::newRow("first") << 0 << 2;
    QTest::newRow("last") << 1 << 7;
    QTest::newRow("escape") << -1 << 0;
}

void TestGListDialog::pressingAButtonEndsWithItsId()
{
    QFETCH(int, press);
    QFETCH(int, result);
    GListDialog dialog(nullptr, "t", "m");
    dialog.addButton("Two", 2);
    dialog.addButton("Seven", 7);
    dialog.addEntry("line");
    QTimer::singleShot(0, &dialog, [&] {
        if (press < 0) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            return;
        }
        const auto buttons = dialog.findChildren<QPushButton*>();
        for (QPushButton* button : buttons) {
            if (button->text() == (press == 0 ? "Two" : "Seven"))
                button->click();
        }
    });
    QCOMPARE(dialog.exec(), result);
}

void TestGListDialog::answeredThroughTheSeam()
{
    QStringList seen;
    GModalDialogs::setDialogResponder([&](QDialog& d) {
        auto& list = dynamic_cast<GListDialog&>(d);
        seen = list.entries();
        return list.buttonIds().last();
    });
    GListDialog dialog(nullptr, "Summary", "Following changes have been made:");
    dialog.addButton("Continue", 1);
    dialog.addEntry("Removed sprite: /a.png");
    QCOMPARE(GModalDialogs::exec(dialog), 1);
    GModalDialogs::setDialogResponder({});
    QCOMPARE(seen, QStringList{"Removed sprite: /a.png"});
}

LUMARETTO_TEST_MAIN(TestGListDialog)
#include "tst_glistdialog.moc"
