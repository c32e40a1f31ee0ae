/*
 * Keeps the selection mask and the sprite picture that the selection tools work on. A tool calls
 * handleSelectionModifiers when an outline starts, which settles the mode and may clear the mask,
 * and addOrSubtractSelectionPath when it is complete. Changes go out through selectionChanged, and
 * masks set from outside come in through updateSelection, which also drops the tool's unfinished
 * state.
 */
#include "tools/selection/painttoolselect.h"

#include "tools/selection/selectiontoolresources.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

const QString PaintToolSelect::mHelpText = QStringLiteral(
    "Ctrl-A       | select all\n"
    "Ctrl-D       | deselect\n"
    "Shift-Ctrl-I | invert selection\n"
    "hold Shift   | to extend selection\n"
    "hold Alt     | to reduce selection");

const QString PaintToolSelect::cursorPlain = QStringLiteral(":/cursors/cross.png");
const QString PaintToolSelect::cursorAdd = QStringLiteral(":/cursors/cross-add.png");
const QString PaintToolSelect::cursorSubtract = QStringLiteral(":/cursors/cross-subtract.png");

namespace {

QString changedText()
{
    return QCoreApplication::translate("PaintToolSelect", "pixel selection changed");
}

} // namespace

PaintToolSelect::PaintToolSelect(const QIcon& icon, const QString& name, const QString& text, const QString& shortcut)
    : PaintTool(icon, name, text, shortcut)
{
    // Runs after a subclass has built the icon it passes in, so that icon cannot rely on this
    // call.
    SelectionToolResources::registerResources();
}

void PaintToolSelect::activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection)
{
    PaintTool::activate(texture, normalMap, selection);
    mTexture = texture;
    mSelection = selection;
    mSubtract = false;
    resetToolState();
    emit interactionModeChanged(Paint);
    // Reads mSelection, so the new mask must already be stored.
    updateMouseCursor(Qt::NoModifier);
}

void PaintToolSelect::updateTexture(QImage image)
{
    // The mask is left alone and may now differ in size from the sprite; code that combines the
    // two has to check.
    mTexture = image;
}

void PaintToolSelect::updateSelection(FloatImage selection)
{
    // An equal mask must not reset the tool, or getting its own change back would cost it its
    // state.
    if (selection == mSelection)
        return;
    mSelection = selection;
    resetToolState();
}

void PaintToolSelect::keyPress(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Escape && !mSelection.isEmpty()) {
        clearSelection();
        return;
    }
    PaintTool::keyPress(key, modifiers);
}

void PaintToolSelect::updateMouseCursor(Qt::KeyboardModifiers modifiers)
{
    QString picture = cursorPlain;
    if (!mSelection.isEmpty()) {
        // The comparison is exact, so Shift and Alt held together show the plain cross, as does an
        // empty selection.
        if (modifiers == Qt::ShiftModifier)
            picture = cursorAdd;
        else if (modifiers == Qt::AltModifier)
            picture = cursorSubtract;
    }
    emit cursorChanged(ScalableToolCursor(QPixmap(picture), -1, -1));
}

void PaintToolSelect::handleSelectionModifiers(Qt::KeyboardModifiers modifiers)
{
    if (modifiers == Qt::AltModifier) {
        // With nothing selected there is nothing to subtract from, so Alt then adds.
        mSubtract = !mSelection.isEmpty();
    } else if (modifiers == Qt::ShiftModifier) {
        mSubtract = false;
    } else {
        // Replacing is clearing now and adding later. Any other combination, such as Ctrl or Shift
        // with Alt, also ends here.
        mSubtract = false;
        clearSelection();
    }
}

void PaintToolSelect::clearSelection()
{
    mSelection = FloatImage();
    emit selectionChanged(mSelection, QCoreApplication::translate("PaintToolSelect", "pixel selection cleared"), false);
}

void PaintToolSelect::addOrSubtractSelectionPath(const QPainterPath& path)
{
    const QRect textureRect(QPoint(0, 0), mTexture.size());
    // A selection of another size than the sprite (the sprite was just
    // replaced) cannot be combined pixel by pixel; the outline starts afresh.
    if (!mSelection.isEmpty() && mSelection.size() != mTexture.size())
        mSelection = FloatImage();

    // Only the part of the sprite under the outline needs a scratch picture.
    const QRect area = path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) & textureRect;
    // An outline wholly outside the sprite changes no pixels, yet the result is still emitted and
    // the tool reset below.
    if (!area.isEmpty()) {
        QImage scratch(area.size(), QImage::Format_ARGB32);
        scratch.fill(0);
        {
            // The inner block ends the painter before the scratch pixels are read. Without
            // antialiasing each pixel is either in or out, which keeps the mask at 0.0 and 1.0,
            // and the transparent pen stops the outline from adding pixels of its own.
            QPainter painter(&scratch);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.translate(-area.topLeft());
            painter.setBrush(Qt::blue);
            painter.setPen(Qt::transparent);
            painter.drawPath(path);
        }
        if (mSelection.isEmpty())
            mSelection = FloatImage(mTexture.width(), mTexture.height(), 0.0f);
        const float value = mSubtract ? 0.0f : 1.0f;
        float* samples = mSelection.data();
        const qsizetype stride = mSelection.width();
        for (int y = 0; y < area.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
            // Rows follow each other without padding: with a sprite 100 wide and an area at left
            // 3, top 5, the first row starts at sample 503.
            float* out = samples + qsizetype(y + area.top()) * stride + area.left();
            for (int x = 0; x < area.width(); ++x) {
                if (line[x] != 0)
                    out[x] = value;
            }
        }
    }
    // Subtracting may have removed the last selected pixel, and an all-zero mask must become the
    // empty one.
    mSelection = normalized(mSelection);
    emit selectionChanged(mSelection, changedText(), false);
    resetToolState();
}

FloatImage PaintToolSelect::normalized(const FloatImage& mask)
{
    if (mask.isEmpty() || mask.hasUniformValue(0.0f))
        return FloatImage();
    return mask;
}
