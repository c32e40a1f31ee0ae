/*
 * Declares a brush whose shared state is one target value. The picker's signal and the sampling
 * both write it; strokes and fill() read it. The base class drives the protected hooks from
 * pointer events, and the overridden mouse handlers step in first to tell sampling from painting.
 */
#pragma once

#include "tools/painttoolbrushbased.h"

class AnglePicker;
class QPushButton;

// Paints one surface direction: the map's slopes move towards a target pair,
// chosen on the angle picker or sampled from the map with Alt+click.
class PaintToolAngleBrush : public PaintToolBrushBased
{
    Q_OBJECT
public:
    PaintToolAngleBrush();

    int preferredDisplayMode() const override;
    void activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection) override;
    void mousePress(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers modifiers) override;
    void mouseMove(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers modifiers) override;
    void mouseRelease(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers) override;
    void keyPress(int key, Qt::KeyboardModifiers modifiers) override;
    void keyRelease(int key, Qt::KeyboardModifiers modifiers) override;

    AngleImage::Pixel targetAngle() const { return mTargetAngle; }
    // Leaves the target unchanged when pos falls outside the map.
    void sampleAngleAtPosition(const QPointF& pos);
    AnglePicker* anglePicker() const { return mAnglePicker; }
    QPushButton* fillButton() const { return mFillButton; }

public slots:
    void updateTexture(QImage image) override;
    void updateSelection(FloatImage selection) override;
    void setTargetAngle(AngleImage::Pixel targetAngle);
    void fill();

protected:
    // The base class passes positions shifted by half a pixel, so whole numbers are pixel centres.
    void startPainting(const QVector2D& pos, float pressure) override;
    void continuePainting(const QVector2D& pos, float pressure) override;
    void emitChange() override;

private:
    // Read when sampling, to recognise fully transparent pixels.
    QImage mTexture;
    AngleImage::Pixel mTargetAngle;
    // A child of the settings widget, which deletes it.
    QPushButton* mFillButton = nullptr;
    AnglePicker* mAnglePicker = nullptr;
    // A stroke was pressed and not yet committed.
    bool mStroking = false;
};
