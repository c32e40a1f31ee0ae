#include "widgets/brqmacstyle.h"

#include "widgets/macstylehelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QOperatingSystemVersion>
#include <QPainter>
#include <QStyleOption>

using MacStyleHelpers::isSmall;
using MacStyleHelpers::parentIsComboBox;

namespace {

bool isEditableCombo(const QStyleOption* option)
{
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    return combo && combo->editable;
}

} // namespace

int sideBarBoxLayoutSpacing(Qt::Orientation orientation, const QWidget* widget)
{
    if (!widget || !widget->parentWidget() || !widget->parentWidget()->inherits("GSideBarBox"))
        return -1;
    return orientation == Qt::Horizontal ? 12 : 0;
}

BrqMacStyle::BrqMacStyle(QApplication*)
    : QProxyStyle(QApplication::style())
    , mBigSurOrLater(QOperatingSystemVersion::current() >= QOperatingSystemVersion::MacOSBigSur)
{
    setObjectName(QStringLiteral("custom macintosh"));
}

void BrqMacStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    if (element == PE_PanelLineEdit && option) {
        QStyleOptionFrame copy;
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option))
            copy = *frame;
        else
            copy.QStyleOption::operator=(*option);
        const bool inCombo = parentIsComboBox(widget);
        if (isSmall(option) && !inCombo && mBigSurOrLater)
            copy.rect.setTop(copy.rect.top() - 1);
        // The combo box paints its own field; a second panel would show as a frame.
        if (inCombo)
            copy.palette.setBrush(QPalette::All, QPalette::Base, Qt::transparent);
        QProxyStyle::drawPrimitive(element, &copy, painter, widget);
        return;
    }
    if (element == PE_FrameLineEdit && option) {
        QStyleOptionFrame copy;
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option))
            copy = *frame;
        else
            copy.QStyleOption::operator=(*option);
        copy.rect.setTop(copy.rect.top() - 2);
        QProxyStyle::drawPrimitive(element, &copy, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void BrqMacStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
}

QRect BrqMacStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    QRect rect = QProxyStyle::subElementRect(element, option, widget);
    const bool small = isSmall(option);
    switch (element) {
    case SE_LineEditContents:
        if (small)
            rect.adjust(1, 0, 0, -1);
        break;
    case SE_ComboBoxLayoutItem:
        if (small)
            rect.translate(0, 1);
        break;
    case SE_SliderLayoutItem:
        if (!small) {
            rect.translate(-3, 0);
            if (mBigSurOrLater)
                rect.translate(0, -2);
        }
        break;
    case SE_PushButtonLayoutItem:
        if (!small && mBigSurOrLater)
            rect.translate(0, 1);
        break;
    default:
        break;
    }
    return rect;
}

void BrqMacStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     QPainter* painter, const QWidget* widget) const
{
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (control == CC_ComboBox && combo && isSmall(option)) {
        QStyleOptionComboBox copy = *combo;
        painter->save();
        if (copy.editable) {
            painter->translate(0, 0.5);
        } else {
            painter->translate(-1, -1);
            copy.rect.setRight(copy.rect.right() + 2);
        }
        QProxyStyle::drawComplexControl(control, &copy, painter, widget);
        painter->restore();
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void BrqMacStyle::fixComboBoxTextRect(const QStyleOptionComplex* option, QRect& rect)
{
    const bool editable = isEditableCombo(option);
    if (isSmall(option)) {
        if (editable)
            rect.adjust(1, 1, 1, 3);
        else
            rect.translate(0, -2);
    } else if (editable) {
        rect.translate(1, 0);
    }
}

QRect BrqMacStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                  SubControl subControl, const QWidget* widget) const
{
    QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
    if (control == CC_SpinBox && (subControl == SC_SpinBoxUp || subControl == SC_SpinBoxDown) && isSmall(option))
        rect.translate(2, 0);
    else if (control == CC_ComboBox && subControl == SC_ComboBoxEditField)
        fixComboBoxTextRect(option, rect);
    return rect;
}

QSize BrqMacStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                    const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_SpinBox && isSmall(option)) {
        result.setHeight(20);
    } else if (type == CT_Slider && mBigSurOrLater) {
        result.setHeight(result.height() + 6 + (isSmall(option) ? 3 : 0));
    }
    return result;
}

int BrqMacStyle::layoutSpacing(QSizePolicy::ControlType control1, QSizePolicy::ControlType control2,
                               Qt::Orientation orientation, const QStyleOption* option,
                               const QWidget* widget) const
{
    const int spacing = sideBarBoxLayoutSpacing(orientation, widget);
    if (spacing >= 0)
        return spacing;
    return QProxyStyle::layoutSpacing(control1, control2, orientation, option, widget);
}
