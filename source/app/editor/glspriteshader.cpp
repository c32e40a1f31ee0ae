#include "editor/glspriteshader.h"

#include "base/error.h"
#include "editor/shaderresources.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QVector4D>

GLSpriteShader::GLSpriteShader(const QString& vertexFile, const QString& fragmentFile)
    : mVertexShaderFile(vertexFile)
    , mFragmentShaderFile(fragmentFile)
{
    init();
    initTextureCoordinates();
    mClock.start();
}

GLSpriteShader::~GLSpriteShader() = default;

void GLSpriteShader::init()
{
    ShaderResources::registerResources();
    if (!mProgram.addShaderFromSourceFile(QOpenGLShader::Vertex, mVertexShaderFile))
        throw Error(QObject::tr("Failed to compile vertex shader: %1").arg(mProgram.log()));
    if (!mProgram.addShaderFromSourceFile(QOpenGLShader::Fragment, mFragmentShaderFile))
        throw Error(QObject::tr("Failed to compile fragment shader: %1").arg(mProgram.log()));
    if (!mProgram.link())
        throw Error(QObject::tr("Failed to link shader: %1").arg(mProgram.log()));
    if (!mProgram.bind())
        throw Error(QObject::tr("Failed to bind shader: %1").arg(mProgram.log()));
}

void GLSpriteShader::initTextureCoordinates()
{
    mTextureCoordinates = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
}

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

void GLSpriteShader::setSelection(uint unit)
{
    mSelectionUnit = unit;
}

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
    if (!mProgram.bind())
        return;
    initShader();
    QOpenGLContext::currentContext()->functions()->glDrawArrays(GL_TRIANGLES, 0, GLsizei(mVertices.size()));
    deinitShader();
    mProgram.release();
}

void GLSpriteShader::initShader()
{
    setupVertexArray();
    // Setting a uniform or attribute that the program does not declare is
    // skipped by Qt (location -1).
    mProgram.enableAttributeArray("a_position");
    mProgram.setAttributeArray("a_position", mVertices.constData());
    mProgram.enableAttributeArray("a_texcoord");
    mProgram.setAttributeArray("a_texcoord", mTextureCoordinates.constData());
    mProgram.setUniformValue("texture", GLint(mTextureUnit));
    mProgram.setUniformValue("normals", GLint(mNormalsUnit));
    mProgram.setUniformValue("selection", GLint(mSelectionUnit));
    mProgram.setUniformValue("projection", mProjection);
    mProgram.setUniformValue("invertedYAxis", GLint(mInvertedYAxis ? 1 : 0));
    mProgram.setUniformValue("Resolution", mResolution);
    mProgram.setUniformValue("displayScaleFacor", mDisplayScaleFactor);
    mProgram.setUniformValue("TexelSize", texelSize());
    mProgram.setUniformValue("displayMode", GLint(mDisplayMode));
    mProgram.setUniformValue("msecsElapsed", GLint(mClock.elapsed()));
    mProgram.setUniformValue("pixelRatio", mPixelRatio);
    mProgram.setUniformValue("textureOverlayFactor", mTextureOverlayFactor);
}

void GLSpriteShader::deinitShader()
{
    mProgram.disableAttributeArray("a_position");
    mProgram.disableAttributeArray("a_texcoord");
}

GLSpriteShaderLight::GLSpriteShaderLight(const QString& fragmentFile, const char* lightVectorUniform)
    : GLSpriteShader(QStringLiteral(":/vshader.glsl"), fragmentFile)
    , mLightVectorUniform(lightVectorUniform)
{
}

void GLSpriteShaderLight::setLight(int, const QVector3D& vector, const QColor& color)
{
    mLightVector = vector;
    mLightColor = color;
}

void GLSpriteShaderLight::initShader()
{
    GLSpriteShader::initShader();
    mProgram.setUniformValue("AmbientColor", colorVector(mAmbientLight));
    mProgram.setUniformValue(mLightVectorUniform, mLightVector);
    mProgram.setUniformValue("LightColor", colorVector(mLightColor));
    mProgram.setUniformValue("Brightness", mBrightness / 100.0f);
}

GLSpriteShaderDirectionalLight::GLSpriteShaderDirectionalLight()
    : GLSpriteShaderLight(QStringLiteral(":/fshader-light.glsl"), "LightDirection")
{
}

GLSpriteShaderSpotLight::GLSpriteShaderSpotLight()
    : GLSpriteShaderLight(QStringLiteral(":/fshader-spot-light.glsl"), "LightPos")
{
}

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
    mProgram.setUniformValue("AmbientColor", colorVector(mAmbientLight));
    mProgram.setUniformValue("LightPos", mLightVector);
    mProgram.setUniformValue("LightColor", colorVector(mLightColor));
    mProgram.setUniformValue("Brightness", mBrightness);
    mProgram.setUniformValue("BackgroundColor1", colorVector(mBackgroundColor1));
    mProgram.setUniformValue("BackgroundColor2", colorVector(mBackgroundColor2));
}

GLSpriteShaderSolid::GLSpriteShaderSolid()
    : GLSpriteShader(QStringLiteral(":/vshader.glsl"), QStringLiteral(":/fshader.glsl"))
{
}
