/*
 * Checks the sprite shader programs on a real OpenGL context without drawing anything. One
 * offscreen surface and context, made current before the first test, serve the whole class. Values
 * set on a shader stay in the object until ProbeShader::apply() pushes them to the program, and
 * the tests then read them back from the driver. The broken sources go through files in a
 * temporary folder, and the reported error text is compared.
 */
#include "testmain.h"

#include "editor/glspriteshader.h"
#include "testhelpers.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QTemporaryDir>

namespace {

// Needs a current context. For a name the program lacks, the location is -1, OpenGL raises an
// error and leaves the value alone, so -1 comes back.
float uniformFloat(QOpenGLShaderProgram& program, const char* name)
{
    GLfloat value = -1;
    QOpenGLContext::currentContext()->extraFunctions()->glGetUniformfv(program.programId(),
                                                                       program.uniformLocation(name), &value);
    return value;
}

GLint uniformInt(QOpenGLShaderProgram& program, const char* name)
{
    GLint value = -1;
    QOpenGLContext::currentContext()->extraFunctions()->glGetUniformiv(program.programId(),
                                                                       program.uniformLocation(name), &value);
    return value;
}

// Draws once into nothing, so that the program's uniforms take the stored values.
class ProbeShader : public GLSpriteShaderSpotLight
{
public:
    void apply()
    {
        // Uniform writes go to the bound program, so the binding has to come before initShader().
        mProgram.bind();
        initShader();
        deinitShader();
    }
};

} // namespace

// The preview's programs compiled by Mesa: the sources build, the values
// reach their uniforms, and a broken source is reported.
class TestGlGLSpriteShader : public QObject
{
    Q_OBJECT

    QOffscreenSurface mSurface;
    QOpenGLContext mContext;

private slots:
    void initTestCase()
    {
        mSurface.create();
        // A skip in initTestCase() skips the test functions as well, so none of them runs without
        // a context.
        if (!mContext.create() || !mContext.makeCurrent(&mSurface))
            QSKIP("No OpenGL context on this display");
    }

    void everyProgramBuilds()
    {
        GLSpriteShaderSpotLight spot;
        GLSpriteShaderDirectionalLight directional;
        GLSpriteShaderBgLight background;
        GLSpriteShaderSolid solid;
        for (GLSpriteShader* shader : std::initializer_list<GLSpriteShader*>{&spot, &directional, &background, &solid})
            QVERIFY(shader->program().isLinked());
        // A uniform that is missing, or that the compiler dropped as unused, has location -1. A
        // location from 0 up shows that the linked program really uses it.
        QVERIFY(spot.program().uniformLocation("LightPos") >= 0);
        QVERIFY(directional.program().uniformLocation("LightDirection") >= 0);
        QVERIFY(background.program().uniformLocation("BackgroundColor2") >= 0);
    }

    void valuesReachTheUniforms()
    {
        ProbeShader shader;
        shader.setTexture(0, QSize(100, 50));
        shader.setBrightness(100);
        shader.setDisplayMode(GLSpriteShader::NormalMap);
        shader.setDisplayScaleFactor(2.5f);
        shader.setNormals(1, true);
        shader.setNormalMapTextureOverlayFactor(0.25f);
        shader.apply();
        // Each component is 2 divided by the texture's side: 2 / 100 = 0.02 and 2 / 50 = 0.04.
        QCOMPARE(shader.texelSize(), QVector2D(0.02f, 0.04f));
        // Brightness is set in percent and reaches the shader as a factor, so 100 becomes 1.0.
        QCOMPARE(uniformFloat(shader.program(), "Brightness"), 1.0f);
        QCOMPARE(uniformInt(shader.program(), "displayMode"), 4);
        QCOMPARE(uniformFloat(shader.program(), "displayScaleFacor"), 2.5f);
        QCOMPARE(uniformInt(shader.program(), "invertedYAxis"), 1);
        QCOMPARE(uniformInt(shader.program(), "normals"), 1);
        QCOMPARE(uniformFloat(shader.program(), "textureOverlayFactor"), 0.25f);

        const GLint before = uniformInt(shader.program(), "msecsElapsed");
        QTest::qWait(120);
        // A uniform keeps its value until it is written again, so the elapsed time only moves on
        // with a second apply(). The 120 ms wait leaves 20 ms of slack over the 100 ms demanded.
        shader.apply();
        QVERIFY(uniformInt(shader.program(), "msecsElapsed") >= before + 100);
    }

    void spriteRectangleBecomesTwoTriangles()
    {
        ProbeShader shader;
        shader.setSpriteCoordinates(QRectF(10, 20, 30, 40));
        shader.apply();
        // The right edge is 10 + 30 = 40 and the bottom 20 + 40 = 60. Both triangles share the
        // diagonal from (10, 20) to (40, 60).
        const QList<QVector3D> expected{{10, 20, 0}, {40, 20, 0}, {40, 60, 0}, {10, 20, 0}, {40, 60, 0}, {10, 60, 0}};
        QCOMPARE(shader.vertices(), expected);
        const QList<QVector2D> coordinates{{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        QCOMPARE(shader.textureCoordinates(), coordinates);
    }

    void brokenSourcesAreReported_data()
    {
        QTest::addColumn<QByteArray>("vertex");
        QTest::addColumn<QByteArray>("fragment");
        QTest::addColumn<QString>("message");
        const QByteArray goodVertex = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
        const QByteArray goodFragment = "void main() { gl_FragColor = vec4(1.0); }";
        QTest::newRow("vertex") << QByteArray("void main() { nonsense }") << goodFragment
                                << QStringLiteral("Failed to compile vertex shader: ");
        QTest::newRow("fragment") << goodVertex << QByteArray("void main() { gl_FragColor = 1; }")
                                  << QStringLiteral("Failed to compile fragment shader: ");
        // helper() is declared but has no body, so both stages compile and the fault appears only
        // when linking.
        QTest::newRow("link") << goodVertex << QByteArray("void helper(); void main() { helper(); gl_FragColor = vec4(1.0); }")
                              << QStringLiteral("Failed to link shader: ");
    }

    void brokenSourcesAreReported()
    {
        QFETCH(QByteArray, vertex);
        QFETCH(QByteArray, fragment);
        QFETCH(QString, message);
        QTemporaryDir dir;
        testsupport::writeFile(dir.filePath("v.glsl"), vertex);
        testsupport::writeFile(dir.filePath("f.glsl"), fragment);
        // The shader is a temporary that dies at once, so its constructor has to do the reporting.
        const QString error = testsupport::errorText([&] { GLSpriteShader(dir.filePath("v.glsl"), dir.filePath("f.glsl")); });
        QVERIFY2(error.contains(message), qPrintable(error));
        // Demands more than five characters beyond the expected message, so that some detail
        // accompanies it.
        QVERIFY2(error.size() > message.size() + 5, qPrintable(error));
    }
};

LUMARETTO_TEST_MAIN(TestGlGLSpriteShader)
#include "tst_gl_glspriteshader.moc"
