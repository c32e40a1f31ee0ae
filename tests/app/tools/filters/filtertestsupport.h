/*
 * Lets a test drive one filter through a complete run without an editor, and builds the sprites
 * and bodies such a run needs. Each preview signal composes the delivered map onto a copy of the
 * body's stored map and keeps the result; a commit signal writes the kept results to the bodies,
 * and a reset signal drops them. Selections are looked up by body both on activation and on every
 * preview, so a test has to enter them before it activates the filter.
 */
#pragma once

#include "imaging/angleimagepainter.h"
#include "project/body.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "tools/filters/filter.h"

#include <QHash>
#include <QObject>
#include <QPainter>
#include <QtTest>

#include <memory>

namespace testsupport {

// Stands in for the editor around one filter: keeps each body's preview laid
// over its stored map through the body's selection, and on commit stores every
// previewed body in one macro with the filter's text.
class FilterHarness : public QObject
{
public:
    explicit FilterHarness(Filter* filter) : mFilter(filter)
    {
        connect(filter, &Filter::temporaryNormalMapChanged, this,
                [this](Body* body, const AngleImage& map, const QRect& area) {
                    ++previews[body];
                    lastArea[body] = area;
                    // Each preview starts from the stored map again and not from the last preview,
                    // so repeated previews replace each other instead of adding up.
                    AngleImage shown = body->paintedNormalMap()->image();
                    if (shown.isEmpty())
                        shown = AngleImage(body->sprite()->size(), AngleImage::Pixel());
                    AngleImagePainter painter(&shown);
                    // A body without an entry yields an empty selection; no mask is set then and
                    // the blit writes the whole area.
                    const FloatImage selection = selections.value(body);
                    if (!selection.isEmpty())
                        painter.setMask(selection);
                    const QRect r = area.isEmpty() ? shown.rect() : area;
                    painter.blit<AngleBlendMode::Set>(r.topLeft(), map, map.rect());
                    temporary[body] = shown;
                });
        connect(filter, &Filter::commitNormalMaps, this, [this](const QString& text) {
            commits.append(text);
            if (temporary.isEmpty())
                return;
            // One body's stack serves for all of them, so the bodies of a run must share an undo
            // stack.
            Body* any = temporary.begin().key();
            GUndoStack* stack = any->paintedNormalMap()->undoStack();
            // Must stay in scope until the loop is done, so that all the setImage calls fall
            // inside the macro.
            auto block = stack->createMacroBlock(text, true);
            for (auto it = temporary.begin(); it != temporary.end(); ++it)
                it.key()->paintedNormalMap()->setImage(it.value(), text);
        });
        connect(filter, &Filter::resetTemporaryNormalMaps, this, [this] {
            ++resets;
            temporary.clear();
        });
        connect(filter, &Filter::filterClosed, this, [this] { ++closed; });
    }

    void activate(const QList<Body*>& bodies)
    {
        // Built in the order of the bodies, as a mask is matched to its body by index; a body
        // without a selection adds an empty entry.
        QList<FloatImage> masks;
        for (Body* body : bodies)
            masks.append(selections.value(body));
        mFilter->activate(bodies, masks);
    }

    // Not owned. The tests declare the filter before the harness, so the harness goes first.
    Filter* mFilter;
    QHash<Body*, FloatImage> selections;
    QHash<Body*, int> previews;
    QHash<Body*, QRect> lastArea;
    QHash<Body*, AngleImage> temporary;
    QStringList commits;
    int resets = 0;
    int closed = 0;
};

// An opaque disc on a transparent square, anti-aliased at its rim.
inline QImage discSprite(int size, double radius, QRgb colour = qRgb(200, 160, 120))
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(colour));
    painter.drawEllipse(QPointF(size / 2.0, size / 2.0), radius, radius);
    return image;
}

// Adds a body bypassing the undo stack, so a test can count undo steps from the filter alone. An
// empty stored map is replaced by a flat one of the sprite's size.
inline Body* addBody(Project* project, const QImage& sprite, const AngleImage& stored = AngleImage())
{
    auto* body = new Body(project);
    body->sprite()->setLoadedImage(sprite);
    body->paintedNormalMap()->setImageWithoutUndoAndAnnounceChange(
        stored.isEmpty() ? AngleImage(sprite.size(), AngleImage::Pixel()) : stored);
    project->bodies()->addWithoutUndo(body);
    return body;
}

// True when each pixel equals the default one; an empty image also counts as flat, so check the
// size where that matters.
inline bool isFlat(const AngleImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != AngleImage::Pixel())
                return false;
    return true;
}

} // namespace testsupport
