/*
 * Runs the preview's frame loop and draws its frames with OpenGL. Timers call timedAdvance(),
 * which moves the items and requests a repaint; the repaint is expected to reach drawSprites()
 * with the view's context current. The first such call builds the programs and the start screen,
 * since neither can exist without a context. Each frame then copies the light item's state into
 * the programs, draws the checkerboard, and renders the sprites from back to front with the
 * program that fits the light mode.
 */
#include "editor/glgraphicsscene.h"

#include "base/error.h"
#include "base/gdebug.h"
#include "editor/glgraphicslight.h"
#include "editor/glgraphicssprite.h"
#include "editor/shaderresources.h"
#include "project/globalsettings.h"

#include <QGraphicsView>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPaintEngine>
#include <QPainter>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <map>

GLGraphicsScene::GLGraphicsScene()
{
    // Has to precede the worker, which reads its pictures from these resources.
    ShaderResources::registerResources();
    // Captures nothing of the scene, so a scene that dies first leaves the
    // worker nothing to touch.
    mStartScreenPictures = QtConcurrent::run([] {
        return std::make_pair(QImage(QStringLiteral(":/startscreen.png")), QImage(QStringLiteral(":/startscreen_n.png")));
    });
    // A placeholder until the first draw sets the rectangle to the start screen's size.
    setSceneRect(0, 0, 1, 1);
    updateBackgroundColors();
    QTimer::singleShot(0, Qt::PreciseTimer, this, &GLGraphicsScene::timedAdvance);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &GLGraphicsScene::applicationStateChanged);
}

GLGraphicsScene::~GLGraphicsScene()
{
    // The programs and the start screen belong to the context of the view
    // that drew them; freeing them needs it current.
    QOpenGLWidget* glWidget = nullptr;
    for (QGraphicsView* view : views()) {
        if ((glWidget = qobject_cast<QOpenGLWidget*>(view->viewport())))
            break;
    }
    const bool current = glWidget && glWidget->context();
    if (current)
        glWidget->makeCurrent();
    mDirectionalLightShader.reset();
    mSpotLightShader.reset();
    mSolidShader.reset();
    mBgLightShader.reset();
    if (current)
        glWidget->doneCurrent();
    // Freed after doneCurrent() because the sprite's own destructor makes the context current and
    // releases it again.
    mStartScreenSprite.reset();
}

void GLGraphicsScene::updateBackgroundColors()
{
    GlobalSettings settings;
    mGridColor1 = QColor::fromRgba(settings.gridColor1());
    mGridColor2 = QColor::fromRgba(settings.gridColor2());
}

void GLGraphicsScene::setAmbientLight(const QColor& color)
{
    mAmbientLight = color;
    update();
}

void GLGraphicsScene::setNormalMapTextureOverlay(int percent)
{
    // 50 percent becomes 0.5. No repaint is requested here; the running loop shows the new value
    // with its next frame.
    mTextureOverlayFactor = float(percent) / 100.0f;
}

void GLGraphicsScene::setDisplayMode(GLSpriteShader::DisplayMode mode)
{
    mDisplayMode = mode;
}

void GLGraphicsScene::scaleFactorChanged(float factor)
{
    mScaleFactor = factor;
    // Reaches only lights already in the scene; one added later keeps its own factor until the
    // next change.
    for (QGraphicsItem* item : items()) {
        if (auto* light = dynamic_cast<GLGraphicsLight*>(item))
            light->scaleFactorChanged(double(factor));
    }
}

// One step of the loop. The next is booked through two timers, 0 ms to scheduleAdvance() and 1 ms
// back to here, so the event loop can handle input and painting in between. When the application
// is inactive the step still runs, but books no successor and records that the chain has ended.
void GLGraphicsScene::timedAdvance()
{
    advance();
    update();
    if (mApplicationActive) {
        QTimer::singleShot(0, Qt::PreciseTimer, this, &GLGraphicsScene::scheduleAdvance);
        mAdvanceStopped = false;
    } else {
        mAdvanceStopped = true;
    }
}

void GLGraphicsScene::scheduleAdvance()
{
    QTimer::singleShot(1, Qt::PreciseTimer, this, &GLGraphicsScene::timedAdvance);
}

void GLGraphicsScene::applicationStateChanged(Qt::ApplicationState state)
{
    const bool wasActive = mApplicationActive;
    mApplicationActive = state == Qt::ApplicationActive;
    // mAdvanceStopped matters when the application returns before the pending step has run: that
    // chain is still alive, and starting another would leave two loops running side by side.
    if (mApplicationActive && !wasActive && mAdvanceStopped) {
        // Only one restart, however often the state flips while stopped.
        mAdvanceStopped = false;
        QTimer::singleShot(0, Qt::PreciseTimer, this, &GLGraphicsScene::timedAdvance);
    }
}

void GLGraphicsScene::tabletEvent(QTabletEvent*)
{
}

void GLGraphicsScene::initShaders()
{
    mSpotLightShader = std::make_unique<GLSpriteShaderSpotLight>();
    mDirectionalLightShader = std::make_unique<GLSpriteShaderDirectionalLight>();
    mSolidShader = std::make_unique<GLSpriteShaderSolid>();
    mBgLightShader = std::make_unique<GLSpriteShaderBgLight>();
}

void GLGraphicsScene::initStartScreenSprite(QOpenGLWidget* glWidget)
{
    // Waits for the worker if it is still decoding. The future is then emptied, so it no longer
    // holds on to the pictures.
    const auto [image, normals] = mStartScreenPictures.result();
    mStartScreenPictures = {};
    setSceneRect(0, 0, image.width(), image.height());
    mStartScreenSprite = std::make_unique<GLGraphicsSprite>(image.size(), glWidget);
    mStartScreenSprite->setTexture(image);
    mStartScreenSprite->setNormals(normals, false);
    mStartScreenSprite->setSelection(FloatImage());
}

void GLGraphicsScene::drawSprites(QPainter* painter, const QRectF& exposed, QOpenGLWidget* glWidget)
{
    if (mFirstDraw) {
        // Cleared before the attempt, so a failure is reported once and not retried on every
        // frame.
        mFirstDraw = false;
        try {
            initShaders();
            initStartScreenSprite(glWidget);
        } catch (const Error& e) {
            // Thrown through a paint event it would end the program; without
            // the background program every frame draws nothing instead.
            mShaderError = e.toString();
            GDebug("GLGraphicsScene", GDebug::Critical) << mShaderError;
        }
    }
    // The background program is made last in initShaders(), so its presence proves that the other
    // three exist and may be used below without checks.
    if (!mBgLightShader)
        return;
    const QPaintEngine::Type engine = painter->paintEngine() ? painter->paintEngine()->type() : QPaintEngine::User;
    if (engine != QPaintEngine::OpenGL && engine != QPaintEngine::OpenGL2) {
        GDebug("GLGraphicsScene", GDebug::Warning)
            << "OpenGLScene: drawBackground needs a QGLWidget to be set as viewport on the graphics view";
        return;
    }
    // Cut to a whole number: 1.5 counts as 1.
    const float pixelRatio = float(int(painter->device()->devicePixelRatio()));

    // Lets raw OpenGL calls run inside the painter's frame; endNativePainting() must follow on
    // every path from here, so the early returns all come before it.
    painter->beginNativePainting();
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();

    QMatrix4x4 projection;
    // Maps the exposed scene rectangle onto the viewport, with y growing downwards as in the
    // scene.
    projection.ortho(exposed);

    // The spot light program serves when the scene has no light item.
    GLSpriteShaderLight* spriteShader = mSpotLightShader.get();
    const QRectF rect = sceneRect();
    // Topmost first. Each light writes to slot 0, so with several lights the lowest in the
    // stacking order wins, for its mode as well.
    const QList<QGraphicsItem*> all = items(Qt::DescendingOrder);
    for (QGraphicsItem* item : all) {
        auto* light = dynamic_cast<GLGraphicsLight*>(item);
        if (!light)
            continue;
        const QVector3D p = light->glPos();
        // The direction towards the light from the scene rectangle's centre.
        QVector3D direction(p.x() - float(rect.center().x()), p.y() - float(rect.center().y()), p.z());
        // A light 3 to the right at height 4 has length 5 and gives (0.6, 0, 0.8). Too short a
        // vector has no usable direction and becomes zero.
        direction = direction.length() < 0.00001f ? QVector3D() : direction.normalized();
        mDirectionalLightShader->setLight(0, direction, light->color());
        mDirectionalLightShader->setBrightness(light->brightness());
        mSpotLightShader->setLight(0, p, light->color());
        mSpotLightShader->setBrightness(light->brightness());
        mSpotLightShader->setPixelRatio(pixelRatio);
        // The checkerboard takes the light's colour and brightness but no position, so moving the
        // light leaves it unchanged.
        mBgLightShader->setLight(0, QVector3D(), light->color());
        mBgLightShader->setBrightness(light->brightness());
        spriteShader = light->lightMode() == GLGraphicsLight::DirectionalLight
                           ? static_cast<GLSpriteShaderLight*>(mDirectionalLightShader.get())
                           : static_cast<GLSpriteShaderLight*>(mSpotLightShader.get());
    }
    for (GLSpriteShaderLight* shader :
         {static_cast<GLSpriteShaderLight*>(mDirectionalLightShader.get()),
          static_cast<GLSpriteShaderLight*>(mSpotLightShader.get())}) {
        shader->setResolution(float(exposed.width()), float(exposed.height()));
        shader->setAmbientLight(mAmbientLight);
        shader->setNormalMapTextureOverlayFactor(mTextureOverlayFactor);
    }

    mBgLightShader->setResolution(float(exposed.width()), float(exposed.height()));
    mBgLightShader->setColors(mGridColor1, mGridColor2);
    // From -1 to 1 on both axes, which is all of clip space, so the board fills the viewport
    // whatever part of the scene is exposed.
    mBgLightShader->setSpriteCoordinates(QRectF(-1, -1, 2, 2));
    mBgLightShader->setAmbientLight(mAmbientLight);
    // The checkerboard is opaque and covers everything: blending it would
    // only cost a framebuffer read per pixel.
    f->glDisable(GL_BLEND);
    mBgLightShader->render();
    f->glEnable(GL_BLEND);
    // The programs put out colours premultiplied by alpha.
    f->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // Ascending z; equal z values bottom of the stacking order first.
    std::multimap<qreal, GLGraphicsSprite*> sprites;
    // Walks the topmost-first list backwards; a multimap keeps equal keys in the order of
    // insertion, which preserves the stacking order within one z value.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (auto* sprite = dynamic_cast<GLGraphicsSprite*>(*it)) {
            // Even a hidden sprite ends the start screen, and nothing here turns it back on once
            // the sprites are gone.
            mShowStartScreen = false;
            if (sprite->isVisible())
                sprites.emplace(sprite->zValue(), sprite);
        }
    }
    if (mShowStartScreen && mStartScreenSprite)
        sprites.emplace(0.0, mStartScreenSprite.get());

    // Set on the chosen program only, after the light loop has settled which one that is.
    spriteShader->setProjection(projection);
    spriteShader->setDisplayScaleFactor(mScaleFactor);
    spriteShader->setDisplayMode(mDisplayMode);
    for (const auto& [z, sprite] : sprites) {
        sprite->setShader(spriteShader);
        // Blending an opaque pixel gives the pixel itself; without it the
        // renderer may also drop what the sprite covers.
        if (sprite->isOpaque())
            f->glDisable(GL_BLEND);
        else
            f->glEnable(GL_BLEND);
        sprite->render(projection);
    }
    // The last sprite may have switched blending off; the painter gets it back enabled.
    f->glEnable(GL_BLEND);
    ++mFrameCount;
    painter->endNativePainting();
}
