#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QMatrix4x4>
#include <QOpenGLShaderProgram>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector2D>
#include <QVector3D>

#include <map>
#include <memory>

// One shader program of the lit preview: compiled from two resource files,
// it keeps what the frame sets (projection, sprite rectangle, texture units,
// display mode, zoom) and draws the sprite's rectangle as two triangles.
// Needs the view's OpenGL context to be current.
class GLSpriteShader
{
public:
    enum DisplayMode : int { Texture = 1, LitSurface = 2, LitTexture = 3, NormalMap = 4 };

    // Throws Error when a source does not compile or the program does not link or bind.
    GLSpriteShader(const QString& vertexFile, const QString& fragmentFile);
    virtual ~GLSpriteShader();

    void setTexture(uint unit, const QSize& size);
    void setNormals(uint unit, bool invertedYAxis);
    // Without a selection no outline is drawn, and a program without that
    // step does the job.
    void setSelection(uint unit, bool outlined = true);
    void setDisplayScaleFactor(float factor) { mDisplayScaleFactor = factor; }
    void setProjection(const QMatrix4x4& projection) { mProjection = projection; }
    void setSpriteCoordinates(const QRectF& rect) { mSpriteCoordinates = rect; }
    void setResolution(float width, float height) { mResolution = QVector2D(width, height); }
    void setPixelRatio(float ratio) { mPixelRatio = ratio; }
    void setDisplayMode(DisplayMode mode) { mDisplayMode = mode; }
    void setNormalMapTextureOverlayFactor(float factor) { mTextureOverlayFactor = factor; }

    void render();

    // Draw with programs made for one display mode and for sprites with or
    // without a selection (the same pixels, fewer samples and branches per
    // pixel), where the sources allow it. On by default.
    void setSpecialised(bool on) { mSpecialised = on; }
    bool specialised() const { return mSpecialised; }

    // The program for any display mode; render() may draw with a specialised one.
    QOpenGLShaderProgram& program() { return mProgram; }
    const QList<QVector3D>& vertices() const { return mVertices; }
    const QList<QVector2D>& textureCoordinates() const { return mTextureCoordinates; }
    // What the program receives as TexelSize: two texels, as clip space spans 2.
    QVector2D texelSize() const;
    int displayMode() const { return mDisplayMode; }

protected:
    virtual void initShader();
    virtual void deinitShader();
    void setupVertexArray();
    static QVector4D colorVector(const QColor& color);
    // The program of the draw under way.
    QOpenGLShaderProgram& activeProgram() { return *mActive; }
    // Sources that read DISPLAY_MODE and SELECTION_OUTLINE may be specialised.
    void allowSpecialisation() { mSpecialisable = true; }

    QOpenGLShaderProgram mProgram;

private:
    void init();
    void initTextureCoordinates();
    static void build(QOpenGLShaderProgram& program, const QString& vertexFile, const QString& fragmentFile,
                      const QByteArray& defines);
    QOpenGLShaderProgram* programForDraw();

    QString mVertexShaderFile;
    QString mFragmentShaderFile;
    QMatrix4x4 mProjection;
    QList<QVector2D> mTextureCoordinates;
    QList<QVector3D> mVertices;
    uint mTextureUnit = 0;
    QSize mTextureSize{-1, -1};
    uint mNormalsUnit = 1;
    uint mSelectionUnit = 2;
    QRectF mSpriteCoordinates{0, 0, 0, 0};
    QVector2D mResolution{0, 0};
    int mDisplayMode = LitTexture;
    float mTextureOverlayFactor = 0.0f;
    float mDisplayScaleFactor = 1.0f;
    bool mInvertedYAxis = false;
    QElapsedTimer mClock;
    float mPixelRatio = 1.0f;
    bool mOutlined = true;
    bool mSpecialisable = false;
    bool mSpecialised = true;
    QOpenGLShaderProgram* mActive = &mProgram;
    // By display mode (1 to 4) and outline; null where building failed.
    std::map<int, std::unique_ptr<QOpenGLShaderProgram>> mVariants;
};

// Shared by the two light kinds, whose setters behave alike; only the name
// of the light vector's uniform differs.
class GLSpriteShaderLight : public GLSpriteShader
{
public:
    void setLight(int index, const QVector3D& vector, const QColor& color);
    void setAmbientLight(const QColor& color) { mAmbientLight = color; }
    void setBrightness(float brightness) { mBrightness = brightness; }
    float brightness() const { return mBrightness; }
    QVector3D lightVector() const { return mLightVector; }

protected:
    GLSpriteShaderLight(const QString& fragmentFile, const char* lightVectorUniform);
    void initShader() override;

private:
    const char* mLightVectorUniform;
    QColor mAmbientLight;
    QColor mLightColor;
    float mBrightness = 1.0f;
    QVector3D mLightVector{0, 0, 0};
};

// A light from a direction (the vector is normalised by the caller).
class GLSpriteShaderDirectionalLight : public GLSpriteShaderLight
{
public:
    GLSpriteShaderDirectionalLight();
};

// A point light at a position in scene units; draws the sprites.
class GLSpriteShaderSpotLight : public GLSpriteShaderLight
{
public:
    GLSpriteShaderSpotLight();
};

// The checkerboard behind the sprites, tinted by the ambient light.
class GLSpriteShaderBgLight : public GLSpriteShader
{
public:
    GLSpriteShaderBgLight();

    void setLight(int index, const QVector3D& vector, const QColor& color);
    void setAmbientLight(const QColor& color) { mAmbientLight = color; }
    void setBrightness(float brightness) { mBrightness = brightness; }
    // Each colour is made opaque.
    void setColors(const QColor& color1, const QColor& color2);
    QColor color1() const { return mBackgroundColor1; }
    QColor color2() const { return mBackgroundColor2; }

protected:
    void initShader() override;

private:
    QColor mAmbientLight;
    QColor mLightColor;
    QColor mBackgroundColor1{128, 128, 128, 255};
    QColor mBackgroundColor2{96, 96, 96, 255};
    QVector3D mLightVector{0, 0, 0};
    float mBrightness = 1.0f;
};

// The texture alone.
class GLSpriteShaderSolid : public GLSpriteShader
{
public:
    GLSpriteShaderSolid();
};
