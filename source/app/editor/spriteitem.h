#pragma once

#include "editor/glgraphicssprite.h"
#include "imaging/angleimage.h"
#include "imaging/floatimage.h"
#include "imaging/tilechanges.h"
#include "project/normalmapprocessor.h"
#include "properties/notification/observer.h"

#include <QObject>
#include <QRect>
#include <QString>

class Body;
class QOpenGLWidget;

// The editor's item for one selected body: the sprite image, the body's live
// normal map and its pixel selection as the three textures of a preview
// sprite. It owns the body's normal-map processor, which composes a tool's
// temporary maps in the background and writes commits into the body.
class SpriteItem : public QObject, public GLGraphicsSprite, public Observer
{
    Q_OBJECT
public:
    // The body outlives the item while it is selected.
    SpriteItem(Body* body, QOpenGLWidget* glWidget);
    ~SpriteItem() override;

    Body* body() const { return mBody; }
    NormalMapProcessor& processor() { return mProcessor; }

    // An empty rectangle stands for the whole map. Changes known against the
    // stored map let a whole map convert only where it differs.
    void setTempNormalMap(const AngleImage& map, const QRect& rect, const TileChanges& changes = TileChanges());
    void resetTempNormalMap();
    // Throws Error when the processor has no good map to write.
    void commitNormalMap(const QString& undoText);
    void setPixelSelection(const FloatImage& mask);

    void observedObjectChanged(const Observable* observable) override;

signals:
    // A background step failed (for example for lack of memory); the last
    // good normal map stays shown.
    void updateFailed(const QString& message);

public slots:
    void normalMapChanged(const QImage& image);

private:
    Body* mBody;
    NormalMapProcessor mProcessor;
};
