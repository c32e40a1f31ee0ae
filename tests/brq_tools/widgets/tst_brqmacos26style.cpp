/*
 * Checks BrqMacOS26Style as a proxy on top of another style: its colours, size hints,
 * sub-rectangles, spacing and painting. Before every test function and data row, init() installs a
 * fresh Fusion style and wraps it, so many tests compare mStyle with mBase and assert just the
 * difference the wrapper makes. Painting is judged by drawing into transparent images and reading
 * the pixels. controlsHandedOn() instead puts a RecordingStyle underneath and checks the rectangle
 * and painter offset that reach it. The application owns the installed style and the wrapper owns
 * its base, so installing another style ends the life of both.
 */
#include "testmain.h"
#include "recordingstyle.h"

#include "widgets/brqmacos26style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>

namespace {

// The tool-kit's own spin boxes and side-bar box, known to the style by class name.
class GSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;
};

// Q_OBJECT matters although the class adds nothing: without it the meta-object would report the
// class name QWidget.
class GSideBarBox : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// A new QImage has undefined pixels, so the fill is needed before two images can be compared.
// Alpha 0 after drawing shows that a pixel was left alone.
QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

class TestBrqMacOS26Style : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();

    void wrapsTheApplicationStyle();
    void fieldColor_data();
    void fieldColor();
    void lineEditInsideComboBox();
    void heights_data();
    void heights();
    void subElements();
    void subControls();
    void textEditFrameInLightFields();
    void checkBoxIndicatorIsNotShifted();
    void sideBarSpacing();
    void controlsHandedOn_data();
    void controlsHandedOn();

private:
    // Becomes null by itself when the application deletes the style; cleanupTestCase() relies on
    // that.
    QPointer<BrqMacOS26Style> mStyle;
    // Plain pointer to the Fusion style below the wrapper, valid only as long as mStyle lives and
    // renewed by init().
    QStyle* mBase = nullptr;
};

void TestBrqMacOS26Style::init()
{
    // Fusion has to be current before the wrapper is constructed, because the wrapper takes the
    // application's style as its base. mBase is read in between, since afterwards
    // QApplication::style() returns the wrapper. This first call also deletes the style left by
    // the previous test.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    mBase = QApplication::style();
    mStyle = new BrqMacOS26Style(qApp);
    QApplication::setStyle(mStyle);
}

void TestBrqMacOS26Style::cleanupTestCase()
{
    // Installing another style deletes the wrapper, which clears the QPointer. After
    // controlsHandedOn() it is null already, as that test has replaced mStyle itself.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QVERIFY(mStyle.isNull());
}

void TestBrqMacOS26Style::wrapsTheApplicationStyle()
{
    QCOMPARE(mStyle->objectName(), QStringLiteral("modern macintosh"));
    QCOMPARE(mStyle->baseStyle(), mBase);
}

void TestBrqMacOS26Style::fieldColor_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("field");

    // The light rows fit a factor of 0.92 (200 * 0.92 = 184), the dark rows a step of 11% towards
    // white (51 + 0.11 * 204 = 73.44, so 73).
    QTest::newRow("white") << QColor(255, 255, 255) << QColor(235, 235, 235);
    QTest::newRow("black") << QColor(0, 0, 0) << QColor(28, 28, 28);
    QTest::newRow("light grey darkens") << QColor(200, 200, 200) << QColor(184, 184, 184);
    QTest::newRow("dark grey lightens") << QColor(51, 51, 51) << QColor(73, 73, 73);
    QTest::newRow("alpha kept") << QColor(255, 255, 255, 128) << QColor(235, 235, 235, 128);
}

void TestBrqMacOS26Style::fieldColor()
{
    QFETCH(QColor, base);
    QFETCH(QColor, field);
    const QColor c = BrqMacOS26Style::fieldColor(base);
    // Compared as 8-bit RGBA, because QColor's own comparison also looks at the colour model and
    // at 16-bit channels, where an equal-looking colour can differ.
    QCOMPARE(c.toRgb().rgba(), field.rgba());
}

void TestBrqMacOS26Style::lineEditInsideComboBox()
{
    QComboBox combo;
    // The line edit exists only once the combo box is editable; before that lineEdit() returns
    // null.
    combo.setEditable(true);
    combo.ensurePolished();
    QLineEdit* edit = combo.lineEdit();
    // Polishing normally waits until a widget is shown. It is forced here because the style's
    // palette change has to be in place before the palette is read.
    edit->ensurePolished();
    QCOMPARE(edit->palette().color(QPalette::Active, QPalette::Base).alpha(), 0);
    QCOMPARE(edit->palette().color(QPalette::Disabled, QPalette::Base).alpha(), 0);
    QLineEdit standalone;
    standalone.ensurePolished();
    QCOMPARE(standalone.palette().color(QPalette::Base).alpha(), 255);

    // No panel at all inside the combo box; elsewhere the base panel plus the field.
    QStyleOptionFrame option;
    // Both draws below use this one option, taken from the standalone edit, so the widget argument
    // alone makes the difference between them.
    option.initFrom(&standalone);
    option.rect = QRect(0, 0, 40, 24);
    option.lineWidth = 1;
    QImage inCombo = blank(40, 24);
    QPainter painter(&inCombo);
    mStyle->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, edit);
    painter.end();
    QCOMPARE(inCombo, blank(40, 24));
    QImage alone = blank(40, 24);
    painter.begin(&alone);
    mStyle->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &standalone);
    painter.end();
    // The middle of the 40 by 24 image, well away from the border, so this proves the field is
    // filled and not just outlined.
    QVERIFY(alone.pixelColor(20, 12).alpha() > 0);
}

void TestBrqMacOS26Style::heights_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("small");
    QTest::addColumn<int>("height");
    // False asks for exactly the given height, true treats it as a lower limit.
    QTest::addColumn<bool>("atLeast");

    QTest::newRow("line edit") << "lineedit" << false << 24 << false;
    QTest::newRow("small line edit") << "lineedit" << true << 20 << false;
    QTest::newRow("spin box") << "spinbox" << false << 26 << false;
    QTest::newRow("small spin box") << "spinbox" << true << 22 << false;
    QTest::newRow("tool-kit spin box") << "gspinbox" << false << 24 << false;
    QTest::newRow("small tool-kit spin box") << "gspinbox" << true << 20 << false;
    QTest::newRow("combo box") << "combo" << false << 32 << false;
    QTest::newRow("small combo box") << "combo" << true << 30 << false;
    QTest::newRow("check box") << "checkbox" << false << 18 << true;
    // The one kind whose limit rises in the small size, from 18 to 22; the others drop by 2 to 4
    // pixels.
    QTest::newRow("small check box") << "checkbox" << true << 22 << true;
    QTest::newRow("slider") << "slider" << false << 25 << true;
    QTest::newRow("small slider") << "slider" << true << 22 << true;
}

void TestBrqMacOS26Style::heights()
{
    QFETCH(QString, kind);
    QFETCH(bool, small);
    QFETCH(int, height);
    QFETCH(bool, atLeast);

    std::unique_ptr<QWidget> widget;
    if (kind == QLatin1String("lineedit"))
        widget = std::make_unique<QLineEdit>();
    else if (kind == QLatin1String("spinbox"))
        widget = std::make_unique<QSpinBox>();
    else if (kind == QLatin1String("gspinbox"))
        widget = std::make_unique<GSpinBox>();
    else if (kind == QLatin1String("combo"))
        widget = std::make_unique<QComboBox>();
    else if (kind == QLatin1String("checkbox"))
        widget = std::make_unique<QCheckBox>(QStringLiteral("x"));
    else
        widget = std::make_unique<QSlider>(Qt::Horizontal);
    // Set before the size hint is asked for, as the hint depends on it and some widgets cache it.
    // Each row sets the attribute explicitly, to false as well.
    widget->setAttribute(Qt::WA_MacSmallSize, small);
    const int actual = widget->sizeHint().height();
    if (atLeast) {
        // The message carries the measured height, which a plain QVERIFY would not print.
        QVERIFY2(actual >= height, qPrintable(QString::number(actual)));
    } else {
        QCOMPARE(actual, height);
    }
}

void TestBrqMacOS26Style::subElements()
{
    QStyleOption option;
    // The origin is away from (0, 0) so that a result which loses the offset fails. QRect edges
    // are inclusive: right is 109 and bottom is 49.
    option.rect = QRect(10, 20, 100, 30);
    // Captures option by reference, so a call sees the state the option has at that moment.
    const auto baseRect = [&](QStyle::SubElement se, const QWidget* w = nullptr) {
        return mBase->subElementRect(se, &option, w);
    };
    // Only the left edge moves, by 4 pixels, so the contents get narrower by the same amount.
    QCOMPARE(mStyle->subElementRect(QStyle::SE_LineEditContents, &option),
             baseRect(QStyle::SE_LineEditContents).adjusted(4, 0, 0, 0));
    QCOMPARE(mStyle->subElementRect(QStyle::SE_CheckBoxLayoutItem, &option).left(), 10);

    QPushButton button;
    const QRect push = mStyle->subElementRect(QStyle::SE_PushButtonLayoutItem, &option, &button);
    // 4 pixels are taken off at the top and at the bottom: 20 + 4 = 24 and 49 - 4 = 45.
    QCOMPARE(push.top(), 24);
    QCOMPARE(push.bottom(), option.rect.bottom() - 4);

    QComboBox combo;
    QRect item = mStyle->subElementRect(QStyle::SE_ComboBoxLayoutItem, &option, &combo);
    // Inset by 3 pixels at the sides and 4 at top and bottom, which gives (13, 24) to (106, 45).
    QCOMPARE(item, QRect(QPoint(13, 24), QPoint(option.rect.right() - 3, option.rect.bottom() - 4)));
    combo.setEditable(true);
    // The small state stays set from here on, so the label checks below run with it too.
    option.state |= QStyle::State_Small;
    item = mStyle->subElementRect(QStyle::SE_ComboBoxLayoutItem, &option, &combo);
    // Small and editable: 4 pixels at the sides, 1 at the top and 4 at the bottom, which gives
    // (14, 21) to (105, 45).
    QCOMPARE(item, QRect(QPoint(14, 21), QPoint(option.rect.right() - 4, option.rect.bottom() - 4)));

    QLabel plainLabel;
    QCOMPARE(mStyle->subElementRect(QStyle::SE_LabelLayoutItem, &option, &plainLabel).bottom(),
             option.rect.bottom() - 1);
    QLabel framed;
    // A frame shape is all that separates this label from the plain one, which gives up its bottom
    // pixel row; with a frame the base rectangle must come back unchanged.
    framed.setFrameShape(QFrame::Box);
    QCOMPARE(mStyle->subElementRect(QStyle::SE_LabelLayoutItem, &option, &framed),
             baseRect(QStyle::SE_LabelLayoutItem, &framed));
}

void TestBrqMacOS26Style::subControls()
{
    QStyleOptionComboBox combo;
    combo.rect = QRect(0, 0, 120, 32);
    // The edit field sits one pixel lower than in the base style at normal size; in the small
    // state set below it stays where the base puts it.
    QCOMPARE(mStyle->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxEditField),
             mBase->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxEditField).translated(0, 1));
    combo.state |= QStyle::State_Small;
    QCOMPARE(mStyle->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxEditField),
             mBase->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxEditField));

    QStyleOptionSpinBox spin;
    spin.rect = QRect(0, 0, 80, 22);
    spin.subControls = QStyle::SC_All;
    spin.frame = true;
    spin.state |= QStyle::State_Small;
    const QRect baseUp = mBase->subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxUp);
    const QRect up = mStyle->subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxUp);
    QCOMPARE(up.left(), baseUp.left() + 2);
    // The button moves 2 pixels right, but its right edge is held inside the spin box, whose last
    // column is 79. A base edge of 78 would give 79 instead of 80, leaving the button a pixel
    // narrower.
    QCOMPARE(up.right(), std::min(baseUp.right() + 2, spin.rect.right()));
}

void TestBrqMacOS26Style::textEditFrameInLightFields()
{
    QTextEdit edit;
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = QRect(0, 0, 20, 20);
    // White selects the branch for light fields; further down the same option is made dark.
    option.palette.setColor(QPalette::Base, Qt::white);
    QImage image = blank(20, 20);
    QPainter painter(&image);
    mStyle->drawPrimitive(QStyle::PE_Frame, &option, &painter, &edit);
    painter.end();
    // The expected line colour comes from the application's palette, not from the white set in the
    // option, and is passed through fieldColor() twice, so it stands out from a field coloured
    // once.
    const QColor appBase = QGuiApplication::palette().color(QPalette::Current, QPalette::Base);
    const QColor line = BrqMacOS26Style::fieldColor(BrqMacOS26Style::fieldColor(appBase));
    // Samples the left edge, the bottom edge and the centre. The centre must stay transparent,
    // which shows that a line is drawn and the area is not filled. rgb() leaves alpha out of the
    // two edge comparisons.
    QCOMPARE(image.pixelColor(0, 10).rgb(), line.rgb());
    QCOMPARE(image.pixelColor(10, 19).rgb(), line.rgb());
    QCOMPARE(image.pixelColor(10, 10).alpha(), 0);

    // Dark fields keep the base style's frame.
    option.palette.setColor(QPalette::Base, QColor(30, 30, 30));
    // One image for each style, drawn with the same option and widget, so any pixel the wrapper
    // adds or moves breaks the comparison.
    QImage viaStyle = blank(20, 20);
    QImage viaBase = blank(20, 20);
    painter.begin(&viaStyle);
    mStyle->drawPrimitive(QStyle::PE_Frame, &option, &painter, &edit);
    painter.end();
    painter.begin(&viaBase);
    mBase->drawPrimitive(QStyle::PE_Frame, &option, &painter, &edit);
    painter.end();
    QCOMPARE(viaStyle, viaBase);
}

void TestBrqMacOS26Style::checkBoxIndicatorIsNotShifted()
{
    // The expectation below holds only for systems before macOS 27, so the test fails right here
    // on a later one.
    QVERIFY(!BrqMacOS26Style::isMacOS27OrLater());
    QCheckBox box;
    QStyleOptionButton option;
    option.initFrom(&box);
    option.rect = QRect(0, 0, 16, 16);
    // Switched on so that the check mark is compared as well as the box.
    option.state |= QStyle::State_On;
    // Taller than the 16 pixel indicator, so that a mark shifted downwards would still land in the
    // image and be noticed.
    QImage viaStyle = blank(16, 24);
    QImage viaBase = blank(16, 24);
    QPainter painter(&viaStyle);
    mStyle->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, &box);
    painter.end();
    painter.begin(&viaBase);
    mBase->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, &box);
    painter.end();
    QCOMPARE(viaStyle, viaBase);
}

void TestBrqMacOS26Style::sideBarSpacing()
{
    GSideBarBox box;
    auto* inBox = new QCheckBox(&box);
    // Inside the side-bar box the spacing is fixed: 12 pixels across and none down. The check box
    // is found to be inside through its parent, so the widget argument is essential here.
    QCOMPARE(mStyle->layoutSpacing(QSizePolicy::CheckBox, QSizePolicy::Label, Qt::Horizontal, nullptr, inBox), 12);
    QCOMPARE(mStyle->layoutSpacing(QSizePolicy::CheckBox, QSizePolicy::Label, Qt::Vertical, nullptr, inBox), 0);
    QCheckBox outside;
    // Without such a parent the wrapper has to pass on the base style's value, whatever that is.
    QCOMPARE(mStyle->layoutSpacing(QSizePolicy::CheckBox, QSizePolicy::Label, Qt::Vertical, nullptr, &outside),
             mBase->layoutSpacing(QSizePolicy::CheckBox, QSizePolicy::Label, Qt::Vertical, nullptr, &outside));
}

void TestBrqMacOS26Style::controlsHandedOn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("small");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QRect>("handedOn"); // from an option rectangle of (0, 0) to (99, 29)
    // Vertical painter offset, kept apart from the rectangle because QRect holds whole pixels and
    // some shifts are half a pixel. The values are written as 0.0 since the row data must match
    // the column type exactly.
    QTest::addColumn<double>("dy");

    // In all four combinations the label's rectangle is the one expected for the combo box below,
    // moved down by a pixel: small gives (2, -2) for the box and (2, -1) for the label.
    QTest::newRow("combo label") << "combolabel" << false << false << QRect(QPoint(0, 1), QPoint(99, 30)) << 0.0;
    QTest::newRow("combo label, small") << "combolabel" << true << false << QRect(QPoint(2, -1), QPoint(97, 28))
                                        << 0.0;
    QTest::newRow("combo label, editable") << "combolabel" << false << true << QRect(QPoint(0, 1), QPoint(97, 30))
                                           << 0.0;
    QTest::newRow("combo label, small editable") << "combolabel" << true << true
                                                 << QRect(QPoint(1, 0), QPoint(96, 29)) << 0.0;
    QTest::newRow("combo box") << "combo" << false << false << QRect(QPoint(0, 0), QPoint(99, 29)) << 0.0;
    QTest::newRow("combo box, small") << "combo" << true << false << QRect(QPoint(2, -2), QPoint(97, 27)) << 0.0;
    QTest::newRow("combo box, editable") << "combo" << false << true << QRect(QPoint(0, 0), QPoint(97, 29)) << 0.0;
    // Small and editable is a case of its own: the left edge moves in by 1 and the right by 3, not
    // the sum of the two separate insets.
    QTest::newRow("combo box, small editable") << "combo" << true << true << QRect(QPoint(1, -1), QPoint(96, 28))
                                               << 0.0;
    QTest::newRow("push button") << "push" << false << false << QRect(0, 0, 100, 30) << 0.0;
    // Both means are combined here: the rectangle goes up by 1 and the painter by another half
    // pixel, 1.5 in all.
    QTest::newRow("push button, small") << "push" << true << false << QRect(0, -1, 100, 30) << -0.5;
    QTest::newRow("push button label") << "pushlabel" << false << false << QRect(0, 0, 100, 30) << 0.5;
    QTest::newRow("push button label, small") << "pushlabel" << true << false << QRect(0, 0, 100, 30) << 0.5;
    QTest::newRow("check box") << "check" << false << false << QRect(0, 0, 100, 30) << 0.0;
    QTest::newRow("check box, small") << "check" << true << false << QRect(0, 0, 100, 30) << -0.5;
    QTest::newRow("slider") << "slider" << false << false << QRect(0, 0, 100, 30) << 0.0;
    QTest::newRow("slider, small") << "slider" << true << false << QRect(0, -1, 100, 30) << 0.0;
}

void TestBrqMacOS26Style::controlsHandedOn()
{
    QFETCH(QString, kind);
    QFETCH(bool, small);
    QFETCH(bool, editable);
    QFETCH(QRect, handedOn);
    QFETCH(double, dy);

    // Installing the recorder deletes the wrapper and Fusion style made by init(), so mStyle and
    // mBase must not be used from here on. The recorder has to be current before the new wrapper
    // is constructed, just as Fusion is in init().
    auto* recorder = new RecordingStyle;
    QApplication::setStyle(recorder);
    auto* style = new BrqMacOS26Style(qApp);
    QApplication::setStyle(style); // owns the recorder as its base

    QImage image = blank(120, 40);
    QPainter painter(&image);
    const QRect rect(0, 0, 100, 30);
    const QStyle::State size = small ? QStyle::State_Small : QStyle::State_None;
    // The prefix covers both "combo" and "combolabel"; the exact comparison inside tells them
    // apart.
    if (kind.startsWith(QLatin1String("combo"))) {
        QStyleOptionComboBox option;
        option.rect = rect;
        option.state |= size;
        option.editable = editable;
        if (kind == QLatin1String("combolabel"))
            style->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter);
        else
            style->drawComplexControl(QStyle::CC_ComboBox, &option, &painter);
    } else if (kind == QLatin1String("slider")) {
        QStyleOptionSlider option;
        option.rect = rect;
        option.state |= size;
        style->drawComplexControl(QStyle::CC_Slider, &option, &painter);
    } else {
        QStyleOptionButton option;
        option.rect = rect;
        option.state |= size;
        // Any kind not named here is drawn as a check box, so a new kind in the data table needs
        // its own case.
        const QStyle::ControlElement element = kind == QLatin1String("push")        ? QStyle::CE_PushButton
                                               : kind == QLatin1String("pushlabel") ? QStyle::CE_PushButtonLabel
                                                                                    : QStyle::CE_CheckBox;
        style->drawControl(element, &option, &painter);
    }
    // Exactly what the base style was given. The horizontal offset must be 0 in each row, as the
    // wrapper may move the painter only vertically.
    QCOMPARE(recorder->rect, handedOn);
    QCOMPARE(recorder->shift, QPointF(0, dy));
    // Every shift is undone once the base style has drawn.
    QCOMPARE(painter.worldTransform(), QTransform());
}

// The .moc file is included at the end because the Q_OBJECT classes are defined in this source
// file and the generated code needs their full definitions.
LUMARETTO_TEST_MAIN(TestBrqMacOS26Style)
#include "tst_brqmacos26style.moc"
