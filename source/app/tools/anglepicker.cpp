#include "tools/anglepicker.h"

#include "imaging/normalmapper.h"
#include "imaging/slopemath.h"

#include <QBitmap>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMatrix4x4>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QVector4D>
#include <QVBoxLayout>
#include <QVector3D>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Slope units stored as 256 * slope, clamped to the slope range, halves away from zero.
qint16 storedSlope(double slope)
{
    const double clamped = std::clamp(slope, -128.0, 127.0);
    return qint16(std::lround(clamped * 256.0));
}

int roundHalfAway(double v)
{
    return int(std::lround(v));
}

} // namespace

AnglePicker::PickerGlobe::PickerGlobe(AnglePicker* picker) : QWidget(picker), mPicker(picker)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void AnglePicker::PickerGlobe::paintEvent(QPaintEvent*)
{
    mPicker->paintPickerGlobe();
}

AnglePicker::AnglePicker(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(3);
    layout->setContentsMargins(0, 0, 0, 0);
    mGlobe = new PickerGlobe(this);
    mGlobe->setFixedSize(180, 180);
    mGlobe->setCursor(Qt::CrossCursor);
    layout->addWidget(mGlobe);

    auto* row = new QHBoxLayout();
    row->setSpacing(20);
    mStepSizeCombo = new QComboBox(this);
    mStepSizeCombo->addItems({tr("continuous"), tr("fine"), tr("coarse")});
    mStepSizeCombo->setCurrentIndex(0);
    mResetButton = new QPushButton(tr("Reset"), this);
    mResetButton->setFixedWidth(60);
    row->addWidget(mStepSizeCombo);
    row->addWidget(mResetButton);
    row->addStretch();
    layout->addLayout(row);

    initAngleImage();
    connect(mStepSizeCombo, &QComboBox::currentIndexChanged, this, &AnglePicker::stepSizeChanged);
    connect(mResetButton, &QPushButton::clicked, this, &AnglePicker::resetAngle);
}

int AnglePicker::imageSize() const
{
    return int(mGlobeSize * devicePixelRatioF());
}

void AnglePicker::initAngleImage()
{
    const int d = imageSize();
    const float radius = float(d / 2);
    const int a = int(radius);
    AngleImage image(d, d, AngleImage::Pixel());
    // Index 1 (black) is the visible part of a bitmap mask.
    QImage mask(d, d, QImage::Format_Mono);
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mask.fill(0);

    // slope(r, j): steepness of a circle of radius r at horizontal distance j from its centre.
    std::vector<std::vector<double>> slopes(1);
    for (int r = 1; float(r - 1) < radius; ++r) {
        std::vector<double> row(size_t(r), 0.0);
        for (int j = 0; j < r; ++j)
            row[size_t(j)] = double(j) / (double(r) * std::sin(std::acos(double(j) / double(r))));
        slopes.push_back(std::move(row));
    }
    const int maxRadius = int(slopes.size()) - 1;
    auto sectionRadius = [&](int distance) {
        if (distance == 0)
            return std::min(a, maxRadius);
        const double t = std::tan(std::acos(double(distance) / double(radius))) * distance + 0.5;
        return std::clamp(int(t), 1, std::min(a, maxRadius));
    };
    auto put = [&](int x, int y, qint16 sx, qint16 sy) {
        if (x >= 0 && y >= 0 && x < d && y < d)
            image.setPixel(x, y, AngleImage::Pixel(sx, sy));
    };
    for (int j = 0; float(j) < radius; ++j) {
        const int rj = sectionRadius(j);
        for (int k = 0; float(k) < radius; ++k) {
            const int ck = sectionRadius(k);
            if (k >= rj || j >= ck)
                continue;
            const double sx = slopes[size_t(rj)][size_t(k)];
            const double sy = slopes[size_t(ck)][size_t(j)];
            const qint16 px = storedSlope(sx), nx = storedSlope(-sx);
            const qint16 py = storedSlope(sy), ny = storedSlope(-sy);
            const int left = int(radius - float(k)), right = int(radius + float(k));
            const int top = int(radius - float(j)), bottom = int(radius + float(j));
            put(left, top, nx, ny);
            put(right, top, px, ny);
            put(left, bottom, nx, py);
            put(right, bottom, px, py);
            if (float(k * k + j * j) < 0.95f * radius * radius) {
                for (const QPoint& p : {QPoint(left, top), QPoint(right, top), QPoint(left, bottom), QPoint(right, bottom)}) {
                    if (p.x() >= 0 && p.y() >= 0 && p.x() < d && p.y() < d)
                        mask.setPixel(p, 1);
                }
            }
        }
    }

    if (mAngleSteps > 0 && mRadialSteps > 0) {
        const AngleImage smooth = image;
        const int h = d / 2;
        const int ringWidth = std::max(1, h / mRadialSteps);
        const double sector = 360.0 / mAngleSteps;
        for (int y = 0; y < d; ++y) {
            for (int x = 0; x < d; ++x) {
                const int dx = x - h;
                const int dy = y - h;
                double angle;
                if (dy == 0) {
                    angle = dx >= 0 ? 90.0 : 270.0;
                } else {
                    const double t = std::atan(std::abs(double(dx) / double(dy))) * 180.0 / kPi;
                    if (dx < 0 && dy < 0)
                        angle = t + 180.0;
                    else if (dx < 0)
                        angle = 360.0 - t;
                    else if (dy < 0)
                        angle = 180.0 - t;
                    else
                        angle = t;
                }
                angle = std::round(angle / sector) * sector;
                const int distance = (int(std::sqrt(double(dx * dx + dy * dy))) / ringWidth) * ringWidth;
                const double rad = angle * kPi / 180.0;
                const int sxp = std::clamp(int(std::sin(rad) * distance + h), 0, d - 1);
                const int syp = std::clamp(int(std::cos(rad) * distance + h), 0, d - 1);
                image.setPixel(x, y, smooth.pixel(sxp, syp));
            }
        }
    }
    mAngleImage = image;

    QImage picture(d, d, QImage::Format_RGB32);
    NormalMapper::angleImageToNormalMap(mAngleImage, picture);
    mGlobePixmap = QPixmap::fromImage(picture);
    mGlobePixmap.setMask(QBitmap::fromImage(mask));
    mGlobePixmap.setDevicePixelRatio(devicePixelRatioF());
}

void AnglePicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        updateMousePos(event);
}

void AnglePicker::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        mGlobe->setCursor(Qt::BlankCursor);
        updateMousePos(event);
    }
}

void AnglePicker::mouseReleaseEvent(QMouseEvent*)
{
    mGlobe->setCursor(Qt::CrossCursor);
}

void AnglePicker::updateMousePos(QMouseEvent* event)
{
    const QPointF local = event->position();
    const QPoint inGlobe = mGlobe->mapFrom(this, QPoint(roundHalfAway(local.x()), roundHalfAway(local.y())));
    QPointF v(inGlobe.x() - mGlobe->width() / 2.0, inGlobe.y() - mGlobe->height() / 2.0);
    const double limit = 0.9 * mGlobeSize / 2.0;
    const double length = std::hypot(v.x(), v.y());
    if (length > limit)
        v *= limit / length;
    mPosition = v;

    const int d = mAngleImage.width();
    const QPointF n = v / (mGlobeSize / 2.0);
    const int px = std::clamp(roundHalfAway(n.x() * d / 2.0 + d / 2.0), 0, d - 1);
    const int py = std::clamp(roundHalfAway(n.y() * d / 2.0 + d / 2.0), 0, d - 1);
    mPixelValue = mAngleImage.pixel(px, py);
    emit pixelValueChanged(mPixelValue);
    mGlobe->update();
}

void AnglePicker::setPixelValue(AngleImage::Pixel pixel)
{
    const double sx = pixel.x / 256.0;
    const double sy = pixel.y / 256.0;
    const double d = std::sqrt(sx * sx + sy * sy + 1.0);
    const int half = mGlobeSize / 2;
    mPosition = QPointF(half * sx / d, half * sy / d);
    mPixelValue = pixel;
    mGlobe->update();
}

void AnglePicker::resetAngle()
{
    mPosition = QPointF(0, 0);
    mPixelValue = AngleImage::Pixel();
    mGlobe->update();
    emit pixelValueChanged(mPixelValue);
}

void AnglePicker::stepSizeChanged(int index)
{
    static constexpr int kSteps[3][2] = {{-1, -1}, {16, 6}, {12, 4}};
    if (index >= 0 && index <= 2) {
        mAngleSteps = kSteps[index][0];
        mRadialSteps = kSteps[index][1];
    }
    initAngleImage();
    mGlobe->update();
}

void AnglePicker::paintPickerGlobe()
{
    QPainter painter(mGlobe);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int w = mGlobe->width();
    const int h = mGlobe->height();

    QLinearGradient sky(0, 0, 0, 0.7 * h);
    sky.setColorAt(0, QColor(0x9f9fff));
    sky.setColorAt(1, QColor(0x7f7fff));
    painter.fillRect(mGlobe->rect(), sky);

    painter.setPen(Qt::NoPen);
    QLinearGradient ground(0, 0.7 * h, 0, 0.3 * h);
    ground.setColorAt(0, QColor(0x8f8fff));
    ground.setColorAt(1, QColor(0x7f7fff));
    painter.setBrush(ground);
    painter.drawEllipse(QRect(QPoint(-(w - 1), int(0.7 * h)), QPoint(2 * (w - 1) - 1, h - 1 + int(0.7 * h))));

    QRadialGradient shadow(QPointF((w - 1) / 2, h - mMargin), (w - 1) / 2 - mMargin - (w - 1) / 10);
    shadow.setColorAt(0, QColor(0, 0, 0, 128));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    painter.setBrush(shadow);
    painter.drawEllipse(QRect(QPoint((w - 1) / 10 + mMargin, h - mMargin - h / 20 - 2),
                              QPoint(w - 1 - (w - 1) / 5 + (w - 1) / 10 - mMargin - 1,
                                     h / 10 + h - mMargin - h / 20 - 3)));

    painter.drawPixmap(mMargin, mMargin, mGlobePixmap);

    // The direction mark: a wireframe arrow tilted by the picked slopes, 100 units in front
    // of the eye, projected so that a flat mark shows its 14-unit square about 53 pixels wide.
    painter.translate((w - 1) / 2 + mPosition.x(), h / 2 + mPosition.y());
    QMatrix4x4 tilt;
    tilt.rotate(float(std::atan(mPixelValue.x / 256.0) * 180.0 / kPi), 0, 1, 0);
    tilt.rotate(float(-std::atan(mPixelValue.y / 256.0) * 180.0 / kPi), 1, 0, 0);
    constexpr float kDistance = 100.0f;
    constexpr float kFocal = 53.0f * kDistance / 14.0f;
    auto project = [&](const QVector3D& p) {
        const QVector3D q = tilt.map(p);
        const float depth = std::max(1.0f, kDistance + q.z());
        return QPointF(q.x() * kFocal / depth, q.y() * kFocal / depth);
    };
    painter.setPen(QPen(Qt::white, 1));
    auto square = [&](float half) {
        const QVector3D c[4] = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
        for (int i = 0; i < 4; ++i)
            painter.drawLine(project(c[i]), project(c[(i + 1) % 4]));
    };
    square(7);
    square(1);
    const QVector3D tip(0, 0, -14);
    painter.drawLine(project(QVector3D(0, 0, 0)), project(tip));
    painter.drawLine(project(tip), project(QVector3D(1, 0, -12)));
    painter.drawLine(project(tip), project(QVector3D(-1, 0, -12)));
    painter.drawLine(project(tip), project(QVector3D(0, 1, -12)));
    painter.drawLine(project(tip), project(QVector3D(0, -1, -12)));
}
