#pragma once

#include "tools/painttool.h"

#include <QImage>
#include <QString>

class QPainterPath;

// The base of the selection tools: they never touch the normal map, only the
// current sprite's pixel selection, a mask of 1.0 (selected) and 0.0 that the
// editor stores as undo steps. Shared here: replace, add or subtract from the
// modifiers held when an outline starts, the crosshair cursors, Escape that
// clears, and an outline turned into mask pixels. An empty mask is the only
// form of an empty selection; no mask that is all 0.0 leaves these tools.
class PaintToolSelect : public PaintTool
{
public:
    PaintToolSelect(const QIcon& icon, const QString& name, const QString& text, const QString& shortcut);

    void activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection) override;
    void keyPress(int key, Qt::KeyboardModifiers modifiers) override;
    void updateTexture(QImage image) override;
    // Undo, redo, select all and a change of sprite arrive here.
    void updateSelection(FloatImage selection) override;

    // Drops any half-finished outline.
    virtual void resetToolState() = 0;

    static const QString mHelpText;

    static const QString cursorPlain;
    static const QString cursorAdd;
    static const QString cursorSubtract;

protected:
    void updateMouseCursor(Qt::KeyboardModifiers modifiers);
    // Decides, as an outline starts, whether it replaces, adds or subtracts.
    void handleSelectionModifiers(Qt::KeyboardModifiers modifiers);
    void clearSelection();
    // Fills the path's interior into the selection (or out of it when
    // subtracting), emits the result and resets the tool.
    void addOrSubtractSelectionPath(const QPainterPath& path);

    // The empty mask for one that holds no selected pixel.
    static FloatImage normalized(const FloatImage& mask);

    QImage mTexture;
    FloatImage mSelection;
    bool mSubtract = false;
};
