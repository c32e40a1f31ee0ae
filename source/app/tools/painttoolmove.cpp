/*
 * Puts the editor into move mode while the tool is active and back into paint mode when it is
 * left.
 */
#include "tools/painttoolmove.h"

#include "widgets/gsvgicon.h"

PaintToolMove::PaintToolMove()
    : PaintTool(GSvgIcon(QStringLiteral(":/painttoolicons/move.svg")), QStringLiteral("Move"),
                QStringLiteral("Move sprites"), QStringLiteral("V"))
{
}

bool PaintToolMove::supportsMultiSelection() const
{
    return true;
}

void PaintToolMove::activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection)
{
    PaintTool::activate(texture, normalMap, selection);
    emit interactionModeChanged(Move);
    emit cursorChanged(ScalableToolCursor(Qt::ArrowCursor));
    // No mouse handler is overridden here, so activation itself marks the tool as used.
    setToolUsed();
}

void PaintToolMove::deactivate()
{
    emit interactionModeChanged(Paint);
}
