#pragma once

#include "imaging/floatimage.h"

#include <QOpenGLWidget>

#include <QGraphicsItem>
#include <QImage>
#include <QMatrix4x4>
#include <QOpenGLTexture>
#include <QPointer>
#include <QRect>
#include <QSize>

class GLSpriteShader;

// A scene item that the lit-preview scene draws with OpenGL: the colour
// image, the normal map and the selection mask of one sprite, kept as three
// textures in the context of the view's viewport and uploaded only after
// they changed. paint() does nothing; the scene draws it in its background
// pass.
class GLGraphicsSprite : public QGraphicsItem
{
public:
    enum TextureUnit : uint { ColorUnit = 0, NormalsUnit = 1, SelectionUnit = 2 };

    GLGraphicsSprite(const QSize& size, QOpenGLWidget* glWidget);
    ~GLGraphicsSprite() override;

    QRectF boundingRect() const override { return mBoundingRect; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QSize size() const { return mBoundingRect.size().toSize(); }

    // A non-empty changed rectangle says that only this part of the image
    // differs from the last one handed in, so only it is uploaded.
    void setTexture(const QImage& image, const QRect& changed = QRect());
    void setNormals(const QImage& image, bool invertY, const QRect& changed = QRect());
    // Samples of 1 or more count as selected; an empty mask selects nothing.
    void setSelection(const FloatImage& mask);
    bool hasSelection() const { return mHasSelection; }
    // Every pixel of the colour image and the normal map is opaque, so the
    // sprite hides what lies under it and needs no blending.
    bool isOpaque() const { return mColor.opaque && mNormals.opaque; }
    // Whether the image has no pixel with alpha below 255 in the rectangle;
    // false for formats it does not know.
    static bool isOpaque(const QImage& image, const QRect& rect);
    void setShader(GLSpriteShader* shader) { mShader = shader; }
    GLSpriteShader* shader() const { return mShader; }

    void render(const QMatrix4x4& projection);

    bool texturesCreated() const { return mTexturesCreated; }
    // Bytes written to textures since construction, for tests and benchmarks.
    qint64 uploadedBytes() const { return mUploadedBytes; }
    QSize textureSize(TextureUnit unit) const;
    QImage textureImage() const { return mColor.image; }
    QImage normalsImage() const { return mNormals.image; }
    QImage selectionImage() const { return mSelection.image; }

private:
    struct Layer {
        QOpenGLTexture* texture = nullptr;
        QImage image;
        // Null: the whole image changed; empty after an upload.
        QRect dirty;
        bool changed = true;
        QColor fill;
        bool opaque = false;
    };

    void createOpenGLTextures();
    QOpenGLTexture* createOpenGLTexture(const QSize& size);
    void updateLayer(Layer& layer);
    void markChanged(Layer& layer, const QRect& changed);
    void updateOpacity(Layer& layer, const QRect& changed);
    QOpenGLTexture::TextureFormat textureFormat() const;

    // The view may go first; its context and the textures then went with it.
    QPointer<QOpenGLWidget> mGLWidget;
    GLSpriteShader* mShader = nullptr;
    QRectF mBoundingRect;
    bool mNormalsInvertY = false;
    bool mTexturesCreated = false;
    bool mHasSelection = false;
    Layer mColor;
    Layer mNormals;
    Layer mSelection;
    qint64 mUploadedBytes = 0;
};
