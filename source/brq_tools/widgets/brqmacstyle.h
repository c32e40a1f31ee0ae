#pragma once

#include <QProxyStyle>

class QApplication;

// The compatibility macOS look: nudges a few standard elements of the base
// style (combo boxes, line edits, spin-box buttons, sliders, push buttons) by
// a pixel or two so that the tool-kit's small widgets line up.
class BrqMacStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Wraps the application's current style; the argument is not used.
    explicit BrqMacStyle(QApplication* app);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int layoutSpacing(QSizePolicy::ControlType control1, QSizePolicy::ControlType control2,
                      Qt::Orientation orientation, const QStyleOption* option = nullptr,
                      const QWidget* widget = nullptr) const override;

    // The edit-field correction of a combo box applied to rect.
    static void fixComboBoxTextRect(const QStyleOptionComplex* option, QRect& rect);

    bool isBigSurOrLater() const { return mBigSurOrLater; }

private:
    bool mBigSurOrLater;
};

// Side-bar boxes lay out their widgets with fixed spacing under both styles;
// answers -1 when the widget is not directly inside one.
int sideBarBoxLayoutSpacing(Qt::Orientation orientation, const QWidget* widget);
