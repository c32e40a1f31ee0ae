#pragma once

#include <QComboBox>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

// Tests the two proxy styles share when they adjust Qt's drawing.
namespace MacStyleHelpers {

inline bool isSmall(const QStyleOption* option)
{
    return option && option->state.testFlag(QStyle::State_Small);
}

inline bool parentIsComboBox(const QWidget* widget)
{
    return widget && qobject_cast<const QComboBox*>(widget->parentWidget());
}

} // namespace MacStyleHelpers
