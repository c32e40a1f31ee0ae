#pragma once

#include "imaging/angleimage.h"
#include "imaging/floatimage.h"
#include "tools/painttool.h"

#include <QGraphicsRectItem>
#include <QPoint>

class GIntEdit;
class PaintToolPaste;
class QStackedLayout;

// The dashed frame of a snippet being placed; dragging it moves the snippet.
class PasteRectItem : public QGraphicsRectItem
{
public:
    explicit PasteRectItem(PaintToolPaste* tool);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    PaintToolPaste* mTool;
};

// Places the clipboard's normal-map snippet on the current sprite's map: moved
// by its frame, turned, mirrored and scaled, committed as one "Paste" step when
// the tool is applied or left. Without a snippet it shows a short help instead.
class PaintToolPaste : public PaintTool
{
public:
    PaintToolPaste();
    ~PaintToolPaste() override;

    void activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection) override;
    void deactivate() override;
    void keyPress(int key, Qt::KeyboardModifiers modifiers) override;
    QGraphicsItem* toolGraphicsItem() override;
    void updateTexture(QImage image) override;
    void updateNormalMap(AngleImage map) override;
    int preferredDisplayMode() const override;

    // Ctrl+V while placing: commits this placement and starts the next one.
    virtual void reactivateTool();

    void rotate(int angle);
    void mirror(Direction direction);
    void scale(int percent);
    void clear();
    void updatePreview();

    bool isPlacing() const { return !mClipboardNormals.isEmpty(); }
    bool showsInfoPage() const;
    QPoint targetPos() const { return mTargetPos; }
    const AngleImage& pasteNormals() const { return mPasteNormals; }
    const FloatImage& pasteMask() const { return mPasteMask; }
    GIntEdit* scaleEdit() const { return mScale; }

private:
    friend class PasteRectItem;

    void onFocusChanged(QWidget* old, QWidget* now);
    void moveItemBy(const QPointF& offset);
    void resizeItem(const QSize& size, const QSize& oldSize);

    PasteRectItem* mRectItem;
    AngleImage mNormalMap;
    AngleImage mClipboardNormals;
    AngleImage mPasteNormals;
    FloatImage mClipboardMask;
    FloatImage mPasteMask;
    QPoint mTargetPos;
    QStackedLayout* mStack = nullptr;
    QWidget* mInfoPage = nullptr;
    QWidget* mToolsPage = nullptr;
    GIntEdit* mScale = nullptr;
    // Set while this tool's own commit comes back through updateNormalMap.
    bool mCommitting = false;
};
