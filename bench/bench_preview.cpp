// The lit preview on the machine's OpenGL (Mesa's llvmpipe under Xvfb here):
// one frame with a 2048 x 2048 sprite against one plain textured quad of the
// same size drawn in the same context, and the upload after a change inside
// a 64 x 64 box against the upload of the whole texture. Needs an X display.

#include "editor/glgraphicslight.h"
#include "editor/glgraphicsscene.h"
#include "editor/glgraphicssprite.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Shared by the framebuffer, the paint device and the test images, so one sprite pixel lands on
// one framebuffer pixel.
constexpr int kSize = 2048;

// Leaves its context current and its framebuffer bound, which all drawing below relies on. If a
// step fails, ok stays false and the benchmarks skip themselves. Members go in reverse order: the
// framebuffer first, while the context still exists, then the context, then the surface.
struct GLSetup {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    bool ok = false;

    GLSetup()
    {
        surface.create();
        if (!context.create() || !context.makeCurrent(&surface))
            return;
        // Creating a framebuffer object needs a current context, so this comes after makeCurrent.
        fbo = std::make_unique<QOpenGLFramebufferObject>(kSize, kSize);
        ok = fbo->isValid() && fbo->bind();
    }
};

// Made after the application object and gone before it.
std::unique_ptr<GLSetup> theSetup;

// Valid only between the creation of theSetup and its reset in main.
GLSetup& gl()
{
    return *theSetup;
}

// An opaque pattern that repeats every 256 pixels and changes from each pixel to the next: x = 3,
// y = 5 gives the colour (3, 5, 6).
QImage spriteImage()
{
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    for (int y = 0; y < kSize; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kSize; ++x)
            line[x] = qRgba(x & 255, y & 255, (x ^ y) & 255, 255);
    }
    return image;
}

QImage normalImage(QRgb colour)
{
    QImage image(kSize, kSize, QImage::Format_RGBA8888);
    image.fill(QColor::fromRgba(colour));
    return image;
}

// Calls f once untimed, so first-use costs stay out, then averages the given number of runs, which
// must be above 0. f has to wait for the GPU itself, or only the queueing of commands is timed.
template <typename F>
double meanMs(F&& f, int runs)
{
    f();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        f();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count() / runs;
}

// The reference: one quad with one texture and the simplest program.
class PlainQuad
{
public:
    // Creates GL objects, so a context must be current here and when the quad is destroyed.
    PlainQuad(const QImage& image)
        : mTexture(image.convertToFormat(QImage::Format_RGBA8888), QOpenGLTexture::DontGenerateMipMaps)
    {
        // Sampled as the sprite's textures are: one level, nearest at 1:1.
        mTexture.setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Nearest);
        mProgram.addShaderFromSourceCode(QOpenGLShader::Vertex,
                                         "attribute vec4 p; attribute vec2 t; varying vec2 c;"
                                         "void main() { c = t; gl_Position = p; }");
        mProgram.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                         "uniform sampler2D s; varying vec2 c; void main() { gl_FragColor = texture2D(s, c); }");
        mProgram.link();
    }

    void draw()
    {
        // Two triangles that cover clip space from -1 to 1, and so the whole viewport. Each vertex
        // has two components; GL fills in z = 0 and w = 1 for the vec4.
        static const GLfloat positions[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
        static const GLfloat coordinates[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
        mProgram.bind();
        mTexture.bind(0);
        mProgram.setUniformValue("s", 0);
        mProgram.enableAttributeArray("p");
        mProgram.enableAttributeArray("t");
        // These pointers refer to client memory, which holds only while no buffer is bound to
        // GL_ARRAY_BUFFER. The arrays are read during glDrawArrays.
        mProgram.setAttributeArray("p", positions, 2);
        mProgram.setAttributeArray("t", coordinates, 2);
        QOpenGLContext::currentContext()->functions()->glDrawArrays(GL_TRIANGLES, 0, 6);
        mProgram.disableAttributeArray("p");
        mProgram.disableAttributeArray("t");
        mProgram.release();
    }

private:
    QOpenGLShaderProgram mProgram;
    QOpenGLTexture mTexture;
};

// Times whole scene frames in the display mode given by the benchmark argument, alternating each
// with one plain quad.
void BM_PreviewFrame2048(benchmark::State& state)
{
    if (!gl().ok) {
        state.SkipWithError("no OpenGL context (run under xvfb-run)");
        return;
    }
    QOpenGLFunctions* f = gl().context.functions();
    const QImage colour = spriteImage();

    PlainQuad quad(colour);
    auto reference = [&] {
        quad.draw();
        // GL calls may return before the drawing is done; glFinish blocks until it is, so the
        // clock sees the full cost.
        f->glFinish();
    };
    // One untimed draw takes the first-use costs out of the reference.
    reference();

    GLGraphicsScene scene;
    auto* sprite = new GLGraphicsSprite(QSize(kSize, kSize), nullptr);
    sprite->setTexture(colour);
    sprite->setNormals(normalImage(qRgba(128, 128, 255, 255)), false);
    sprite->setSelection(FloatImage());
    scene.addItem(sprite);
    auto* light = new GLGraphicsLight;
    light->setPos(kSize / 2.0, kSize / 2.0);
    light->setHeight(300);
    light->setBrightness(100);
    scene.addItem(light);
    scene.setDisplayMode(GLSpriteShader::DisplayMode(state.range(0)));
    // Paints into whatever framebuffer is bound in the current context, here the one GLSetup
    // bound, and has the same size.
    QOpenGLPaintDevice device(kSize, kSize);
    const QRectF exposed(0, 0, kSize, kSize);
    auto frame = [&] {
        QPainter painter(&device);
        scene.drawSprites(&painter, exposed, nullptr);
        // Ending the painter before glFinish makes sure that its remaining work is submitted and
        // waited for.
        painter.end();
        f->glFinish();
    };
    frame(); // uploads the textures once

    // The reference runs between the frames, so that a shared machine's
    // changing load weighs on both alike.
    double totalMs = 0;
    double referenceTotalMs = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // Keeps the quad out of the time the library reports. The ratio does not depend on this,
        // as it comes from the two sums kept here.
        state.PauseTiming();
        const auto r0 = std::chrono::steady_clock::now();
        reference();
        referenceTotalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - r0).count();
        state.ResumeTiming();
        ++runs;
    }
    state.counters["reference_ms"] = referenceTotalMs / runs;
    // Both sums cover the same number of runs, so their quotient is also the ratio of the means:
    // 60 ms against 20 ms gives 3.
    state.counters["ratio_to_reference"] = totalMs / referenceTotalMs;
}
// Real time is used because a software renderer such as llvmpipe draws in worker threads, whose
// work the main thread's CPU time would miss.
BENCHMARK(BM_PreviewFrame2048)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_NormalsUpload64Box(benchmark::State& state)
{
    if (!gl().ok) {
        state.SkipWithError("no OpenGL context (run under xvfb-run)");
        return;
    }
    QOpenGLFunctions* f = gl().context.functions();
    GLGraphicsSprite sprite(QSize(kSize, kSize), nullptr);
    sprite.setTexture(spriteImage());
    sprite.setSelection(FloatImage());
    // Two different images to alternate between, so every update brings pixels other than the last
    // one's.
    QImage normals[2] = {normalImage(qRgba(128, 128, 255, 255)), normalImage(qRgba(120, 140, 250, 255))};
    const QMatrix4x4 projection;
    sprite.setNormals(normals[0], false);
    sprite.render(projection); // no program: uploads only
    f->glFinish();

    int turn = 0;
    // The mean of ten whole-texture updates. turn is raised before use, so the first call picks
    // image 1, not the image 0 set above. With the warm-up call it ends at 11, and the timed loop
    // goes on with image 0.
    const double referenceMs = meanMs([&] {
        sprite.setNormals(normals[++turn & 1], false);
        sprite.render(projection);
        f->glFinish();
    }, 10);

    // 64 * 64 = 4096 pixels, 1/1024 of the whole texture.
    const QRect box(1000, 700, 64, 64);
    double totalMs = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        sprite.setNormals(normals[++turn & 1], false, box);
        sprite.render(projection);
        f->glFinish();
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    state.counters["reference_ms"] = referenceMs;
    // The mean per run over the reference mean: 100 runs taking 20 ms in all are 0.2 ms each, and
    // against 10 ms that gives 0.02.
    state.counters["ratio_to_reference"] = totalMs / runs / referenceMs;
}
BENCHMARK(BM_NormalsUpload64Box)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // With neither a platform nor a display set, the offscreen plugin lets QApplication start; an
    // explicit platform choice is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application, so the directory is removed only after the application is
    // gone.
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    QApplication app(argc, argv);
    // Needs the application object to exist, and must come before the benchmarks, which
    // dereference it.
    theSetup = std::make_unique<GLSetup>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A global would otherwise be destroyed after main's local application object, too late for
    // its GL resources.
    theSetup.reset();
    return 0;
}
