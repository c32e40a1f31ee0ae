/*
 * Compiles shader programs from two resource files each and draws one sprite rectangle with them
 * as six vertices. A caller stores the frame's values through the setters, which touch no OpenGL
 * state, and then calls render(). That picks a program, binds it, lets the virtual initShader()
 * upload the stored values, draws, and undoes the attribute setup. The light classes extend
 * initShader() with their own uniforms and write to activeProgram(), because the program of a draw
 * may be a specialised variant and not mProgram.
 */
#include "editor/glspriteshader.h"

#include "base/error.h"
#include "editor/shaderresources.h"

#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QVector4D>

GLSpriteShader::GLSpriteShader(const QString& vertexFile, const QString& fragmentFile)
    : mVertexShaderFile(vertexFile)
    , mFragmentShaderFile(fragmentFile)
{
    // The general program is built at once, so a broken source makes the constructor throw.
    // Specialised programs are built later, at the first draw that needs them.
    init();
    initTextureCoordinates();
    mClock.start();
}

GLSpriteShader::~GLSpriteShader() = default;

void GLSpriteShader::init()
{
    // The shader paths point into the resources, so these have to be registered before build()
    // opens them.
    ShaderResources::registerResources();
    build(mProgram, mVertexShaderFile, mFragmentShaderFile, QByteArray());
}

void GLSpriteShader::build(QOpenGLShaderProgram& program, const QString& vertexFile, const QString& fragmentFile,
                           const QByteArray& defines)
{
    if (!program.addShaderFromSourceFile(QOpenGLShader::Vertex, vertexFile))
        throw Error(QObject::tr("Failed to compile vertex shader: %1").arg(program.log()));
    // The fragment source is read here and not by Qt, so that the defines can be put in front of
    // it. The vertex shader is the same for every variant.
    QFile fragment(fragmentFile);
    if (!fragment.open(QIODevice::ReadOnly))
        throw Error(QObject::tr("Failed to compile fragment shader: %1").arg(fragment.errorString()));
    if (!program.addShaderFromSourceCode(QOpenGLShader::Fragment, defines + fragment.readAll()))
        throw Error(QObject::tr("Failed to compile fragment shader: %1").arg(program.log()));
    if (!program.link())
        throw Error(QObject::tr("Failed to link shader: %1").arg(program.log()));
    // This leaves the new program bound. render() binds the program it has chosen again before it
    // sets uniforms.
    if (!program.bind())
        throw Error(QObject::tr("Failed to bind shader: %1").arg(program.log()));
}

QOpenGLShaderProgram* GLSpriteShader::programForDraw()
{
    // Display modes outside 1 to 4 have no variant and fall back to the general program, as do
    // shaders that never called allowSpecialisation().
    if (!mSpecialisable || !mSpecialised || mDisplayMode < Texture || mDisplayMode > NormalMap)
        return &mProgram;
    // Two keys per mode, so no two combinations collide: LitTexture (3) gives 6 without an outline
    // and 7 with one.
    const int key = mDisplayMode * 2 + (mOutlined ? 1 : 0);
    auto it = mVariants.find(key);
    if (it == mVariants.end()) {
        auto program = std::make_unique<QOpenGLShaderProgram>();
        // For LitTexture with an outline the text is "#define DISPLAY_MODE 3", then "#define
        // SELECTION_OUTLINE true", each on its own line.
        const QByteArray defines = QByteArrayLiteral("#define DISPLAY_MODE ") + QByteArray::number(mDisplayMode) +
                                   QByteArrayLiteral("\n#define SELECTION_OUTLINE ") +
                                   (mOutlined ? QByteArrayLiteral("true") : QByteArrayLiteral("false")) + '\n';
        try {
            build(*program, mVertexShaderFile, mFragmentShaderFile, defines);
        } catch (const Error&) {
            // The general program still draws the same pixels.
            program.reset();
        }
        // A failed build is stored too, as null. Without that entry every frame would try to
        // compile the same source again.
        it = mVariants.emplace(key, std::move(program)).first;
    }
    return it->second ? it->second.get() : &mProgram;
}

void GLSpriteShader::initTextureCoordinates()
{
    // The corners come in the same order as in setupVertexArray(), since vertex i takes coordinate
    // i. Changing one list alone would distort the image.
    mTextureCoordinates = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
}

// Two triangles share the diagonal from (x, y) to (x + w, y + h). A sprite at (10, 20) of size 30
// x 40 has its corners at 10 and 40 in x, and at 20 and 60 in y.
void GLSpriteShader::setupVertexArray()
{
    const float x = float(mSpriteCoordinates.x());
    const float y = float(mSpriteCoordinates.y());
    const float w = float(mSpriteCoordinates.width());
    const float h = float(mSpriteCoordinates.height());
    mVertices = {{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}, {x, y, 0}, {x + w, y + h, 0}, {x, y + h, 0}};
}

void GLSpriteShader::setTexture(uint unit, const QSize& size)
{
    mTextureUnit = unit;
    mTextureSize = size;
}

void GLSpriteShader::setNormals(uint unit, bool invertedYAxis)
{
    mNormalsUnit = unit;
    mInvertedYAxis = invertedYAxis;
}

void GLSpriteShader::setSelection(uint unit, bool outlined)
{
    mSelectionUnit = unit;
    mOutlined = outlined;
}

// A 64 x 32 texture gives (0.03125, 0.0625). setTexture() has to come first with a non-empty size,
// as a width or height of 0 would divide by zero.
QVector2D GLSpriteShader::texelSize() const
{
    return QVector2D(2.0f / float(mTextureSize.width()), 2.0f / float(mTextureSize.height()));
}

QVector4D GLSpriteShader::colorVector(const QColor& color)
{
    return QVector4D(float(color.redF()), float(color.greenF()), float(color.blueF()), float(color.alphaF()));
}

void GLSpriteShader::render()
{
    // Chosen before initShader(), because everything set there goes to mActive. The choice is made
    // anew for each draw, as mode and outline may differ between sprites.
    mActive = programForDraw();
    if (!mActive->bind())
        return;
    initShader();
    QOpenGLContext::currentContext()->functions()->glDrawArrays(GL_TRIANGLES, 0, GLsizei(mVertices.size()));
    deinitShader();
    mActive->release();
}

void GLSpriteShader::initShader()
{
    setupVertexArray();
    // Setting a uniform or attribute that the program does not declare is
    // skipped by Qt (location -1).
    activeProgram().enableAttributeArray("a_position");
    // Qt passes on the bare pointer and copies nothing, so mVertices must not change between here
    // and glDrawArrays(). That is why setupVertexArray() runs first.
    activeProgram().setAttributeArray("a_position", mVertices.constData());
    activeProgram().enableAttributeArray("a_texcoord");
    activeProgram().setAttributeArray("a_texcoord", mTextureCoordinates.constData());
    activeProgram().setUniformValue("texture", GLint(mTextureUnit));
    activeProgram().setUniformValue("normals", GLint(mNormalsUnit));
    activeProgram().setUniformValue("selection", GLint(mSelectionUnit));
    activeProgram().setUniformValue("projection", mProjection);
    activeProgram().setUniformValue("invertedYAxis", GLint(mInvertedYAxis ? 1 : 0));
    activeProgram().setUniformValue("Resolution", mResolution);
    activeProgram().setUniformValue("displayScaleFacor", mDisplayScaleFactor);
    activeProgram().setUniformValue("TexelSize", texelSize());
    activeProgram().setUniformValue("displayMode", GLint(mDisplayMode));
    activeProgram().setUniformValue("msecsElapsed", GLint(mClock.elapsed()));
    activeProgram().setUniformValue("pixelRatio", mPixelRatio);
    activeProgram().setUniformValue("textureOverlayFactor", mTextureOverlayFactor);
}

void GLSpriteShader::deinitShader()
{
    // Enabled attribute arrays are state of the context, not of the program, and would still be on
    // for the next draw.
    activeProgram().disableAttributeArray("a_position");
    activeProgram().disableAttributeArray("a_texcoord");
}

GLSpriteShaderLight::GLSpriteShaderLight(const QString& fragmentFile, const char* lightVectorUniform)
    : GLSpriteShader(QStringLiteral(":/vshader.glsl"), fragmentFile)
    , mLightVectorUniform(lightVectorUniform)
{
    allowSpecialisation();
}

// The index is ignored: one light is kept, and a later call replaces it.
void GLSpriteShaderLight::setLight(int, const QVector3D& vector, const QColor& color)
{
    mLightVector = vector;
    mLightColor = color;
}

void GLSpriteShaderLight::initShader()
{
    // The base sets the attributes and shared uniforms; the light's own values go to the same
    // bound program.
    GLSpriteShader::initShader();
    activeProgram().setUniformValue("AmbientColor", colorVector(mAmbientLight));
    activeProgram().setUniformValue(mLightVectorUniform, mLightVector);
    activeProgram().setUniformValue("LightColor", colorVector(mLightColor));
    // The shader gets a hundredth of the stored value, so 50 arrives as 0.5.
    activeProgram().setUniformValue("Brightness", mBrightness / 100.0f);
}

GLSpriteShaderDirectionalLight::GLSpriteShaderDirectionalLight()
    : GLSpriteShaderLight(QStringLiteral(":/fshader-light.glsl"), "LightDirection")
{
}

GLSpriteShaderSpotLight::GLSpriteShaderSpotLight()
    : GLSpriteShaderLight(QStringLiteral(":/fshader-spot-light.glsl"), "LightPos")
{
}

// Specialisation is not allowed here, so programForDraw() always returns the general program.
GLSpriteShaderBgLight::GLSpriteShaderBgLight()
    : GLSpriteShader(QStringLiteral(":/vshader.glsl"), QStringLiteral(":/fshader-bglight.glsl"))
{
}

void GLSpriteShaderBgLight::setLight(int, const QVector3D& vector, const QColor& color)
{
    mLightVector = vector;
    mLightColor = color;
}

void GLSpriteShaderBgLight::setColors(const QColor& color1, const QColor& color2)
{
    mBackgroundColor1 = color1;
    mBackgroundColor1.setAlpha(255);
    mBackgroundColor2 = color2;
    mBackgroundColor2.setAlpha(255);
}

void GLSpriteShaderBgLight::initShader()
{
    GLSpriteShader::initShader();
    activeProgram().setUniformValue("AmbientColor", colorVector(mAmbientLight));
    activeProgram().setUniformValue("LightPos", mLightVector);
    activeProgram().setUniformValue("LightColor", colorVector(mLightColor));
    activeProgram().setUniformValue("Brightness", mBrightness);
    activeProgram().setUniformValue("BackgroundColor1", colorVector(mBackgroundColor1));
    activeProgram().setUniformValue("BackgroundColor2", colorVector(mBackgroundColor2));
}

GLSpriteShaderSolid::GLSpriteShaderSolid()
    : GLSpriteShader(QStringLiteral(":/vshader.glsl"), QStringLiteral(":/fshader.glsl"))
{
}
