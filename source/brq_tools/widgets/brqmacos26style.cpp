#include "widgets/brqmacos26style.h"

#include "widgets/brqmacstyle.h"

#include <QAbstractSpinBox>
#include "widgets/macstylehelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QOperatingSystemVersion>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStyleOption>
#include <QTextEdit>

using MacStyleHelpers::isSmall;
using MacStyleHelpers::parentIsComboBox;

namespace {

bool isToolkitSpinBox(const QWidget* widget)
{
    return widget && (widget->inherits("GSpinBox") || widget->inherits("GDoubleSpinBox"));
}

// The combo box's own rectangle with the label insets of its size.
void adjustComboRect(QRect& rect, bool small, int left, int right)
{
    const int s = small ? 1 : 0;
    rect.setLeft(rect.left() + s + 3 - left);
    rect.setRight(rect.right() + right - 4 + (1 - s));
}

} // namespace

BrqMacOS26Style::BrqMacOS26Style(QApplication*)
    : QProxyStyle(QApplication::style())
{
    setObjectName(QStringLiteral("modern macintosh"));
}

const BrqMacOS26Style::Metrics& BrqMacOS26Style::metrics(bool small)
{
    static const Metrics smallMetrics{2, 2, 3, 1, -2, -1, 5};
    static const Metrics regularMetrics{3, 3, 3, 1, 0, 0, 6};
    return small ? smallMetrics : regularMetrics;
}

QColor BrqMacOS26Style::fieldColor(const QColor& c)
{
    float r = c.redF();
    float g = c.greenF();
    float b = c.blueF();
    if (c.lightness() > 128) {
        const float f = 235.0f / 255.0f;
        r *= f;
        g *= f;
        b *= f;
    } else {
        const float f = 28.0f / 255.0f;
        r += (1.0f - r) * f;
        g += (1.0f - g) * f;
        b += (1.0f - b) * f;
    }
    return QColor::fromRgbF(r, g, b, c.alphaF());
}

bool BrqMacOS26Style::isMacOS27OrLater()
{
    static const bool later =
        QOperatingSystemVersion::current() >= QOperatingSystemVersion(QOperatingSystemVersion::MacOS, 27);
    return later;
}

void BrqMacOS26Style::adjustField(QPainter* painter, const QStyleOption* option, const QRect& rect,
                                  const Metrics& m, const QRect& hole, double holeRadius)
{
    const QColor base = option->palette.color(QPalette::Current, QPalette::Base);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    if (base.lightness() < 129) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect.adjusted(1, 1, -1, -1)), m.fieldRadius - 1, m.fieldRadius - 1);
        if (hole.right() >= hole.left() && hole.bottom() >= hole.top()) {
            QPainterPath holePath;
            holePath.addRoundedRect(QRectF(hole), holeRadius, holeRadius);
            path = path.subtracted(holePath);
        }
        painter->setBrush(fieldColor(base));
        painter->drawPath(path);
    } else {
        painter->setBrush(QColor(0, 0, 0, 20));
        painter->drawRoundedRect(QRectF(rect), m.fieldRadius, m.fieldRadius);
    }
    painter->restore();
}

void BrqMacOS26Style::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QLineEdit*>(widget) && parentIsComboBox(widget)) {
        QPalette palette = widget->palette();
        palette.setBrush(QPalette::All, QPalette::Base, Qt::transparent);
        widget->setPalette(palette);
    }
}

void BrqMacOS26Style::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    const bool small = isSmall(option);
    switch (element) {
    case PE_PanelLineEdit:
        // The combo box draws the field itself.
        if (parentIsComboBox(widget))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (option)
            adjustField(painter, option, option->rect, metrics(small));
        return;
    case PE_IndicatorCheckBox:
        if (isMacOS27OrLater()) {
            painter->save();
            painter->translate(0, small ? 3.5 : 1.0);
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            painter->restore();
            return;
        }
        break;
    case PE_Frame:
        if (option && (qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget))
            && option->palette.color(QPalette::Current, QPalette::Base).lightness() >= 129) {
            const QColor base = QGuiApplication::palette().color(QPalette::Current, QPalette::Base);
            painter->save();
            painter->setPen(QPen(fieldColor(fieldColor(base)), 1));
            painter->setBrush(Qt::NoBrush);
            const QRect& r = option->rect;
            painter->drawRect(QRectF(r.x() + 0.5, r.y() + 0.5, r.width() - 1, r.height() - 1));
            painter->restore();
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void BrqMacOS26Style::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    const bool small = isSmall(option);
    switch (element) {
    case CE_PushButton:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option); button && small) {
            QStyleOptionButton copy = *button;
            copy.rect.translate(0, -1);
            painter->save();
            painter->translate(0, -0.5);
            QProxyStyle::drawControl(element, &copy, painter, widget);
            painter->restore();
            return;
        }
        break;
    case CE_PushButtonLabel:
        painter->save();
        painter->translate(0, 0.5);
        QProxyStyle::drawControl(element, option, painter, widget);
        painter->restore();
        return;
    case CE_CheckBox:
        if (small) {
            painter->save();
            painter->translate(0, -0.5);
            QProxyStyle::drawControl(element, option, painter, widget);
            painter->restore();
            return;
        }
        break;
    case CE_ComboBoxLabel:
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            const Metrics& m = metrics(small);
            QStyleOptionComboBox copy = *combo;
            const int dy = combo->editable ? m.editableComboOffset : m.comboOffset;
            adjustComboRect(copy.rect, small, combo->editable ? m.editableComboLeft : m.comboLeft,
                            combo->editable ? m.editableComboRight : m.comboRight);
            copy.rect.translate(0, dy + 1);
            QProxyStyle::drawControl(element, &copy, painter, widget);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QRect BrqMacOS26Style::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    QRect rect = QProxyStyle::subElementRect(element, option, widget);
    if (!option)
        return rect;
    const bool small = isSmall(option);
    const QRect& o = option->rect;
    switch (element) {
    case SE_LineEditContents:
        rect.setLeft(rect.left() + 4);
        break;
    case SE_CheckBoxLayoutItem:
        rect.setLeft(o.left());
        break;
    case SE_ComboBoxLayoutItem: {
        const int inset = small ? 4 : 3;
        rect.setLeft(o.left() + inset);
        rect.setRight(o.right() - inset);
        if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            if (combo->isEditable()) {
                rect.setTop(o.top() + (small ? 1 : 3));
                rect.setBottom(o.bottom() - (small ? 4 : 3));
            } else {
                rect.setTop(o.top() + (small ? 5 : 4));
                rect.setBottom(o.bottom() - (small ? 5 : 4));
            }
        }
        break;
    }
    case SE_LabelLayoutItem:
    case SE_FrameLayoutItem:
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->frameShape() == QFrame::NoFrame)
            rect.setBottom(o.bottom() - (small ? 1 : 0));
        break;
    case SE_PushButtonLayoutItem:
        rect.setTop(o.top() + 4);
        rect.setBottom(o.bottom() - (small ? 6 : 4));
        break;
    default:
        break;
    }
    return rect;
}

void BrqMacOS26Style::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                         QPainter* painter, const QWidget* widget) const
{
    const bool small = isSmall(option);
    if (control == CC_Slider && small) {
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            QStyleOptionSlider copy = *slider;
            copy.rect.translate(0, -1);
            QProxyStyle::drawComplexControl(control, &copy, painter, widget);
            return;
        }
    }
    if (control == CC_ComboBox) {
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            const Metrics& m = metrics(small);
            const int s = small ? 1 : 0;
            QStyleOptionComboBox copy = *combo;
            adjustComboRect(copy.rect, small, combo->editable ? m.editableComboLeft : m.comboLeft,
                            combo->editable ? m.editableComboRight : m.comboRight);
            copy.rect.translate(0, combo->editable ? m.editableComboOffset : m.comboOffset);
            QProxyStyle::drawComplexControl(control, &copy, painter, widget);
            if (combo->editable) {
                const QRect field = combo->rect.adjusted(3 + s, 3 - s, -(small ? 4 : 3), -(small ? 4 : 3));
                QRect hole = QProxyStyle::subControlRect(CC_ComboBox, &copy, SC_ComboBoxArrow, widget);
                hole.setRight(hole.right() - 6 + s);
                adjustField(painter, option, field, m, hole, small ? 4.0 : 5.0);
            }
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect BrqMacOS26Style::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                      SubControl subControl, const QWidget* widget) const
{
    QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
    const bool small = isSmall(option);
    if (control == CC_ComboBox && subControl == SC_ComboBoxEditField && !small) {
        rect.translate(0, 1);
    } else if (control == CC_SpinBox && (subControl == SC_SpinBoxUp || subControl == SC_SpinBoxDown) && small) {
        rect.translate(2, 0);
        if (option && rect.right() > option->rect.right())
            rect.setRight(option->rect.right());
    }
    return rect;
}

QSize BrqMacOS26Style::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                        const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    const bool small = isSmall(option);
    switch (type) {
    case CT_CheckBox:
        result.setHeight(std::max(result.height(), small ? 22 : 18));
        break;
    case CT_ComboBox:
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option); combo && !combo->editable)
            result.setHeight(small ? 30 : 32);
        break;
    case CT_Slider:
        result.setHeight(std::max(result.height(), small ? 22 : 25));
        break;
    case CT_LineEdit: {
        const QWidget* parent = widget ? widget->parentWidget() : nullptr;
        if (!qobject_cast<const QComboBox*>(parent) && !qobject_cast<const QAbstractSpinBox*>(parent))
            result.setHeight(small ? 20 : 24);
        break;
    }
    case CT_SpinBox:
        result.setHeight((small ? 22 : 26) - (isToolkitSpinBox(widget) ? 2 : 0));
        break;
    default:
        break;
    }
    return result;
}

int BrqMacOS26Style::layoutSpacing(QSizePolicy::ControlType control1, QSizePolicy::ControlType control2,
                                   Qt::Orientation orientation, const QStyleOption* option,
                                   const QWidget* widget) const
{
    const int spacing = sideBarBoxLayoutSpacing(orientation, widget);
    if (spacing >= 0)
        return spacing;
    return QProxyStyle::layoutSpacing(control1, control2, orientation, option, widget);
}
