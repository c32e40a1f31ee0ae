#pragma once

#include "imaging/angleimage.h"

#include <QPixmap>
#include <QPointF>
#include <QWidget>

class QComboBox;
class QPushButton;

// Picks the surface direction the angle brush paints: a dome seen from above,
// coloured as a normal map; a click on it picks the slopes of that point.
class AnglePicker : public QWidget
{
    Q_OBJECT
public:
    // The drawing area; it leaves the mouse to the picker.
    class PickerGlobe : public QWidget
    {
    public:
        explicit PickerGlobe(AnglePicker* picker);

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        AnglePicker* mPicker;
    };

    explicit AnglePicker(QWidget* parent);

    AngleImage::Pixel pixelValue() const { return mPixelValue; }
    QPointF position() const { return mPosition; }
    const AngleImage& angleImage() const { return mAngleImage; }
    int angleSteps() const { return mAngleSteps; }
    int radialSteps() const { return mRadialSteps; }
    PickerGlobe* globe() const { return mGlobe; }
    QComboBox* stepSizeCombo() const { return mStepSizeCombo; }
    QPushButton* resetButton() const { return mResetButton; }

signals:
    void pixelValueChanged(AngleImage::Pixel pixel);

public slots:
    // Shows where the direction lies on the dome; emits nothing.
    void setPixelValue(AngleImage::Pixel pixel);
    void stepSizeChanged(int index);
    void resetAngle();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void initAngleImage();
    void updateMousePos(QMouseEvent* event);
    void paintPickerGlobe();
    int imageSize() const;

    int mMargin = 10;
    int mGlobeSize = 160;
    int mAngleSteps = -1;
    int mRadialSteps = -1;
    QPointF mPosition;
    AngleImage::Pixel mPixelValue;
    AngleImage mAngleImage;
    QPixmap mGlobePixmap;
    PickerGlobe* mGlobe = nullptr;
    QComboBox* mStepSizeCombo = nullptr;
    QPushButton* mResetButton = nullptr;
};
