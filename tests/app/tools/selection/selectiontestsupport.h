#pragma once

#include "tools/selection/painttoolselect.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace selectiontest {

// Rows of '#' (1.0) and '.' (0.0) joined by '/'; "empty" for the empty mask
// and '?' for any other value, so a partial sample shows.
inline QString maskString(const FloatImage& mask)
{
    if (mask.isEmpty())
        return QStringLiteral("empty");
    QString s;
    for (int y = 0; y < mask.height(); ++y) {
        if (y > 0)
            s += '/';
        for (int x = 0; x < mask.width(); ++x)
            s += mask.pixel(x, y) == 1.0f ? '#' : mask.pixel(x, y) == 0.0f ? '.' : '?';
    }
    return s;
}

inline FloatImage maskOf(const QSize& size, const QList<QRect>& rects)
{
    FloatImage mask(size, 0.0f);
    for (const QRect& r : rects)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                mask.setPixel(x, y, 1.0f);
    return mask;
}

inline QImage opaqueTexture(int w, int h, QRgb colour = 0xff808080)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Which of the three crosshair pictures a cursor shows.
inline QString cursorName(const ScalableToolCursor& cursor)
{
    const QImage shown = cursor.standardCursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QList<QPair<QString, QString>> pictures = {{"plain", PaintToolSelect::cursorPlain},
                                                     {"add", PaintToolSelect::cursorAdd},
                                                     {"subtract", PaintToolSelect::cursorSubtract}};
    for (const auto& [name, path] : pictures) {
        if (QPixmap(path).toImage().convertToFormat(QImage::Format_ARGB32) == shown)
            return name;
    }
    return QStringLiteral("other");
}

// Stands in for the editor and the pixel selection model around a selection
// tool: records every step and hands a changed mask back to the tool, as the
// model's change notification does. Mergeable steps merge into a mergeable step
// on top whose result is their starting mask, as the model does.
class SelectionRecorder : public QObject
{
public:
    struct Step
    {
        FloatImage mask;
        QString text;
        bool merge = false;
    };

    explicit SelectionRecorder(PaintToolSelect* tool, const QImage& texture, const FloatImage& selection = FloatImage())
        : mTool(tool), texture(texture), current(selection)
    {
        connect(tool, &PaintTool::selectionChanged, this,
                [this](const FloatImage& mask, const QString& text, bool merge) {
                    emitted.append({mask, text, merge});
                    if (mask == current)
                        return;
                    if (merge && !undoStack.isEmpty() && undoStack.last().merge && undoStack.last().mask == current
                        && undoStack.last().text == text) {
                        undoStack.last().mask = mask;
                    } else {
                        undoStack.append({mask, text, merge});
                        undoStarts.append(current);
                    }
                    current = mask;
                    mTool->updateSelection(current);
                });
        connect(tool, &PaintTool::cursorChanged, this, [this](const ScalableToolCursor& c) { cursor = cursorName(c); });
        connect(tool, &PaintTool::deactivateTool, this, [this] { ++deactivations; });
        connect(tool, &PaintTool::interactionModeChanged, this, [this](PaintTool::InteractionMode m) { mode = m; });
    }

    void activate() { mTool->activate(texture, AngleImage(texture.size(), AnglePixel()), current); }

    void undo()
    {
        undoStack.removeLast();
        current = undoStarts.takeLast();
        mTool->updateSelection(current);
    }

    QStringList texts() const
    {
        QStringList list;
        for (const Step& s : emitted)
            list.append(s.text);
        return list;
    }

    PaintToolSelect* mTool;
    QImage texture;
    FloatImage current;
    QList<Step> emitted;
    QList<Step> undoStack;
    QList<FloatImage> undoStarts;
    QString cursor;
    int deactivations = 0;
    PaintTool::InteractionMode mode = PaintTool::Pan;
};

} // namespace selectiontest
