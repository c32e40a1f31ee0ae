#include "widgets/gnativetoolbar.h"

#include <QMainWindow>
#include <QToolButton>

#include <algorithm>

GNativeToolBar::GNativeToolBar(const QString& identifier, QWidget* parent)
    : QToolBar(identifier, parent)
{
    setObjectName(identifier);
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A native tool bar sets its labels in the small system font; at the
    // body size a document window's dozen items no longer fit 1024 pixels.
    // A style sheet, because under the application's style sheet a font set
    // on the bar does not reach its buttons.
    const QFont body = font();
    if (body.pointSizeF() > 0) {
        setStyleSheet(QStringLiteral("QToolButton { font-size: %1pt; }")
                          .arg(std::max(7.0, body.pointSizeF() * 0.85), 0, 'f', 1));
    } else if (body.pixelSize() > 0) {
        setStyleSheet(QStringLiteral("QToolButton { font-size: %1px; }").arg(std::max(9, body.pixelSize() * 85 / 100)));
    }
    // A native tool bar cannot be hidden from its own context menu.
    toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void GNativeToolBar::setToolbar(QMainWindow* window)
{
    if (window)
        window->addToolBar(Qt::TopToolBarArea, this);
}

QWidget* GNativeToolBar::addSpace()
{
    auto* space = new QWidget(this);
    space->setFixedWidth(fixedSpaceWidth);
    space->setObjectName(QStringLiteral("space"));
    addWidget(space);
    return space;
}

QWidget* GNativeToolBar::addFlexibleSpace()
{
    auto* space = new QWidget(this);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    space->setObjectName(QStringLiteral("flexibleSpace"));
    addWidget(space);
    return space;
}

void GNativeToolBar::updateIconImages()
{
    // The icons' engines re-render themselves on a scheme switch; the
    // buttons only need to fetch the new pictures.
    for (QToolButton* button : findChildren<QToolButton*>()) {
        if (QAction* action = button->defaultAction())
            button->setIcon(action->icon());
        button->update();
    }
    update();
}
