#include "testmain.h"
#include "recordingstyle.h"

#include "widgets/brqmacstyle.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QSpinBox>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// The side bar's box, known to the styles by its class name only.
class GSideBarBox : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

QStyleOptionComboBox comboOption(bool small, bool editable)
{
    QStyleOptionComboBox option;
    option.rect = QRect(0, 0, 120, 24);
    option.editable = editable;
    option.state = QStyle::State_Enabled;
    if (small)
        option.state |= QStyle::State_Small;
    return option;
}

} // namespace

class TestBrqMacStyle : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();

    void wrapsTheApplicationStyle();
    void comboEditField_data();
    void comboEditField();
    void spinBoxButtons_data();
    void spinBoxButtons();
    void subElements_data();
    void subElements();
    void sizes();
    void sideBarSpacing();
    void lineEditInComboHasTransparentBase();
    void elementsHandedOn_data();
    void elementsHandedOn();

private:
    QPointer<BrqMacStyle> mStyle;
    QStyle* mBase = nullptr;
};

void TestBrqMacStyle::init()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    mBase = QApplication::style();
    mStyle = new BrqMacStyle(qApp);
    QApplication::setStyle(mStyle);
}

void TestBrqMacStyle::cleanupTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QVERIFY(mStyle.isNull());
}

void TestBrqMacStyle::wrapsTheApplicationStyle()
{
    QCOMPARE(mStyle->objectName(), QStringLiteral("custom macintosh"));
    QCOMPARE(mStyle->baseStyle(), mBase);
    QCOMPARE(QApplication::style(), mStyle.data());
    // This is not macOS.
    QVERIFY(!mStyle->isBigSurOrLater());
}

void TestBrqMacStyle::comboEditField_data()
{
    QTest::addColumn<bool>("small");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QMargins>("shift"); // left, top, right, bottom edge moves

    QTest::newRow("small editable") << true << true << QMargins(1, 1, 1, 3);
    QTest::newRow("small, not editable") << true << false << QMargins(0, -2, 0, -2);
    QTest::newRow("regular editable") << false << true << QMargins(1, 0, 1, 0);
    QTest::newRow("regular, not editable") << false << false << QMargins(0, 0, 0, 0);
}

void TestBrqMacStyle::comboEditField()
{
    QFETCH(bool, small);
    QFETCH(bool, editable);
    QFETCH(QMargins, shift);

    const QStyleOptionComboBox option = comboOption(small, editable);
    const QRect base = mBase->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField);
    const QRect fixed = mStyle->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField);
    QCOMPARE(fixed, base.adjusted(shift.left(), shift.top(), shift.right(), shift.bottom()));
    QRect viaHelper = base;
    BrqMacStyle::fixComboBoxTextRect(&option, viaHelper);
    QCOMPARE(viaHelper, fixed);
    // Other parts of the combo box are left alone.
    QCOMPARE(mStyle->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow),
             mBase->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow));
}

void TestBrqMacStyle::spinBoxButtons_data()
{
    QTest::addColumn<bool>("small");
    QTest::addColumn<int>("subControl");
    QTest::addColumn<int>("dx");

    QTest::newRow("small up") << true << int(QStyle::SC_SpinBoxUp) << 2;
    QTest::newRow("small down") << true << int(QStyle::SC_SpinBoxDown) << 2;
    QTest::newRow("regular up") << false << int(QStyle::SC_SpinBoxUp) << 0;
    QTest::newRow("small edit field") << true << int(QStyle::SC_SpinBoxEditField) << 0;
}

void TestBrqMacStyle::spinBoxButtons()
{
    QFETCH(bool, small);
    QFETCH(int, subControl);
    QFETCH(int, dx);

    QStyleOptionSpinBox option;
    option.rect = QRect(0, 0, 80, 22);
    option.subControls = QStyle::SC_All;
    option.frame = true;
    if (small)
        option.state |= QStyle::State_Small;
    const auto sc = QStyle::SubControl(subControl);
    QCOMPARE(mStyle->subControlRect(QStyle::CC_SpinBox, &option, sc),
             mBase->subControlRect(QStyle::CC_SpinBox, &option, sc).translated(dx, 0));
}

void TestBrqMacStyle::subElements_data()
{
    QTest::addColumn<int>("element");
    QTest::addColumn<bool>("small");
    QTest::addColumn<QMargins>("shift");

    QTest::newRow("line edit contents, small") << int(QStyle::SE_LineEditContents) << true << QMargins(1, 0, 0, -1);
    QTest::newRow("line edit contents, regular") << int(QStyle::SE_LineEditContents) << false << QMargins();
    QTest::newRow("combo layout item, small") << int(QStyle::SE_ComboBoxLayoutItem) << true << QMargins(0, 1, 0, 1);
    QTest::newRow("combo layout item, regular") << int(QStyle::SE_ComboBoxLayoutItem) << false << QMargins();
    QTest::newRow("slider layout item, regular") << int(QStyle::SE_SliderLayoutItem) << false
                                                 << QMargins(-3, 0, -3, 0);
    QTest::newRow("slider layout item, small") << int(QStyle::SE_SliderLayoutItem) << true << QMargins();
    // Only from Big Sur on, which this is not.
    QTest::newRow("push button layout item") << int(QStyle::SE_PushButtonLayoutItem) << false << QMargins();
}

void TestBrqMacStyle::subElements()
{
    QFETCH(int, element);
    QFETCH(bool, small);
    QFETCH(QMargins, shift);

    QStyleOptionFrame option;
    option.rect = QRect(10, 10, 100, 24);
    if (small)
        option.state |= QStyle::State_Small;
    const auto se = QStyle::SubElement(element);
    QCOMPARE(mStyle->subElementRect(se, &option),
             mBase->subElementRect(se, &option).adjusted(shift.left(), shift.top(), shift.right(), shift.bottom()));
}

void TestBrqMacStyle::sizes()
{
    QSpinBox regular;
    QSpinBox small;
    small.setAttribute(Qt::WA_MacSmallSize);
    QCOMPARE(small.sizeHint().height(), 20);
    QStyleOptionSpinBox option;
    option.initFrom(&regular);
    const QSize contents(40, 14);
    QCOMPARE(mStyle->sizeFromContents(QStyle::CT_SpinBox, &option, contents, &regular),
             mBase->sizeFromContents(QStyle::CT_SpinBox, &option, contents, &regular));
    // Sliders grow only from Big Sur on.
    QStyleOptionSlider slider;
    slider.state |= QStyle::State_Small;
    QCOMPARE(mStyle->sizeFromContents(QStyle::CT_Slider, &slider, QSize(80, 16)),
             mBase->sizeFromContents(QStyle::CT_Slider, &slider, QSize(80, 16)));
}

void TestBrqMacStyle::sideBarSpacing()
{
    GSideBarBox box;
    auto* inBox = new QLineEdit(&box);
    QWidget other;
    auto* elsewhere = new QLineEdit(&other);
    const auto spacing = [this](Qt::Orientation o, const QWidget* w) {
        return mStyle->layoutSpacing(QSizePolicy::LineEdit, QSizePolicy::PushButton, o, nullptr, w);
    };
    QCOMPARE(spacing(Qt::Horizontal, inBox), 12);
    QCOMPARE(spacing(Qt::Vertical, inBox), 0);
    QCOMPARE(spacing(Qt::Horizontal, elsewhere),
             mBase->layoutSpacing(QSizePolicy::LineEdit, QSizePolicy::PushButton, Qt::Horizontal, nullptr, elsewhere));
    // Only direct children of the box.
    QCOMPARE(spacing(Qt::Vertical, &box), mBase->layoutSpacing(QSizePolicy::LineEdit, QSizePolicy::PushButton,
                                                                Qt::Vertical, nullptr, &box));
}

void TestBrqMacStyle::lineEditInComboHasTransparentBase()
{
    QComboBox combo;
    combo.setEditable(true);
    QLineEdit standalone;
    QStyleOptionFrame option;
    option.initFrom(&standalone);
    option.rect = QRect(0, 0, 40, 20);
    option.lineWidth = 1;
    option.palette.setColor(QPalette::Base, QColor(10, 200, 10));

    auto centre = [&](const QWidget* widget) {
        QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        mStyle->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, widget);
        painter.end();
        return image.pixelColor(20, 10);
    };
    QCOMPARE(centre(&standalone), QColor(10, 200, 10));
    QCOMPARE(centre(combo.lineEdit()).alpha(), 0);
    option.state |= QStyle::State_Small;
    QCOMPARE(centre(combo.lineEdit()).alpha(), 0);
}

void TestBrqMacStyle::elementsHandedOn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("small");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QRect>("handedOn");
    QTest::addColumn<QPointF>("shift");

    // Option rectangles: combo boxes (0, 0, 120, 24), line edits (0, 0, 40, 20).
    QTest::newRow("combo box") << "combo" << false << false << QRect(0, 0, 120, 24) << QPointF();
    QTest::newRow("combo box, small") << "combo" << true << false << QRect(0, 0, 122, 24) << QPointF(-1, -1);
    QTest::newRow("combo box, small editable") << "combo" << true << true << QRect(0, 0, 120, 24)
                                               << QPointF(0, 0.5);
    QTest::newRow("line edit frame") << "frame" << false << false << QRect(QPoint(0, -2), QPoint(39, 19))
                                     << QPointF();
    QTest::newRow("line edit frame, small") << "frame" << true << false << QRect(QPoint(0, -2), QPoint(39, 19))
                                            << QPointF();
    // Not Big Sur here: the small panel keeps its top.
    QTest::newRow("line edit panel, small") << "panel" << true << false << QRect(0, 0, 40, 20) << QPointF();
}

void TestBrqMacStyle::elementsHandedOn()
{
    QFETCH(QString, kind);
    QFETCH(bool, small);
    QFETCH(bool, editable);
    QFETCH(QRect, handedOn);
    QFETCH(QPointF, shift);

    auto* recorder = new RecordingStyle;
    QApplication::setStyle(recorder);
    auto* style = new BrqMacStyle(qApp);
    QApplication::setStyle(style); // owns the recorder as its base

    QImage image(130, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (kind == QLatin1String("combo")) {
        const QStyleOptionComboBox option = comboOption(small, editable);
        style->drawComplexControl(QStyle::CC_ComboBox, &option, &painter);
    } else {
        QStyleOptionFrame option;
        option.rect = QRect(0, 0, 40, 20);
        if (small)
            option.state |= QStyle::State_Small;
        style->drawPrimitive(kind == QLatin1String("frame") ? QStyle::PE_FrameLineEdit : QStyle::PE_PanelLineEdit,
                             &option, &painter);
    }
    QCOMPARE(recorder->rect, handedOn);
    QCOMPARE(recorder->shift, shift);
    QCOMPARE(painter.worldTransform(), QTransform());
}

LUMARETTO_TEST_MAIN(TestBrqMacStyle)
#include "tst_brqmacstyle.moc"
