#pragma once

#include "imaging/angleimage.h"
#include "imaging/floatbrush.h"
#include "imaging/floatimage.h"
#include "tools/painttool.h"

#include <QList>
#include <QRect>
#include <QVector2D>

class GDoubleEdit;
class GIntEdit;
class QButtonGroup;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QShortcut;

// The base of every brush tool: size, height, opacity, hardness and contour
// rows, the "[" and "]" shortcuts, the brush canvas a stroke is stamped into,
// the stroke itself with its Shift+click continuation, and the round cursor.
// A subclass decides what a stamp does and how canvas and map make the preview.
class PaintToolBrushBased : public PaintTool
{
    Q_OBJECT
public:
    // Option bits of setupEditWidget.
    enum EditOption { HeightRow = 1, OpacityRow = 2, HardnessRow = 4, ContourRow = 8 };

    PaintToolBrushBased(const QIcon& icon, const QString& name, const QString& text, const QString& shortcut);
    ~PaintToolBrushBased() override;

    int preferredDisplayMode() const override;

    void activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection) override;
    void deactivate() override;
    void mousePress(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers modifiers) override;
    void mouseMove(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers modifiers) override;
    void mouseRelease(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers) override;

    int brushSize() const { return mBrushSize; }
    double height() const { return mHeight; }
    int opacity() const { return mOpacity; }
    int hardness() const { return mHardness; }
    void setHardness(int hardness);
    float rimWidthRel() const;
    FloatBrushFunc* brush() const { return mBrush; }
    const QList<FloatBrushFunc*>& brushFunctions() const { return mBrushFunctions; }
    const FloatImage& canvas() const { return mCanvas; }
    bool canContinueStroke() const { return mCanContinueStroke; }
    const QList<QShortcut*>& shortcuts() const { return mShortcuts; }

    static const QString mHelpText;

public slots:
    void updateNormalMap(AngleImage normalmap) override;
    void brushSizeChanged(int width);
    void heightChanged(double height);
    void opacityChanged(int opacity);
    void hardnessChanged(int hardness);
    void contourChanged(int index);
    void increaseBrushSize();
    void decreaseBrushSize();

protected:
    virtual void startPainting(const QVector2D& pos, float pressure) = 0;
    virtual void continuePainting(const QVector2D& pos, float pressure) = 0;
    virtual void updateCursor();
    virtual void parameterChanged();
    virtual void emitChange() = 0;

    QGridLayout* setupEditWidget(QWidget* widget, int options);
    void setupBrushes();
    void setupShortcuts();
    void addToolButton(FloatBrushFunc* brush, int index);
    // Clips mChangedArea to the canvas; false when nothing of it is left.
    bool clipChangedArea();
    // The whole stroke so far: every stamp since the canvas was last cleared.
    QRect strokeArea() const { return mStrokeArea; }

    QRect mChangedArea;
    AngleImage mStrokeBaseMap;
    AngleImage mNormalMap;
    FloatImage mCanvas;
    QVector2D mLastPoint;
    int mBrushSize = 30;
    int mOpacity = 100;
    int mHardness = 0;
    double mHeight = 10.0;
    QList<QShortcut*> mShortcuts;
    FloatBrushFunc* mBrush = nullptr;

    QLabel* mBrushSizeLabel = nullptr;
    GIntEdit* mBrushSizeEdit = nullptr;
    QLabel* mHeightLabel = nullptr;
    GDoubleEdit* mHeightEdit = nullptr;
    QLabel* mOpacityLabel = nullptr;
    GIntEdit* mOpacityEdit = nullptr;
    QLabel* mHardnessLabel = nullptr;
    GIntEdit* mHardnessEdit = nullptr;
    QLabel* mContourLabel = nullptr;
    QHBoxLayout* mContourLayout = nullptr;
    QButtonGroup* mContourGroup = nullptr;

private:
    // Zeroes only what the last strokes touched, so a new stroke costs what the brush
    // covers, not what the sprite does.
    void clearCanvas();
    void resetCanvas(const QSize& size);

    QList<FloatBrushFunc*> mBrushFunctions;
    bool mCanContinueStroke = false;
    QRect mStrokeArea;
    QRect mDirtyCanvasArea;
};
