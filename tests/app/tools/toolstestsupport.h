#pragma once

#include "angleimageprinter.h"
#include "online/metrics.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

namespace testsupport {

// A usage-metrics instance that has the user's consent but no network: every
// event a tool submits is recorded here, and the settings stay in a folder of
// the test's own.
class MetricsRecorder
{
public:
    MetricsRecorder()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mSettings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, mSettings.path());
        Metrics::createInstance(QStringLiteral("12345678"));
        Metrics::instance()->setTrackingEnabled(true);
        Metrics::setEventObserver([this](const QString& event, const QJsonObject& properties) {
            events.append({event, properties.value(QStringLiteral("name")).toString()});
        });
    }
    ~MetricsRecorder()
    {
        Metrics::setEventObserver({});
        Metrics::deleteInstance();
    }

    // (event, "name" property) of every event, in order.
    QList<QPair<QString, QString>> events;

private:
    QTemporaryDir mSettings;
};

} // namespace testsupport

#include "imaging/angleimagepainter.h"
#include "tools/painttool.h"

#include <QObject>
#include <QRect>

namespace testsupport {

// Stands in for the editor and the document around one tool: previews are laid
// over the shown map (through the pixel selection), a commit makes the shown map
// the document's as one undo step and hands it back to the tool, as the
// editor's change notification does.
class ToolHarness : public QObject
{
public:
    ToolHarness(PaintTool* tool, const AngleImage& map, const QImage& texture = QImage(),
                const FloatImage& selection = FloatImage())
        : mTool(tool), committed(map), shown(map), texture(texture), selection(selection)
    {
        connect(tool, &PaintTool::temporaryNormalMapChanged, this, [this](const AngleImage& preview, const QRect& area) {
            ++previews;
            lastArea = area;
            if (area.isNull()) {
                QVERIFY2(preview.size() == committed.size(), "a whole-map preview has the map's size");
            } else {
                QVERIFY2(committed.rect().contains(area), "a preview never reaches outside the map");
                QVERIFY2(preview.size() == area.size(), "a preview covers exactly its area");
            }
            AngleImagePainter painter(&shown);
            if (!this->selection.isEmpty())
                painter.setMask(this->selection);
            painter.blit<AngleBlendMode::Set>(area.isNull() ? QPoint(0, 0) : area.topLeft(), preview, preview.rect());
        });
        connect(tool, &PaintTool::commitNormalMap, this, [this](const QString& text) {
            undoTexts.append(text);
            undoMaps.append(committed);
            committed = shown;
            mTool->updateNormalMap(committed);
        });
        connect(tool, &PaintTool::cursorChanged, this, [this](const ScalableToolCursor& c) { cursor = c; });
        connect(tool, &PaintTool::interactionModeChanged, this,
                [this](PaintTool::InteractionMode m) { mode = m; });
    }

    void activate() { mTool->activate(texture, committed, selection); }

    void undo()
    {
        committed = undoMaps.takeLast();
        undoTexts.removeLast();
        shown = committed;
        mTool->updateNormalMap(committed);
    }

    // One stroke through the points, pressed with the left button.
    void stroke(const QList<QPointF>& points, float pressure = 1.0f, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mTool->mousePress(points.first(), pressure, Qt::LeftButton, modifiers);
        for (qsizetype i = 1; i < points.size(); ++i)
            mTool->mouseMove(points.at(i), pressure, Qt::LeftButton, modifiers);
        mTool->mouseRelease(points.last(), 1.0f, Qt::NoButton, modifiers);
    }

    PaintTool* mTool;
    AngleImage committed;
    AngleImage shown;
    QImage texture;
    FloatImage selection;
    QStringList undoTexts;
    QList<AngleImage> undoMaps;
    int previews = 0;
    QRect lastArea;
    ScalableToolCursor cursor;
    PaintTool::InteractionMode mode = PaintTool::Pan;
};

// Counts the pixels of a map that are not flat.
inline int changedPixels(const AngleImage& a, const AngleImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) == b.pixel(x, y) ? 0 : 1;
    return n;
}

// A map with a gentle slope pattern, so every pixel differs from flat.
inline AngleImage patternedMap(int w, int h)
{
    AngleImage map(w, h, AnglePixel());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map.setPixel(x, y, AnglePixel(qint16((x * 37 + y * 11) % 512 - 256), qint16((y * 29 + x * 7) % 512 - 256)));
    return map;
}

} // namespace testsupport
