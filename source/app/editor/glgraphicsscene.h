#pragma once

#include "editor/glspriteshader.h"
#include "widgets/editorscene.h"

#include <QColor>
#include <QFuture>
#include <QImage>
#include <QRectF>

#include <utility>

#include <memory>

class GLGraphicsSprite;
class QOpenGLWidget;
class QPainter;
class QTabletEvent;

// A graphics scene that draws its sprites itself with OpenGL in its view's
// background pass: a checkerboard tinted by the ambient light, then every
// preview sprite lit by the scene's light item in the current display mode.
// Before any sprite item has been seen it draws a start screen. An advance
// loop keeps the preview moving while the application is active.
class GLGraphicsScene : public EditorScene
{
    Q_OBJECT
public:
    GLGraphicsScene();
    ~GLGraphicsScene() override;

    void updateBackgroundColors();
    void setAmbientLight(const QColor& color);
    QColor ambientLight() const { return mAmbientLight; }
    void setNormalMapTextureOverlay(int percent);
    float normalMapTextureOverlay() const { return mTextureOverlayFactor; }
    virtual void setDisplayMode(GLSpriteShader::DisplayMode mode);
    GLSpriteShader::DisplayMode displayMode() const { return mDisplayMode; }
    float scaleFactor() const { return mScaleFactor; }
    QColor gridColor1() const { return mGridColor1; }
    QColor gridColor2() const { return mGridColor2; }

    void drawSprites(QPainter* painter, const QRectF& exposed, QOpenGLWidget* glWidget);
    // Called by the view before the pen's mouse events arrive; the editor
    // scene takes the pressure and the pen's end from it.
    virtual void tabletEvent(QTabletEvent* event);

    bool showsStartScreen() const { return mShowStartScreen; }
    bool advanceStopped() const { return mAdvanceStopped; }
    // Whether the last frame had programs to draw with.
    bool hasShaders() const { return mBgLightShader != nullptr; }
    // Frames drawn since construction, for tests.
    int frameCount() const { return mFrameCount; }
    // Why the programs could not be made, empty while they could.
    QString shaderError() const { return mShaderError; }
    GLSpriteShaderSpotLight* spotLightShader() const { return mSpotLightShader.get(); }
    GLSpriteShaderDirectionalLight* directionalLightShader() const { return mDirectionalLightShader.get(); }
    GLSpriteShaderBgLight* bgLightShader() const { return mBgLightShader.get(); }

public slots:
    void scaleFactorChanged(float factor) override;
    void timedAdvance();
    void scheduleAdvance();
    void applicationStateChanged(Qt::ApplicationState state);

private:
    void initShaders();
    void initStartScreenSprite(QOpenGLWidget* glWidget);

    QColor mGridColor1;
    QColor mGridColor2;
    QColor mAmbientLight{128, 128, 255, 128};
    float mTextureOverlayFactor = 0.0f;
    std::unique_ptr<GLSpriteShaderDirectionalLight> mDirectionalLightShader;
    std::unique_ptr<GLSpriteShaderSpotLight> mSpotLightShader;
    std::unique_ptr<GLSpriteShaderSolid> mSolidShader;
    std::unique_ptr<GLSpriteShaderBgLight> mBgLightShader;
    std::unique_ptr<GLGraphicsSprite> mStartScreenSprite;
    // The start screen's colour and normal pictures, decoded on a worker
    // while the window around the view is still being built.
    QFuture<std::pair<QImage, QImage>> mStartScreenPictures;
    float mScaleFactor = 1.0f;
    GLSpriteShader::DisplayMode mDisplayMode = GLSpriteShader::LitTexture;
    bool mFirstDraw = true;
    bool mShowStartScreen = true;
    bool mAdvanceStopped = false;
    bool mApplicationActive = true;
    int mFrameCount = 0;
    QString mShaderError;
};
