#include "imaging/blur.h"

#include "imaging/opencvimageconversion.h"
#include "imaging/parallelrows.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <numeric>
#include <vector>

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
// call over the whole image. Each band filters the kernel's height of extra rows
// horizontally, so there is one band per core and no more.
void blurInBands(const cv::Mat& src, cv::Mat& dst, int kernel, double sigma)
{
    const int rows = src.rows;
    const qint64 work = qint64(rows) * src.cols * kernel;
    const int threads = std::max(1, QThread::idealThreadCount());
    const int bands = int(std::clamp<qint64>(work / (qint64(1) << 18), 1, std::min(threads, std::max(1, rows / 8))));
    auto blurBand = [&](int band) {
        const int y0 = int(qint64(rows) * band / bands);
        const int y1 = int(qint64(rows) * (band + 1) / bands);
        cv::Mat out = dst.rowRange(y0, y1);
        cv::GaussianBlur(src.rowRange(y0, y1), out, cv::Size(kernel, kernel), sigma, sigma, cv::BORDER_REPLICATE);
    };
    if (bands == 1) {
        blurBand(0);
        return;
    }
    QList<int> indices(bands);
    std::iota(indices.begin(), indices.end(), 0);
    QtConcurrent::blockingMap(indices, blurBand);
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
    const int w = image.width();
    const int h = image.height();
    const int kernel = kernelSizeForRadius(radius);
    const int reach = kernel / 2;

    // Rows of nothing but +0 more than half a kernel away from any other sample
    // blur to +0 again (the weights are positive), so they are left as they are:
    // a bevel's heights are 0 all around the sprite.
    std::vector<uchar> content(size_t(h), 0);
    const quint32* bits = reinterpret_cast<const quint32*>(image.constData());
    ParallelRows::forEachBand(0, h, w, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const quint32* line = bits + qsizetype(y) * w;
            quint32 any = 0;
            for (int x = 0; x < w; ++x)
                any |= line[x];
            content[size_t(y)] = any != 0;
        }
    });
    const auto firstRow = std::find(content.begin(), content.end(), 1);
    if (firstRow == content.end())
        return;
    const int first = int(firstRow - content.begin());
    const int last = h - 1 - int(std::find(content.rbegin(), content.rend(), 1) - content.rbegin());
    const int top = std::max(0, first - reach);
    const int bottom = std::min(h - 1, last + reach);
    const int readTop = std::max(0, top - reach);
    const int readBottom = std::min(h - 1, bottom + reach);

    SourceBuffer buffer;
    cv::Mat& src = buffer.acquire(h, w, CV_32FC1);
    std::memcpy(src.ptr<float>(readTop), image.constData() + qsizetype(readTop) * w,
                size_t(readBottom - readTop + 1) * size_t(w) * sizeof(float));
    // The result goes straight into the image's own samples.
    cv::Mat dst = OpenCVImageConversion::floatImage2MatReference(image);
    cv::Mat dstRows = dst.rowRange(top, bottom + 1);
    blurInBands(src.rowRange(top, bottom + 1), dstRows, kernel, radius / 2);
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
