/*
 * Shows a project's bodies as rows and keeps the row selection in step with the window's item
 * selection. A rules object tells the generic tree model which children a property has, what a row
 * displays and what to observe, while the view builds a new model for each project. Selecting rows
 * goes out through itemSelectionChanged, and changes from elsewhere come in through
 * bodySelectionChanged; the mUpdating flag keeps the first from setting off the second.
 */
#include "window/shapetreeview.h"

#include "project/itemselectionmodel.h"
#include "project/project.h"
#include "project/sprite.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertystring.h"
#include "widgets/dragdrophelper.h"
#include "widgets/propertytreeviewmodel.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Rows without the focus frame.
class NoFocusFrameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The option is const, so the focus bit is cleared in a copy. The other state bits stay, and
    // selected rows still look selected.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

} // namespace

// One shared object serves every model. It is a function-local static, created on the first call,
// so callers must not delete it.
ShapeTreeViewSpec* ShapeTreeViewSpec::instance()
{
    static ShapeTreeViewSpec spec;
    return &spec;
}

// Only a project yields a child here, its body list; any other property, a body included, gives an
// empty list.
QList<Property*> ShapeTreeViewSpec::childProperties(Property* property) const
{
    if (auto* project = dynamic_cast<Project*>(property))
        return {project->bodies()};
    return {};
}

QVariant ShapeTreeViewSpec::displayData(Property* property, Qt::ItemDataRole role) const
{
    auto* body = dynamic_cast<Body*>(property);
    // Properties that are not bodies have nothing to display; an invalid QVariant leaves the view
    // to its defaults.
    if (!body)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return body->name()->value();
    case Qt::DecorationRole:
        return bodyIcon(body);
    case Qt::ToolTipRole:
        return QString(body->sprite()->filename()->value());
    case Qt::ForegroundRole:
        if (!body->sprite()->isLoaded())
            return QColor(255, 0, 0);
        // The text colour is read from the application palette at each request, so it follows a
        // palette change.
        return QApplication::palette().color(QPalette::Current, QPalette::Text);
    default:
        return QVariant();
    }
}

// Name and sprite are the two sources displayData reads. If a row is to show something else as
// well, it has to be observed here too, or the row would not learn of its changes.
void ShapeTreeViewSpec::registerObserver(Property* property, Observer* observer) const
{
    if (auto* body = dynamic_cast<Body*>(property)) {
        body->name()->registerObserver(observer);
        body->sprite()->registerObserver(observer);
    }
}

QPixmap ShapeTreeViewSpec::bodyIcon(Body* body)
{
    return body->sprite()->icon();
}

ShapeTreeView::ShapeTreeView(QWidget* parent, ItemSelectionModel* selectionModel)
    : QTreeView(parent)
    , mSelectionModel(selectionModel)
{
    mDragDropHelper = new DragDropHelper(this, DragDropHelper::AnyExistingPath);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    // Every row is one icon high: the view need not ask each row for its
    // height, which with hundreds of sprites costs more than adding them.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new NoFocusFrameDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    // A drop concerns the list as a whole: filesDropped carries no position, so there is no place
    // between rows to mark.
    setDropIndicatorShown(false);
    connect(mSelectionModel, &ItemSelectionModel::bodySelectionChanged, this, &ShapeTreeView::bodySelectionChanged);
    connect(mDragDropHelper, &DragDropHelper::filesDropped, this,
            [this](const QStringList& files) { emit filesDropped(files); });
}

ShapeTreeView::~ShapeTreeView()
{
    // The model goes before the project whose properties it watches.
    setModel(nullptr);
    mModel.reset();
}

QString ShapeTreeView::emptyHint()
{
    return tr("\n\nNo sprites added yet!\n\nDrag and drop\nsprites and folders\nhere");
}

// The order matters. setModel gives the view a new selection model, so the connection has to
// follow it. The old model lives on in mModel until the view has let go of it, and the old project
// is released last, after the model that watches it.
void ShapeTreeView::projectChanged(QSharedPointer<Project> project)
{
    auto model = QSharedPointer<PropertyTreeViewModel>::create(ShapeTreeViewSpec::instance());
    model->setRootNode(project.get());
    setModel(model.get());
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ShapeTreeView::itemSelectionChanged);
    expandAll();
    mModel = model;
    mProject = project;
}

void ShapeTreeView::itemSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    Q_UNUSED(selected);
    Q_UNUSED(deselected);
    if (!mModel)
        return;
    QSet<Property*> properties;
    // The full selection is read instead of the two deltas, and the set drops duplicates.
    for (const QModelIndex& index : selectedIndexes()) {
        if (Property* property = mModel->propertyAtIndex(index))
            properties.insert(property);
    }
    // The call below can emit bodySelectionChanged before it returns. The flag makes that slot
    // return early, so it does not reselect rows while the view is still handling this change.
    mUpdating = true;
    mSelectionModel->setSelectedProperties(properties);
    mUpdating = false;
}

void ShapeTreeView::bodySelectionChanged(QList<Body*> oldSelection, QList<Body*> newSelection)
{
    Q_UNUSED(oldSelection);
    if (mUpdating || !mModel || !selectionModel())
        return;
    QItemSelection rows;
    for (Body* body : std::as_const(newSelection)) {
        if (!body)
            continue;
        const QModelIndex index = mModel->indexOfProperty(body);
        // Bodies without a row are left out. If none remains, the select call below gets an empty
        // selection and just clears the list.
        if (index.isValid())
            rows.select(index, index);
    }
    // If this changes the rows, selectionChanged fires and itemSelectionChanged hands the
    // resulting set back to the item selection model.
    selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ShapeTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    mDragDropHelper->handleDragEnter(event);
}

void ShapeTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    mDragDropHelper->handleDragMove(event);
}

void ShapeTreeView::dropEvent(QDropEvent* event)
{
    mDragDropHelper->handleDropEvent(event);
}

void ShapeTreeView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    // Before the first project there is no model, and the hint appears then as well.
    if (mModel && mModel->rowCount(QModelIndex()) > 0)
        return;
    // In a scroll area the paint event belongs to the viewport, so the painter must be opened on
    // it and not on the view.
    QPainter painter(viewport());
    painter.setPen(Qt::gray);
    QFont font = painter.font();
    // The hint is 1.4 times the normal size: a 10 point font becomes 14 point.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, width(), height()), Qt::AlignHCenter, emptyHint());
}
