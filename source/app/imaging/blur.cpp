#include "imaging/blur.h"

#include "imaging/opencvimageconversion.h"
#include "imaging/parallelrows.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The copy of the source is the one large buffer a blur needs; while sliders are
// dragged it recurs at the same size, so one is kept instead of faulting in fresh
// pages every time. A second blur at the same moment uses a buffer of its own.
class SourceBuffer
{
public:
    cv::Mat& acquire(int rows, int cols, int type)
    {
        mLocked = sMutex.try_lock();
        cv::Mat& mat = mLocked ? sShared : mOwn;
        mat.create(rows, cols, type);
        return mat;
    }
    ~SourceBuffer()
    {
        if (mLocked)
            sMutex.unlock();
    }

private:
    static inline std::mutex sMutex;
    static inline cv::Mat sShared;
    cv::Mat mOwn;
    bool mLocked = false;
};

// cv::GaussianBlur in horizontal bands. A band reads the rows around it from the
// whole source (a sub-matrix is not isolated), so every value equals that of one
// call over the whole image.
void blurInBands(const cv::Mat& src, cv::Mat& dst, int kernel, double sigma)
{
    const int rows = src.rows;
    ParallelRows::forEachBand(0, rows, qint64(src.cols) * kernel, [&](int y0, int y1) {
        cv::Mat band = dst.rowRange(y0, y1);
        cv::GaussianBlur(src.rowRange(y0, y1), band, cv::Size(kernel, kernel), sigma, sigma, cv::BORDER_REPLICATE);
    });
}

} // namespace

int Blur::kernelSizeForRadius(double radius)
{
    const int k = int(2 * radius + 0.5);
    return k < 4 ? 3 : (k | 1);
}

void Blur::gaussianBlur(FloatImage& image, double radius)
{
    if (!(radius > 0) || image.isEmpty())
        return;
    const QSize size = image.size();
    SourceBuffer buffer;
    cv::Mat& src = buffer.acquire(size.height(), size.width(), CV_32FC1);
    std::memcpy(src.data, image.constData(), size_t(size.width()) * size_t(size.height()) * sizeof(float));
    // The result goes straight into the image's own samples.
    cv::Mat dst = OpenCVImageConversion::floatImage2MatReference(image);
    blurInBands(src, dst, kernelSizeForRadius(radius), radius / 2);
}

void Blur::gaussianBlur(AngleImage& image, double radius)
{
    if (!(radius > 0) || image.isEmpty())
        return;
    const cv::Mat src = OpenCVImageConversion::angleImage2Mat(image);
    cv::Mat dst(src.rows, src.cols, src.type());
    blurInBands(src, dst, kernelSizeForRadius(radius), radius / 2);
    image = OpenCVImageConversion::mat2AngleImage(dst);
}
