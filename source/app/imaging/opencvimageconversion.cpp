#include "imaging/opencvimageconversion.h"

#include <cstring>

namespace {

// A CV_8UC4 header over the 32-bit pixels of the image, and whether its bytes are
// in the order R, G, B, A (otherwise B, G, R, A).
cv::Mat pixelMatrix(const QImage& image, QImage& holder, bool& rgbaOrder)
{
    switch (image.format()) {
    case QImage::Format_RGBA8888:
        holder = image;
        rgbaOrder = true;
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        holder = image;
        rgbaOrder = false;
        break;
    default:
        holder = image.convertToFormat(QImage::Format_ARGB32);
        rgbaOrder = false;
        break;
    }
    if (holder.isNull())
        return cv::Mat();
    return cv::Mat(holder.height(), holder.width(), CV_8UC4, const_cast<uchar*>(holder.constBits()),
                   size_t(holder.bytesPerLine()));
}

} // namespace

cv::Mat OpenCVImageConversion::floatImage2Mat(const FloatImage& image)
{
    const QSize size = image.size();
    cv::Mat mat(size.height(), size.width(), CV_32FC1);
    if (!image.isEmpty())
        std::memcpy(mat.data, image.constData(), size_t(image.width()) * size_t(image.height()) * sizeof(float));
    return mat;
}

cv::Mat OpenCVImageConversion::floatImage2MatReference(FloatImage& image)
{
    return cv::Mat(image.height(), image.width(), CV_32FC1, image.data());
}

FloatImage OpenCVImageConversion::mat2FloatImage(const cv::Mat& mat)
{
    CV_Assert(mat.empty() || mat.type() == CV_32FC1);
    QList<float> samples;
    samples.resize(qsizetype(mat.rows) * mat.cols);
    for (int y = 0; y < mat.rows; ++y)
        std::memcpy(samples.data() + qsizetype(y) * mat.cols, mat.ptr<float>(y), size_t(mat.cols) * sizeof(float));
    return FloatImage(mat.cols, mat.rows, samples);
}

cv::Mat OpenCVImageConversion::angleImage2Mat(const AngleImage& image)
{
    static_assert(sizeof(AngleImage::Pixel) == 4, "slope pixels are two 16-bit values");
    const QSize size = image.size();
    cv::Mat mat(size.height(), size.width(), CV_16SC2);
    if (!image.isEmpty())
        std::memcpy(mat.data, image.constData(), size_t(image.width()) * size_t(image.height()) * 4);
    return mat;
}

AngleImage OpenCVImageConversion::mat2AngleImage(const cv::Mat& mat)
{
    CV_Assert(mat.empty() || mat.type() == CV_16SC2);
    QList<AngleImage::Pixel> pixels;
    pixels.resize(qsizetype(mat.rows) * mat.cols);
    for (int y = 0; y < mat.rows; ++y)
        std::memcpy(static_cast<void*>(pixels.data() + qsizetype(y) * mat.cols), mat.ptr<short>(y), size_t(mat.cols) * 4);
    return AngleImage(mat.cols, mat.rows, pixels);
}

cv::Mat OpenCVImageConversion::qImage2Mat888(const QImage& image)
{
    QImage holder;
    bool rgba = false;
    const cv::Mat src = pixelMatrix(image, holder, rgba);
    cv::Mat rgb(src.rows, src.cols, CV_8UC3);
    if (src.empty())
        return rgb;
    const int fromTo[] = {rgba ? 0 : 2, 0, 1, 1, rgba ? 2 : 0, 2};
    cv::mixChannels(&src, 1, &rgb, 1, fromTo, 3);
    return rgb;
}

cv::Mat OpenCVImageConversion::qImage2MatAlpha(const QImage& image)
{
    QImage holder;
    bool rgba = false;
    const cv::Mat src = pixelMatrix(image, holder, rgba);
    cv::Mat alpha(src.rows, src.cols, CV_8UC1);
    if (src.empty())
        return alpha;
    const int fromTo[] = {3, 0};
    cv::mixChannels(&src, 1, &alpha, 1, fromTo, 1);
    return alpha;
}
