/*
 * Collects clicked vertices into a polygon and hands the closed path to the selection. An empty
 * mPolygon means that none is open: the first press starts one and creates the preview items,
 * further presses append vertices, and a press near the first vertex or a double click finishes.
 * Mouse moves change only the preview. resetToolState clears the vertices and deletes the preview
 * items together, so the two stay in step.
 */
#include "tools/selection/painttoolselectwithpolygon.h"

#include "tools/selection/painttoolselectwithshape.h"
#include "tools/selection/selectiontoolresources.h"
#include "widgets/widgethelper.h"

#include <QBrush>
#include <QCoreApplication>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPainterPath>
#include <QPen>
#include <QVBoxLayout>

#include <cmath>

PaintToolSelectWithPolygon::PaintToolSelectWithPolygon()
    : PaintToolSelect(SelectionToolResources::icon(QStringLiteral(":/painttoolicons/polygon_select_dashed.svg")),
                      tr("Polygon"), tr("Polygonal lasso"), QStringLiteral("L"))
{
    auto* layout = new QVBoxLayout(settingsWidget());
    layout->addStretch(100);
    layout->addWidget(WidgetHelper::createHelpLabel(QStringLiteral("click        | add vertex\n"
                                                                   "double-click | finish polygon\n"
                                                                   "Backspace    | remove vertex\n\n")
                                                        + mHelpText,
                                                    settingsWidget()));
}

PaintToolSelectWithPolygon::~PaintToolSelectWithPolygon() = default;

qreal PaintToolSelectWithPolygon::currentScaleFactor() const
{
    const QGraphicsScene* scene = mItemGroup.scene();
    if (!scene || scene->views().isEmpty())
        return 1.0;
    // m11 is the horizontal scale, which equals the zoom as long as the view is not rotated or
    // sheared.
    const qreal scale = scene->views().first()->transform().m11();
    // A view that shows nothing has no zoom to measure the closing distance by.
    return scale > 0 ? scale : 1.0;
}

void PaintToolSelectWithPolygon::mousePress(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                                            Qt::KeyboardModifiers modifiers)
{
    PaintTool::mousePress(pos, pressure, buttons, modifiers);
    const QPointF p = PaintToolSelectWithShape::snapped(pos);
    if (!(buttons & Qt::LeftButton))
        return;
    if (mPolygon.isEmpty()) {
        startPolygon(p, modifiers);
        return;
    }
    const QPointF first = mPolygon.first();
    const qreal d = std::abs(p.x() - first.x()) + std::abs(p.y() - first.y());
    // Five screen pixels, turned into sprite pixels: at zoom 4 the limit is 1.25, so a snapped
    // press one pixel beside the first vertex closes, while one diagonal to it has distance 2 and
    // adds a vertex.
    if (d <= 5.0 / currentScaleFactor())
        finalizePolygon();
    else
        addPolygonPoint(p);
}

void PaintToolSelectWithPolygon::mouseMove(const QPointF& pos, float, Qt::MouseButtons, Qt::KeyboardModifiers)
{
    mMousePoint = PaintToolSelectWithShape::snapped(pos);
    updatePolygon();
}

void PaintToolSelectWithPolygon::mouseDoubleClick(const QPointF&, float, Qt::MouseButtons buttons,
                                                  Qt::KeyboardModifiers)
{
    // The double click stores no vertex itself; fewer than three stored ones enclose no area, so
    // it is ignored then.
    if ((buttons & Qt::LeftButton) && mPolygon.size() >= 3)
        finalizePolygon();
}

void PaintToolSelectWithPolygon::keyPress(int key, Qt::KeyboardModifiers modifiers)
{
    // Remembered because resetToolState refreshes the cursor without being given any modifiers.
    mModifiers = modifiers;
    if (!mPolygon.isEmpty()) {
        if (key == Qt::Key_Escape) {
            // Drops the open polygon only; the selection stays for a second Escape.
            resetToolState();
            return;
        }
        if (key == Qt::Key_Backspace)
            removeLastPoint();
    } else {
        updateMouseCursor(modifiers);
    }
    PaintToolSelect::keyPress(key, modifiers);
}

void PaintToolSelectWithPolygon::keyRelease(int key, Qt::KeyboardModifiers modifiers)
{
    mModifiers = modifiers;
    if (mPolygon.isEmpty())
        updateMouseCursor(modifiers);
    PaintTool::keyRelease(key, modifiers);
}

QGraphicsItem* PaintToolSelectWithPolygon::toolGraphicsItem()
{
    return &mItemGroup;
}

void PaintToolSelectWithPolygon::resetToolState()
{
    mPolygon.clear();
    // A list of its own, because deleting a child takes it out of the group while the loop runs.
    const QList<QGraphicsItem*> children = mItemGroup.childItems();
    for (QGraphicsItem* child : children)
        delete child;
    // updatePolygon tests these pointers, and a move can arrive with no polygon open.
    mOutlineItem = nullptr;
    mFillItem = nullptr;
    updateMouseCursor(mModifiers);
}

void PaintToolSelectWithPolygon::startPolygon(const QPointF& point, Qt::KeyboardModifiers modifiers)
{
    handleSelectionModifiers(modifiers);
    mPolygon = QPolygonF{point};
    mMousePoint = point;
    if (!mSubtract) {
        mFillItem = new QGraphicsPathItem(&mItemGroup);
        mFillItem->setBrush(QBrush(QColor(255, 255, 255, 64)));
        mFillItem->setPen(QPen(QColor(0, 0, 0, 0)));
    }
    // Created after the fill, since siblings of equal depth are drawn in insertion order and the
    // line belongs on top.
    mOutlineItem = new QGraphicsPathItem(&mItemGroup);
    mOutlineItem->setPen(QPen(QBrush(Qt::white), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
}

void PaintToolSelectWithPolygon::addPolygonPoint(const QPointF& point)
{
    mPolygon.append(point);
    updatePolygon();
}

void PaintToolSelectWithPolygon::removeLastPoint()
{
    if (mPolygon.isEmpty())
        return;
    mPolygon.removeLast();
    // Without vertices the next press starts a new polygon with new items, so the present ones
    // have to go.
    if (mPolygon.isEmpty())
        resetToolState();
    else
        updatePolygon();
}

void PaintToolSelectWithPolygon::updatePolygon()
{
    if (!mOutlineItem)
        return;
    QPolygonF shown = mPolygon;
    // The pointer is a provisional last vertex. With (0,0) and (10,0) stored and the pointer at
    // (10,10), the outline shows two edges and the fill the whole triangle.
    shown.append(mMousePoint);
    QPainterPath outline;
    outline.addPolygon(shown);
    mOutlineItem->setPath(outline);
    if (mFillItem) {
        QPainterPath area;
        area.addPolygon(shown);
        area.closeSubpath();
        QPainterPath texture;
        texture.addRect(QRectF(0, 0, mTexture.width(), mTexture.height()));
        mFillItem->setPath(area.intersected(texture));
    }
}

void PaintToolSelectWithPolygon::finalizePolygon()
{
    // Built from the stored vertices alone, so the pointer adds no corner; closeSubpath supplies
    // the edge back to the first vertex.
    QPainterPath path;
    path.addPolygon(mPolygon);
    path.closeSubpath();
    addOrSubtractSelectionPath(path);
}
