#pragma once

#include <QCursor>
#include <QList>
#include <QMetaType>
#include <QPixmap>
#include <QPointF>
#include <QSharedPointer>
#include <QSizeF>

class QPainter;

// The pointer a paint tool wants over the editor: a system cursor, or circles in
// sprite pixels that the editor draws itself so that they follow the zoom.
class ScalableToolCursor
{
public:
    // One drawn element, in sprite pixels around the pointer.
    class Shape
    {
    public:
        virtual void draw(QPainter* painter) = 0;
        virtual ~Shape();
    };

    class ShapeCircle : public Shape
    {
    public:
        ShapeCircle(const QPointF& centre, float radius, bool dashed);
        void draw(QPainter* painter) override;

        QPointF centre() const { return mCentre; }
        float radius() const { return mRadius; }
        bool dashed() const { return mDashed; }

    private:
        QPointF mCentre;
        float mRadius;
        bool mDashed;
    };

    ScalableToolCursor();
    explicit ScalableToolCursor(Qt::CursorShape shape);
    ScalableToolCursor(QPixmap pixmap, int hotX, int hotY);
    explicit ScalableToolCursor(const QSizeF& size);
    virtual ~ScalableToolCursor();

    ScalableToolCursor(const ScalableToolCursor&) = default;
    ScalableToolCursor& operator=(const ScalableToolCursor&) = default;

    void addCircle(float radius, bool dashed);
    void addShape(const QSharedPointer<Shape>& shape);
    // A white halo of three screen pixels under a black hairline, at any zoom.
    void render(QPainter* painter) const;

    // True when the editor must draw this cursor itself.
    bool isCustomCursor() const;
    QCursor standardCursor() const;
    Qt::CursorShape shape() const { return mShape; }
    QSizeF size() const { return mSize; }
    const QList<QSharedPointer<Shape>>& shapes() const { return mShapes; }

private:
    Qt::CursorShape mShape = Qt::ArrowCursor;
    QList<QSharedPointer<Shape>> mShapes;
    QSizeF mSize = QSizeF(0, 0);
    QCursor mCursor;
};

Q_DECLARE_METATYPE(ScalableToolCursor)
