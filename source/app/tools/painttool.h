#pragma once

#include "imaging/angleimage.h"
#include "imaging/floatimage.h"
#include "tools/angleimagetool.h"
#include "tools/scalabletoolcursor.h"

#include <QImage>
#include <QPointF>
#include <QRect>

class QGraphicsItem;

// The base of the tools that the editor scene drives with pointer and key
// events. Positions are in sprite pixels: pixel (i, j) covers [i, i+1) x [j, j+1).
// A tool shows previews and commits them through its signals; it never writes
// the document itself.
class PaintTool : public AngleImageTool
{
    Q_OBJECT
public:
    enum InteractionMode { Move = 0, Pan = 1, Paint = 2 };
    Q_ENUM(InteractionMode)

    // name is the short name (undo text of strokes, name in the usage report);
    // text the long one shown as the settings title, name when empty.
    PaintTool(const QIcon& icon, const QString& name, const QString& text, const QString& shortcut);
    ~PaintTool() override;

    bool supportsMultiSelection() const override;
    QString settingsLabel() const override;
    QWidget* settingsWidget() const override;

    virtual void activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection);
    virtual void deactivate();
    virtual void mousePress(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                            Qt::KeyboardModifiers modifiers);
    virtual void mouseMove(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                           Qt::KeyboardModifiers modifiers);
    virtual void mouseRelease(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                              Qt::KeyboardModifiers modifiers);
    virtual void mouseDoubleClick(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                                  Qt::KeyboardModifiers modifiers);
    virtual void keyPress(int key, Qt::KeyboardModifiers modifiers);
    virtual void keyRelease(int key, Qt::KeyboardModifiers modifiers);
    // Shown by the scene as a child of the current sprite item; none by default.
    virtual QGraphicsItem* toolGraphicsItem();

    // For tools whose use is not a mouse press.
    void setToolUsed();
    int usageCount() const { return mUsageCount; }

public slots:
    virtual void updateTexture(QImage image);
    virtual void updateNormalMap(AngleImage normalmap);
    virtual void updateSelection(FloatImage selection);

signals:
    void cursorChanged(ScalableToolCursor paintToolCursor);
    // A null changedArea: normalMap is the whole map.
    void temporaryNormalMapChanged(AngleImage normalMap, QRect changedArea = QRect());
    void commitNormalMap(const QString& undoText);
    void selectionChanged(FloatImage selection, const QString& undoText, bool mergeWithPrevious = false);
    void interactionModeChanged(PaintTool::InteractionMode mode);
    void deactivateTool();

private:
    // One "tool used" event per activation in which the tool was used.
    void trackToolUsage();

    QWidget* mSettingsWidget;
    int mUsageCount = 0;
};
