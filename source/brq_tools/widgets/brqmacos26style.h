#pragma once

#include <QColor>
#include <QProxyStyle>

class QApplication;

// The current macOS look: repaints input fields with a flat rounded field,
// re-centres combo-box labels, check boxes and push buttons, and fixes the
// heights of the tool-kit's input widgets.
class BrqMacOS26Style : public QProxyStyle
{
    Q_OBJECT

public:
    // Wraps the application's current style; the argument is not used.
    explicit BrqMacOS26Style(QApplication* app);

    // Background of an input field on a palette whose base colour is c.
    static QColor fieldColor(const QColor& c);

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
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

    // The check-box indicator shift applies only from macOS 27 on.
    static bool isMacOS27OrLater();

private:
    struct Metrics
    {
        int comboLeft;
        int comboRight;
        int editableComboLeft;
        int editableComboRight;
        int comboOffset;
        int editableComboOffset;
        int fieldRadius;
    };
    static const Metrics& metrics(bool small);

    static void adjustField(QPainter* painter, const QStyleOption* option, const QRect& rect, const Metrics& m,
                            const QRect& hole = QRect(), double holeRadius = 0.0);
};
