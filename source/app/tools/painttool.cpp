/*
 * Gives pointer- and key-driven tools their default behaviour and counts how often a tool is used.
 * A press or setToolUsed() raises the count and activate() zeroes it. Both deactivate() and the
 * destructor hand a positive count to the usage report. Escape asks for the tool to be left; the
 * other input and update handlers are empty, so a subclass overrides what it needs.
 */
#include "tools/painttool.h"

#include "online/metrics.h"
#include "widgets/gaction.h"

#include <QHash>
#include <QVariant>
#include <QWidget>

PaintTool::PaintTool(const QIcon& icon, const QString& name, const QString& text, const QString& shortcut)
    : AngleImageTool(icon, text.isEmpty() ? name : text, name, shortcut), mSettingsWidget(new QWidget())
{
    // Registered so that these signal argument types can also pass through queued connections.
    qRegisterMetaType<ScalableToolCursor>();
    qRegisterMetaType<AngleImage>();
    qRegisterMetaType<FloatImage>();
    qRegisterMetaType<PaintTool::InteractionMode>();
}

PaintTool::~PaintTool()
{
    // Covers a tool destroyed while still active; after deactivate() the count is already zero and
    // nothing is sent.
    trackToolUsage();
    // Created without a parent, so it is deleted here together with its child widgets.
    delete mSettingsWidget;
}

bool PaintTool::supportsMultiSelection() const
{
    return false;
}

QString PaintTool::settingsLabel() const
{
    return action()->text();
}

QWidget* PaintTool::settingsWidget() const
{
    return mSettingsWidget;
}

void PaintTool::activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection)
{
    Q_UNUSED(texture);
    Q_UNUSED(normalMap);
    Q_UNUSED(selection);
    mUsageCount = 0;
}

void PaintTool::deactivate()
{
    trackToolUsage();
}

void PaintTool::mousePress(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                           Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(pos);
    Q_UNUSED(pressure);
    Q_UNUSED(buttons);
    Q_UNUSED(modifiers);
    ++mUsageCount;
}

void PaintTool::mouseMove(const QPointF&, float, Qt::MouseButtons, Qt::KeyboardModifiers) {}

void PaintTool::mouseRelease(const QPointF&, float, Qt::MouseButtons, Qt::KeyboardModifiers) {}

void PaintTool::mouseDoubleClick(const QPointF&, float, Qt::MouseButtons, Qt::KeyboardModifiers) {}

void PaintTool::keyPress(int key, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers);
    if (key == Qt::Key_Escape)
        emit deactivateTool();
}

void PaintTool::keyRelease(int, Qt::KeyboardModifiers) {}

QGraphicsItem* PaintTool::toolGraphicsItem()
{
    return nullptr;
}

void PaintTool::setToolUsed()
{
    ++mUsageCount;
}

void PaintTool::updateTexture(QImage) {}

void PaintTool::updateNormalMap(AngleImage) {}

void PaintTool::updateSelection(FloatImage) {}

void PaintTool::trackToolUsage()
{
    if (mUsageCount <= 0)
        return;
    Metrics::submitEvent("tool used", {{"name", action()->iconText()}});
    // Without this reset, deactivate() followed by destruction would report the same use twice.
    mUsageCount = 0;
}
