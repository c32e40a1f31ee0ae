#include "testmain.h"

#include "widgets/gbiteditor.h"
#include "widgets/gwidgetstyles.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

namespace {

QToolButton* button(GBitEditor& editor, int column, const QString& text)
{
    auto* grid = static_cast<QGridLayout*>(editor.layout());
    const int bits = editor.columnBits(column);
    for (int row = bits + 4; row <= bits + 6; ++row) {
        QLayoutItem* item = grid->itemAtPosition(row, column + 1);
        auto* b = item ? qobject_cast<QToolButton*>(item->widget()) : nullptr;
        if (b && b->text() == text)
            return b;
    }
    return nullptr;
}

unsigned int lastValue(const QSignalSpy& spy)
{
    return spy.last().at(1).toUInt();
}

} // namespace

class TestGBitEditor : public QObject
{
    Q_OBJECT
private slots:
    void grid();
    void wholeValueButtons_data();
    void wholeValueButtons();
    void boxesToHex();
    void hexToBoxes_data();
    void hexToBoxes();
    void setValue();
    void labels();
    void columns();
};

void TestGBitEditor::grid()
{
    GBitEditor editor(nullptr, 2, 4);
    auto* grid = qobject_cast<QGridLayout*>(editor.layout());
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 1);
    QCOMPARE(grid->columnStretch(0), 10);
    QCOMPARE(grid->columnStretch(1), 5);
    QCOMPARE(grid->columnStretch(2), 5);
    QCOMPARE(editor.columnCount(), 2);

    QCOMPARE(qobject_cast<QLabel*>(grid->itemAtPosition(0, 0)->widget())->text(), QStringLiteral("Bit's name"));
    QCOMPARE(grid->itemAtPosition(0, 1)->widget(), editor.headerLabel(1));
    QCOMPARE(editor.headerLabel(1)->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    // Lowest bit at the top.
    for (int bit = 0; bit < 4; ++bit) {
        QCOMPARE(grid->itemAtPosition(bit + 1, 0)->widget(), editor.nameEdit(bit));
        QCOMPARE(grid->itemAtPosition(bit + 1, 2)->widget(), editor.checkBox(1, bit));
    }
    QVERIFY(!grid->itemAtPosition(5, 1));
    QCOMPARE(qobject_cast<QLabel*>(grid->itemAtPosition(6, 0)->widget())->text(), QStringLiteral("value (hex)"));
    QCOMPARE(grid->itemAtPosition(6, 1)->widget(), editor.hexEdit(0));
    QVERIFY(!grid->itemAtPosition(7, 1));
    QStringList texts;
    for (int row = 8; row <= 10; ++row)
        texts << qobject_cast<QToolButton*>(grid->itemAtPosition(row, 2)->widget())->text();
    QCOMPARE(texts, QStringList({"All", "None", "Inv."}));
    // Four bits fit one digit.
    QCOMPARE(editor.hexEdit(0)->text(), QStringLiteral("0"));
    QCOMPARE(editor.hexEdit(0)->maxLength(), 1);
}

void TestGBitEditor::wholeValueButtons_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<unsigned int>("start");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<unsigned int>("value");
    QTest::addColumn<int>("maxLength");
    QTest::newRow("all 32") << 32 << 0u << "All" << "ffffffff" << 4294967295u << 8;
    QTest::newRow("all 16") << 16 << 0u << "All" << "ffff" << 65535u << 4;
    QTest::newRow("none 32") << 32 << 0x1234u << "None" << "00000000" << 0u << 8;
    QTest::newRow("none 16") << 16 << 0x8001u << "None" << "0000" << 0u << 4;
    QTest::newRow("inverse 32") << 32 << 0x0000ff0fu << "Inv." << "ffff00f0" << 0xffff00f0u << 8;
    QTest::newRow("inverse 16") << 16 << 0x00f0u << "Inv." << "ff0f" << 0xff0fu << 4;
    // Narrow columns keep to the bits they show.
    QTest::newRow("all 8") << 8 << 0u << "All" << "ff" << 255u << 2;
    QTest::newRow("inverse 8") << 8 << 0x0fu << "Inv." << "f0" << 0xf0u << 2;
}

void TestGBitEditor::wholeValueButtons()
{
    QFETCH(int, bits);
    QFETCH(unsigned int, start);
    QFETCH(QString, button);
    QFETCH(QString, hex);
    QFETCH(unsigned int, value);
    QFETCH(int, maxLength);

    GBitEditor editor(nullptr, 2, bits);
    QCOMPARE(editor.hexEdit(1)->maxLength(), maxLength);
    editor.setValue(1, start);
    QSignalSpy spy(&editor, &GBitEditor::valueChanged);
    QToolButton* b = ::button(editor, 1, button);
    QVERIFY(b);
    b->click();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toInt(), 1);
    QCOMPARE(lastValue(spy), value);
    QCOMPARE(editor.hexEdit(1)->text(), hex);
    QCOMPARE(editor.getValueFromBoxes(1), value);
    // The other column is untouched.
    QCOMPARE(editor.getValueFromBoxes(0), 0u);
}

void TestGBitEditor::boxesToHex()
{
    GBitEditor editor(nullptr, 1, 16);
    QSignalSpy spy(&editor, &GBitEditor::valueChanged);
    editor.checkBox(0, 0)->click();
    QCOMPARE(editor.hexEdit(0)->text(), QStringLiteral("0001"));
    QCOMPARE(lastValue(spy), 1u);
    editor.checkBox(0, 15)->click();
    QCOMPARE(editor.hexEdit(0)->text(), QStringLiteral("8001"));
    QCOMPARE(lastValue(spy), 0x8001u);
    editor.checkBox(0, 0)->click();
    QCOMPARE(editor.hexEdit(0)->text(), QStringLiteral("8000"));
    QCOMPARE(lastValue(spy), 0x8000u);
    QCOMPARE(spy.count(), 3);
}

void TestGBitEditor::hexToBoxes_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<unsigned int>("value");
    QTest::addColumn<bool>("errorLook");
    QTest::newRow("lower case") << 16 << "a5" << "a5" << 0xa5u << false;
    QTest::newRow("upper case") << 16 << "BEEF" << "BEEF" << 0xbeefu << false;
    QTest::newRow("not hex") << 16 << "xyz" << "xyz" << 0u << true;
    QTest::newRow("hex then not") << 16 << "1g" << "1g" << 0u << true;
    QTest::newRow("too long is cut by the field") << 16 << "123456" << "1234" << 0x1234u << false;
    QTest::newRow("32 bits") << 32 << "deadbeef" << "deadbeef" << 0xdeadbeefu << false;
    QTest::newRow("empty") << 32 << "" << "" << 0u << false;
}

void TestGBitEditor::hexToBoxes()
{
    QFETCH(int, bits);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(unsigned int, value);
    QFETCH(bool, errorLook);
    GBitEditor editor(nullptr, 1, bits);
    editor.setValue(0, 0x0f0fu);
    QSignalSpy spy(&editor, &GBitEditor::valueChanged);
    QLineEdit* hex = editor.hexEdit(0);
    hex->selectAll();
    QTest::keyClick(hex, Qt::Key_Delete);
    QTest::keyClicks(hex, typed);
    QVERIFY(!spy.isEmpty());
    QCOMPARE(lastValue(spy), value);
    QCOMPARE(hex->text(), shown);
    QCOMPARE(editor.getValueFromBoxes(0), value);
    for (int bit = 0; bit < bits; ++bit)
        QCOMPARE(editor.checkBox(0, bit)->isChecked(), bool((value >> bit) & 1u));
    QCOMPARE(hex->styleSheet() == GWidgetStyles::LineEdit_ErrorStyle(), errorLook);

    // A click on a box flips its bit and writes a readable text again.
    editor.checkBox(0, 1)->click();
    QCOMPARE(hex->text(), GBitEditor::hexText(value ^ 2u, bits));
    QVERIFY(hex->styleSheet().isEmpty());
}

void TestGBitEditor::setValue()
{
    GBitEditor editor(nullptr, 1, 16);
    QSignalSpy spy(&editor, &GBitEditor::valueChanged);
    editor.setValue(0, 0x00a0u);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(editor.hexEdit(0)->text(), QStringLiteral("00a0"));
    QVERIFY(editor.checkBox(0, 5)->isChecked());
    QVERIFY(editor.checkBox(0, 7)->isChecked());
    QVERIFY(!editor.checkBox(0, 6)->isChecked());

    editor.setValue(0, 0x00a0u);
    QCOMPARE(spy.count(), 1);

    // Bits the column does not have are neither shown nor announced.
    editor.setValue(0, 0x123456u);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(lastValue(spy), 0x3456u);
    QCOMPARE(editor.hexEdit(0)->text(), QStringLiteral("3456"));

    // Columns that do not exist are ignored.
    editor.setValue(3, 1u);
    editor.setValue(-1, 1u);
    QCOMPARE(spy.count(), 2);
}

void TestGBitEditor::labels()
{
    GBitEditor editor(nullptr, 1, 4);
    QCOMPARE(editor.labels(), QList<QString>({"bit_0", "bit_1", "bit_2", "bit_3"}));
    editor.setLabels({QStringLiteral("red"), QStringLiteral("green")});
    QCOMPARE(editor.labels(), QList<QString>({"red", "green", "bit_2", "bit_3"}));

    QSignalSpy spy(&editor, &GBitEditor::labelsChanged);
    editor.setLabels({QStringLiteral("a")});
    QCOMPARE(spy.count(), 0);
    QTest::keyClicks(editor.nameEdit(3), QStringLiteral("x"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().value<QList<QString>>(), QList<QString>({"a", "bit_1", "bit_2", "bit_3x"}));

    editor.setColumnLabel(0, QStringLiteral("flags"));
    QCOMPARE(editor.headerLabel(1)->text(), QStringLiteral("flags"));
    editor.setColumnLabel(5, QStringLiteral("ignored"));
}

void TestGBitEditor::columns()
{
    GBitEditor editor(nullptr, 1, 16);
    editor.setNumBits(32);
    QCOMPARE(editor.columnBits(0), 16);
    editor.addColumn();
    QCOMPARE(editor.columnCount(), 2);
    QCOMPARE(editor.columnBits(1), 32);
    QVERIFY(editor.checkBox(1, 31));
    QCOMPARE(editor.labels().size(), 16);

    // The older, narrower column keeps working with its own bits.
    QSignalSpy spy(&editor, &GBitEditor::valueChanged);
    QVERIFY(::button(editor, 0, QStringLiteral("All")));
    ::button(editor, 0, QStringLiteral("All"))->click();
    QCOMPARE(lastValue(spy), 0xffffu);
    QCOMPARE(editor.hexEdit(0)->text(), QStringLiteral("ffff"));
    ::button(editor, 1, QStringLiteral("All"))->click();
    QCOMPARE(spy.last().at(0).toInt(), 1);
    QCOMPARE(lastValue(spy), 0xffffffffu);
    QCOMPARE(editor.hexEdit(1)->text(), QStringLiteral("ffffffff"));
    QCOMPARE(editor.getValueFromBoxes(0), 0xffffu);
}

LUMARETTO_TEST_MAIN(TestGBitEditor)
#include "tst_gbiteditor.moc"
