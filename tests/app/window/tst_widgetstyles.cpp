#include "window/widgetstyles.h"

#include "widgets/gwidgetstyles.h"

#include "testmain.h"

#include <QLabel>

class TestWidgetStyles : public QObject
{
    Q_OBJECT
private slots:
    void sheetsCarryTheCurrentColours()
    {
        GWidgetStyles::updateColors();
        const QString low = GWidgetStyles::Window_LowContrastColor;
        const QString medium = GWidgetStyles::Window_MediumContrastColor;
        const QString high = GWidgetStyles::Window_HighContrastColor;
        QVERIFY(!low.isEmpty() && !medium.isEmpty() && !high.isEmpty());

        QCOMPARE(WidgetStyles::ToolButton(),
                 QStringLiteral("QToolButton { border-width: none; border-radius: 6px }QToolButton:focus { border: 2px "
                                "solid palette(highlight); }QToolButton[style='withBg'] { background: %2 }"
                                "QToolButton:pressed { background: %1 }QToolButton:checked { background: %1 }")
                     .arg(medium, low));
        QCOMPARE(WidgetStyles::HelpLabel(), QStringLiteral("QLabel[type='helpLabel'] { color: %1 }").arg(high));
        QCOMPARE(WidgetStyles::Title_BottomLine(),
                 QStringLiteral("background: %1; padding:5px; border-bottom: 1px solid %2;").arg(low, high));
        QCOMPARE(WidgetStyles::Title_TopBottomLine(),
                 WidgetStyles::Title_BottomLine() + QStringLiteral("border-top: 1px solid %1;").arg(high));
    }

    void colourNamesWithPercentSignsAreNotSubstitutedTwice()
    {
        // One pass: a colour text that itself holds "%1" is kept as it is.
        const QString saved = GWidgetStyles::Window_MediumContrastColor;
        GWidgetStyles::Window_MediumContrastColor = QStringLiteral("rgb(1%1,2,3)");
        QVERIFY(WidgetStyles::ToolButton().contains(QStringLiteral("background: rgb(1%1,2,3) }")));
        GWidgetStyles::Window_MediumContrastColor = saved;
    }

    void switchToDarkRebuildsRegisteredSheets()
    {
        QApplication::setPalette(QPalette(QColor(0xf0, 0xf0, 0xf0)));
        GWidgetStyles::updateColors();
        QLabel title;
        GWidgetStyles::set(&title, &WidgetStyles::Title_TopBottomLine, true);
        const QString light = title.styleSheet();
        QCOMPARE(light, WidgetStyles::Title_TopBottomLine());

        QApplication::setPalette(GWidgetStyles::customDarkPalette());
        // What the style manager runs when the palette switches.
        GWidgetStyles::updateWidgetStyles();
        QVERIFY(title.styleSheet() != light);
        QCOMPARE(title.styleSheet(), WidgetStyles::Title_TopBottomLine());
    }
};

LUMARETTO_TEST_MAIN(TestWidgetStyles)
#include "tst_widgetstyles.moc"
