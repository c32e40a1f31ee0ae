/*
 * Holds a sprite's colour, normal and selection images and mirrors them into textures. The setters
 * touch only the images and note which part changed, so they need no OpenGL context; render()
 * needs one, creates the textures on first use and uploads what is pending. Several edits between
 * two frames thus cost one upload per layer. Opacity is tracked alongside, which lets the caller
 * turn off blending.
 */
#include "editor/glgraphicssprite.h"

#include "editor/glspriteshader.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLPixelTransferOptions>
#include <QOpenGLWidget>

GLGraphicsSprite::GLGraphicsSprite(const QSize& size, QOpenGLWidget* glWidget)
    : mGLWidget(glWidget)
    , mBoundingRect(0, 0, size.width(), size.height())
{
    // The fills stand in for images not set yet: nothing visible, a flat normal facing the viewer,
    // and no selection.
    mColor.fill = Qt::transparent;
    mNormals.fill = QColor(128, 128, 255, 255);
    mSelection.fill = QColor(255, 255, 255, 0);
}

GLGraphicsSprite::~GLGraphicsSprite()
{
    // A sprite that was never rendered owns no textures and needs no context to go away.
    if (!mTexturesCreated)
        return;
    // The textures belong to the viewport's context, which must be current to free them.
    if (mGLWidget && mGLWidget->context())
        mGLWidget->makeCurrent();
    for (Layer* layer : {&mColor, &mNormals, &mSelection})
        delete layer->texture;
    if (mGLWidget && mGLWidget->context())
        mGLWidget->doneCurrent();
}

// Left empty because drawing happens in render(); the item still has to implement it.
void GLGraphicsSprite::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

// Adds a change to the pending upload. A null dirty rectangle on a changed layer means the whole
// image, and later parts do not narrow it. Otherwise parts grow into one box: 10x10 at (0, 0) and
// 10x10 at (20, 0) become 30x10. An empty part, or one outside the image, also means everything.
void GLGraphicsSprite::markChanged(Layer& layer, const QRect& changed)
{
    const QRect part = changed.intersected(QRect(QPoint(0, 0), layer.image.size()));
    if (part.isEmpty())
        layer.dirty = QRect(); // the whole image
    else if (!layer.changed)
        layer.dirty = part;
    else if (!layer.dirty.isNull())
        layer.dirty = layer.dirty.united(part);
    layer.changed = true;
}

void GLGraphicsSprite::setTexture(const QImage& image, const QRect& changed)
{
    prepareGeometryChange();
    // Compared before the image is replaced: after a change of size a partial rectangle says
    // nothing about the rest, so the whole image is uploaded and scanned.
    const bool sameSize = image.size() == mColor.image.size();
    mColor.image = image;
    markChanged(mColor, sameSize ? changed : QRect());
    updateOpacity(mColor, sameSize ? changed : QRect());
}

void GLGraphicsSprite::setNormals(const QImage& image, bool invertY, const QRect& changed)
{
    const bool sameSize = image.size() == mNormals.image.size();
    mNormals.image = image;
    mNormalsInvertY = invertY;
    markChanged(mNormals, sameSize ? changed : QRect());
    updateOpacity(mNormals, sameSize ? changed : QRect());
}

bool GLGraphicsSprite::isOpaque(const QImage& image, const QRect& rect)
{
    if (image.isNull())
        return false;
    if (!image.hasAlphaChannel())
        return true;
    const QRect area = rect.intersected(image.rect());
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        for (int y = area.top(); y <= area.bottom(); ++y) {
            // QRgb is a native 32-bit value, so qAlpha() finds the alpha on any byte order; the
            // RGBA8888 formats below fix the order in memory instead, with alpha as the fourth
            // byte.
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                if (qAlpha(line[x]) != 255)
                    return false;
            }
        }
        return true;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const uchar* line = image.constScanLine(y);
            for (int x = area.left(); x <= area.right(); ++x) {
                if (line[4 * x + 3] != 255)
                    return false;
            }
        }
        return true;
    default:
        // Unknown to this scan: blended, which is always right.
        return false;
    }
}

// Keeps the flag current without scanning the full image on each stroke. Erasing a dot in an
// opaque image scans just that dot and clears the flag; painting the dot solid again leaves it
// cleared until a whole-image change scans everything.
void GLGraphicsSprite::updateOpacity(Layer& layer, const QRect& changed)
{
    const QRect part = changed.intersected(layer.image.rect());
    if (part.isEmpty())
        layer.opaque = isOpaque(layer.image, layer.image.rect());
    else if (layer.opaque)
        layer.opaque = isOpaque(layer.image, part);
    // A part painted opaque does not tell about the rest: stays blended.
}

void GLGraphicsSprite::setSelection(const FloatImage& mask)
{
    QImage image;
    mHasSelection = !mask.isEmpty();
    if (mask.isEmpty()) {
        // An empty mask becomes white with alpha 0 at the sprite's size, so the texture is
        // overwritten and no old selection stays in it.
        image = QImage(size(), QImage::Format_RGBA8888);
        image.fill(QColor(255, 255, 255, 0));
    } else {
        image = mask.toQImageAlphaChannel();
    }
    mSelection.image = image;
    markChanged(mSelection, QRect());
}

// OpenGL ES 2 has no sized RGBA8 format in its core, so it gets the unsized one.
QOpenGLTexture::TextureFormat GLGraphicsSprite::textureFormat() const
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context && context->isOpenGLES() && context->format().majorVersion() < 3)
        return QOpenGLTexture::RGBAFormat;
    return QOpenGLTexture::RGBA8_UNorm;
}

QOpenGLTexture* GLGraphicsSprite::createOpenGLTexture(const QSize& size)
{
    auto* texture = new QOpenGLTexture(QOpenGLTexture::Target2D);
    texture->setFormat(textureFormat());
    // A texture needs at least one pixel each way, even for an empty image.
    texture->setSize(std::max(1, size.width()), std::max(1, size.height()), 1);
    texture->setMipLevels(1);
    // Smooth when shrunk, hard-edged when enlarged, so single pixels stay visible at high zoom.
    texture->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Nearest);
    texture->setWrapMode(QOpenGLTexture::MirroredRepeat);
    texture->allocateStorage(QOpenGLTexture::RGBA, QOpenGLTexture::UInt8);
    return texture;
}

void GLGraphicsSprite::createOpenGLTextures()
{
    for (Layer* layer : {&mColor, &mNormals, &mSelection}) {
        layer->texture = createOpenGLTexture(size());
        // New storage has undefined content, so every layer is marked for a full upload.
        layer->changed = true;
        layer->dirty = QRect();
    }
    mTexturesCreated = true;
}

QSize GLGraphicsSprite::textureSize(TextureUnit unit) const
{
    const Layer& layer = unit == ColorUnit ? mColor : unit == NormalsUnit ? mNormals : mSelection;
    if (!layer.texture)
        return QSize();
    return QSize(layer.texture->width(), layer.texture->height());
}

// Uploads a layer's pending part. Needs the current context and an existing texture, which
// render() provides by creating them first.
void GLGraphicsSprite::updateLayer(Layer& layer)
{
    QImage image = layer.image;
    QRect dirty = layer.dirty;
    if (image.isNull()) {
        // Nothing handed in yet: a defined content instead of whatever the driver left.
        image = QImage(QSize(layer.texture->width(), layer.texture->height()), QImage::Format_RGBA8888);
        image.fill(layer.fill);
        dirty = QRect();
    }
    const QSize textureSize(layer.texture->width(), layer.texture->height());
    if (image.size() != textureSize) {
        // An image of another size (a sprite file that changed while shown)
        // gets a texture of its own size; writing it into the old one would
        // read past its end or leave rows behind.
        delete layer.texture;
        layer.texture = createOpenGLTexture(image.size());
        dirty = QRect();
    }
    if (dirty.isNull())
        dirty = QRect(QPoint(0, 0), image.size());

    QOpenGLPixelTransferOptions options;
    // Rows are packed without padding assumptions; the row length set below tells the driver how
    // far apart they are.
    options.setAlignment(1);
    if (image.format() != QImage::Format_RGBA8888) {
        // Convert only the part that is written.
        image = image.copy(dirty).convertToFormat(QImage::Format_RGBA8888);
        // Counted in pixels of 4 bytes. The copy begins at the dirty corner, so nothing has to be
        // skipped.
        options.setRowLength(image.bytesPerLine() / 4);
        layer.texture->setData(dirty.x(), dirty.y(), 0, dirty.width(), dirty.height(), 1, QOpenGLTexture::RGBA,
                               QOpenGLTexture::UInt8, image.constBits(), &options);
    } else {
        // Reads the part straight out of the full image: for a part at (8, 4) in an image 64 wide,
        // reading starts at byte (4 * 64 + 8) * 4 = 1056.
        options.setRowLength(image.bytesPerLine() / 4);
        options.setSkipPixels(dirty.x());
        options.setSkipRows(dirty.y());
        layer.texture->setData(dirty.x(), dirty.y(), 0, dirty.width(), dirty.height(), 1, QOpenGLTexture::RGBA,
                               QOpenGLTexture::UInt8, image.constBits(), &options);
    }
    // The first factor is widened so that the product is computed in 64 bits.
    mUploadedBytes += qint64(dirty.width()) * dirty.height() * 4;
    layer.changed = false;
    layer.dirty = QRect();
}

void GLGraphicsSprite::render(const QMatrix4x4& projection)
{
    // Creation and upload come before the shader check, so pending changes reach the textures even
    // when nothing can be drawn.
    if (!mTexturesCreated)
        createOpenGLTextures();
    for (Layer* layer : {&mColor, &mNormals, &mSelection}) {
        if (layer->changed)
            updateLayer(*layer);
    }
    if (!mShader)
        return;

    mShader->setProjection(projection);
    const QPointF pos = scenePos();
    // The quad uses the item's size, not the texture's, so an image of another size is stretched
    // over the same area.
    mShader->setSpriteCoordinates(QRectF(float(pos.x()), float(pos.y()), float(mBoundingRect.width()),
                                         float(mBoundingRect.height())));
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    // Each bind restores the unit that was active before; the shader is told the unit numbers and
    // samples from those.
    mColor.texture->bind(ColorUnit, QOpenGLTexture::ResetTextureUnit);
    mShader->setTexture(ColorUnit, QSize(mColor.texture->width(), mColor.texture->height()));
    mNormals.texture->bind(NormalsUnit, QOpenGLTexture::ResetTextureUnit);
    mShader->setNormals(NormalsUnit, mNormalsInvertY);
    mSelection.texture->bind(SelectionUnit, QOpenGLTexture::ResetTextureUnit);
    mShader->setSelection(SelectionUnit, mHasSelection);
    mShader->render();
    // Leave unit 0 active for the painter's engine.
    f->glActiveTexture(GL_TEXTURE0);
}
