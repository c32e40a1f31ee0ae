/*
 * Lays the clipboard's snippet over the map as a movable preview and commits it when the tool is
 * left. activate() loads the snippet into two pairs of images: the clipboard pair stays unscaled,
 * the paste pair is what gets drawn. Moving, turning, mirroring and scaling change these or
 * mTargetPos and end in updatePreview(), which sends a fresh temporary map. deactivate() commits
 * as long as a snippet is loaded, so cancelling means calling clear() before asking for
 * deactivation.
 */
#include "tools/clipboard/painttoolpaste.h"

#include "imaging/angleimagepainter.h"
#include "imaging/floatpainter.h"
#include "tools/clipboard/normalmapclipboarddata.h"
#include "tools/selection/selectiontoolresources.h"
#include "widgets/gaction.h"
#include "widgets/gintedit.h"
#include "widgets/gsvgicon.h"
#include "widgets/icons.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPen>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

PasteRectItem::PasteRectItem(PaintToolPaste* tool) : mTool(tool)
{
    // Width 0 makes the pen cosmetic: the frame's line stays one pixel wide at any zoom.
    QPen pen(QBrush(Qt::yellow), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setDashPattern({10, 10});
    setPen(pen);
    // Without ItemSendsGeometryChanges Qt would not report position changes, and dragging would
    // move the frame but not the snippet.
    setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemSendsGeometryChanges);
}

QVariant PasteRectItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // The notice comes before the move, with the new position in value. The target is rounded to
    // whole pixels, (12.6, 7.4) to (13, 7), while the frame keeps the fraction.
    if (change == ItemPositionChange && scene()) {
        mTool->mTargetPos = value.toPointF().toPoint();
        mTool->updatePreview();
    }
    return QGraphicsRectItem::itemChange(change, value);
}

namespace {

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(GSvgIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setMinimumSize(32, 32);
    button->setProperty("style", "withBg");
    return button;
}

QPushButton* pushButton(QWidget* parent, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(text);
    button->setMinimumWidth(100);
    return button;
}

QWidget* row(QWidget* parent, QWidget* first, QWidget* second, int spacing)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addStretch(100);
    return holder;
}

} // namespace

PaintToolPaste::PaintToolPaste()
    : PaintTool(SelectionToolResources::icon(QStringLiteral(":/painttoolicons/paste.svg")),
                QCoreApplication::translate("PaintToolPaste", "Paste"),
                QCoreApplication::translate("PaintToolPaste", "Paste normal map"), QStringLiteral("Ctrl+V")),
      mRectItem(new PasteRectItem(this))
{
    QWidget* panel = settingsWidget();
    mStack = new QStackedLayout(panel);

    mInfoPage = new QWidget(panel);
    auto* infoLayout = new QVBoxLayout(mInfoPage);
    auto* info = new QLabel(QCoreApplication::translate("PaintToolPaste",
                                                        "No normal map found.\nUse the \"Copy\" tool first!\n"
                                                        "Create a selection to make a partial copy."),
                            mInfoPage);
    info->setProperty("type", "helpLabel");
    infoLayout->addWidget(info);
    infoLayout->addStretch(100);

    mToolsPage = new QWidget(panel);
    auto* grid = new QGridLayout(mToolsPage);
    grid->setHorizontalSpacing(20);
    QToolButton* rotateLeft = toolButton(mToolsPage, QStringLiteral("RotateLeft"), Icons::ToolbarRotateLeft90);
    QToolButton* rotateRight = toolButton(mToolsPage, QStringLiteral("RotateRight"), Icons::ToolbarRotateRight90);
    QToolButton* mirrorVertical = toolButton(mToolsPage, QStringLiteral("MirrorVertical"), Icons::ToolbarFlipVertical);
    QToolButton* mirrorHorizontal =
        toolButton(mToolsPage, QStringLiteral("MirrorHorizontal"), Icons::ToolbarFlipHorizontal);
    grid->addWidget(new QLabel(QStringLiteral("Rotate:"), mToolsPage), 0, 0);
    grid->addWidget(row(mToolsPage, rotateLeft, rotateRight, 0), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Mirror:"), mToolsPage), 1, 0);
    grid->addWidget(row(mToolsPage, mirrorVertical, mirrorHorizontal, 0), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Scale:"), mToolsPage), 2, 0);
    mScale = new GIntEdit(mToolsPage, true);
    mScale->setObjectName(QStringLiteral("Scale"));
    mScale->setRange(GSliderRange<int>(50, 100, 200));
    mScale->setValue(100);
    grid->addWidget(mScale, 2, 1);
    grid->setRowMinimumHeight(3, 10);
    QPushButton* apply = pushButton(mToolsPage, QStringLiteral("Apply"));
    QPushButton* cancel = pushButton(mToolsPage, QStringLiteral("Cancel"));
    grid->addWidget(row(mToolsPage, apply, cancel, 12), 4, 0, 1, 2);
    grid->setRowStretch(5, 100);

    // The page added first is the current one, so the help shows until activate() finds a snippet.
    mStack->addWidget(mInfoPage);
    mStack->addWidget(mToolsPage);

    // Angles count turns to the right, so a quarter turn left is 270.
    QObject::connect(rotateLeft, &QToolButton::clicked, this, [this] { rotate(270); });
    QObject::connect(rotateRight, &QToolButton::clicked, this, [this] { rotate(90); });
    QObject::connect(mirrorVertical, &QToolButton::clicked, this, [this] { mirror(Direction::Vertical); });
    QObject::connect(mirrorHorizontal, &QToolButton::clicked, this, [this] { mirror(Direction::Horizontal); });
    QObject::connect(mScale, &GIntEdit::valueChanged, this, [this](int percent) { scale(percent); });
    // Leaving the tool is what commits. Apply only asks for that; Cancel empties the snippet
    // first, so that deactivate() finds nothing to commit.
    QObject::connect(apply, &QPushButton::clicked, this, [this] { emit deactivateTool(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] {
        clear();
        emit deactivateTool();
    });
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QObject::connect(app, &QApplication::focusChanged, this,
                         [this](QWidget* old, QWidget* now) { onFocusChanged(old, now); });
    }
    QObject::connect(action(), &QAction::triggered, this, [this] { reactivateTool(); });
}

PaintToolPaste::~PaintToolPaste()
{
    // The editor hands the item back before the tool goes; a scene that still
    // holds it must not delete it a second time.
    if (mRectItem->scene())
        mRectItem->scene()->removeItem(mRectItem);
    delete mRectItem;
}

int PaintToolPaste::preferredDisplayMode() const
{
    return 1;
}

QGraphicsItem* PaintToolPaste::toolGraphicsItem()
{
    return mRectItem;
}

bool PaintToolPaste::showsInfoPage() const
{
    return mStack->currentWidget() == mInfoPage;
}

void PaintToolPaste::activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection)
{
    PaintTool::activate(texture, normalMap, selection);
    mScale->setValue(100);
    mNormalMap = normalMap;
    mTargetPos = QPoint(0, 0);

    const NormalMapClipboardData data(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
    // On failure the images stay as they were, which is empty after clear(); isPlacing() is then
    // false and leaving the tool commits nothing.
    if (!data.getImageData(mClipboardNormals, mClipboardMask, mTargetPos)) {
        mRectItem->setRect(QRectF());
        mStack->setCurrentWidget(mInfoPage);
        return;
    }
    mStack->setCurrentWidget(mToolsPage);
    mPasteNormals = mClipboardNormals;
    mPasteMask = mClipboardMask;

    // A position on or past the map's edge (or, from a foreign payload, before
    // it) would place nothing visible.
    if (mTargetPos.x() < 0 || mTargetPos.y() < 0 || mTargetPos.x() >= mNormalMap.width()
        || mTargetPos.y() >= mNormalMap.height())
        mTargetPos = QPoint(0, 0);

    // Needs the paste images and the corrected target: in a scene setPos() can call itemChange(),
    // which already draws a preview. For the correction, a snippet taken at (64, 10) goes to (0,
    // 0) on a map 64 pixels wide, since 64 >= 64.
    mRectItem->setPos(mTargetPos);
    mRectItem->setRect(QRectF(0, 0, mPasteNormals.width(), mPasteNormals.height()));
    updatePreview();
}

void PaintToolPaste::deactivate()
{
    if (isPlacing()) {
        // The signal carries only the step's name; what gets committed is the last preview, so
        // clear() has to wait until after it. The flag keeps updateNormalMap() from laying the
        // snippet a second time over a map that already has it.
        mCommitting = true;
        emit commitNormalMap(QCoreApplication::translate("PaintToolPaste", "Paste"));
        mCommitting = false;
        clear();
        setToolUsed();
    }
    PaintTool::deactivate();
}

void PaintToolPaste::reactivateTool()
{
    if (!isPlacing())
        return;
    // The commit comes back through updateNormalMap(), so mNormalMap already holds this snippet
    // when the next one is laid over it. Placing does not use the texture; a null one will do.
    deactivate();
    activate(QImage(), mNormalMap, FloatImage());
}

void PaintToolPaste::keyPress(int key, Qt::KeyboardModifiers modifiers)
{
    const bool discard = key == Qt::Key_Escape || (key == Qt::Key_Delete && modifiers == Qt::NoModifier)
                         || (key == Qt::Key_Backspace && modifiers == Qt::ControlModifier);
    if (discard) {
        clear();
        emit deactivateTool();
        return;
    }
    PaintTool::keyPress(key, modifiers);
}

void PaintToolPaste::updateTexture(QImage)
{
    // A new sprite image drops the placement uncommitted, in the same order as Cancel.
    clear();
    emit deactivateTool();
}

void PaintToolPaste::updateNormalMap(AngleImage map)
{
    if (map.size() != mNormalMap.size())
        return;
    mNormalMap = map;
    // An undo or another change while placing: the preview, and so the later
    // commit, must build on the map as it is now, not as it was.
    if (isPlacing() && !mCommitting)
        updatePreview();
}

void PaintToolPaste::moveItemBy(const QPointF& offset)
{
    const QPointF pos = mRectItem->pos() + offset;
    mRectItem->setPos(pos);
    // Outside a scene the item reports no moves; keep the target in step anyway.
    mTargetPos = pos.toPoint();
}

void PaintToolPaste::resizeItem(const QSize& size, const QSize& oldSize)
{
    mRectItem->setRect(QRectF(0, 0, size.width(), size.height()));
    // Half the size difference keeps the centre in place: a 40x20 snippet at (100, 100) turned to
    // 20x40 moves by (10, -10) to (110, 90), and its centre stays at (120, 110). Odd differences
    // give half pixels; the frame's position keeps them, so turning back leads to the old spot.
    moveItemBy(QPointF((oldSize.width() - size.width()) * 0.5, (oldSize.height() - size.height()) * 0.5));
}

void PaintToolPaste::rotate(int angle)
{
    if (!isPlacing())
        return;
    const QSize oldSize = mPasteNormals.size();
    // The clipboard pair turns along, because scale() rebuilds the paste pair from it and would
    // otherwise undo the turn.
    mClipboardNormals = mClipboardNormals.rotated(angle);
    mClipboardMask = mClipboardMask.rotated(angle);
    mPasteNormals = mPasteNormals.rotated(angle);
    mPasteMask = mPasteMask.rotated(angle);
    resizeItem(mPasteNormals.size(), oldSize);
    updatePreview();
}

void PaintToolPaste::mirror(Direction direction)
{
    if (!isPlacing())
        return;
    // Both pairs again, as in rotate(). The size does not change, so the frame stays where it is.
    mClipboardNormals = mClipboardNormals.mirrored(direction);
    mClipboardMask = mClipboardMask.mirrored(direction);
    mPasteNormals = mPasteNormals.mirrored(direction);
    mPasteMask = mPasteMask.mirrored(direction);
    updatePreview();
}

void PaintToolPaste::scale(int percent)
{
    if (!isPlacing())
        return;
    const QSize oldSize = mPasteNormals.size();
    // 100 takes the unscaled images as they are. 150 gives a factor of 1.5, and when a 40x20
    // snippet grows to 60x30, resizeItem() moves the frame by (-10, -5).
    if (percent == 100) {
        mPasteNormals = mClipboardNormals;
        mPasteMask = mClipboardMask;
    } else {
        // Always from the clipboard's images, so repeated changes add no blur.
        const float factor = float(percent) / 100.0f;
        mPasteNormals = mClipboardNormals.scaled(factor);
        mPasteMask = mClipboardMask.scaled(factor);
    }
    resizeItem(mPasteNormals.size(), oldSize);
    updatePreview();
}

// Ends placing without a commit: an empty mClipboardNormals makes isPlacing() false, which turns
// off the edits, the preview and the commit in deactivate(). No signal is sent from here; Cancel,
// keyPress() and updateTexture() follow up with deactivateTool().
void PaintToolPaste::clear()
{
    mClipboardNormals = AngleImage();
    mClipboardMask = FloatImage();
    mPasteNormals = AngleImage();
    mPasteMask = FloatImage();
    mTargetPos = QPoint(0, 0);
    mRectItem->setRect(QRectF());
}

void PaintToolPaste::updatePreview()
{
    if (!isPlacing() || mNormalMap.isEmpty())
        return;
    // Starts from mNormalMap each time, so earlier positions leave no trace. The snippet's mask is
    // first set into one of the map's size, because the painter works on the whole map; it is 0
    // around the snippet, where the map stays as it is.
    AngleImage preview = mNormalMap;
    FloatImage placedMask(mNormalMap.size(), 0.0f);
    FloatPainter(&placedMask).blit<FloatBlendMode::Set>(mTargetPos, mPasteMask, QRect());
    AngleImagePainter painter(&preview);
    painter.setMask(placedMask);
    painter.blit<AngleBlendMode::Set>(mTargetPos, mPasteNormals, QRect());
    emit temporaryNormalMapChanged(preview, QRect());
}

// Closes the help when focus leaves its window, for example for another program, so the next
// activation looks at the clipboard again. Focus in a window that is not a QMainWindow, such as a
// dialog, leaves it open.
void PaintToolPaste::onFocusChanged(QWidget*, QWidget* now)
{
    if (!action()->isChecked() || !showsInfoPage())
        return;
    if (now && !qobject_cast<QMainWindow*>(now->window()))
        return;
    if (!now || now->window() != mInfoPage->window()) {
        emit deactivateTool();
        clear();
    }
}
