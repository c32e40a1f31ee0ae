#include "imaging/floodfill.h"

#include "imaging/opencvimageconversion.h"

#include <opencv2/imgproc.hpp>

FloatImage FloodFill::floodFillMask(const QImage& image, const QPoint& seed, int tolerance, bool invert)
{
    cv::Mat rgb = OpenCVImageConversion::qImage2Mat888(image);
    const cv::Mat alpha = OpenCVImageConversion::qImage2MatAlpha(image);

    cv::Mat opaque;
    cv::threshold(alpha, opaque, 0, 1, cv::THRESH_BINARY);

    cv::Mat fillMask = cv::Mat::zeros(rgb.rows + 2, rgb.cols + 2, CV_8UC1);
    const cv::Scalar diff(tolerance, tolerance, tolerance, tolerance);
    cv::floodFill(rgb, fillMask, cv::Point(seed.x(), seed.y()), cv::Scalar(0), nullptr, diff, diff,
                  4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY);

    cv::Mat selected = fillMask(cv::Rect(1, 1, rgb.cols, rgb.rows)).mul(opaque, 1);
    if (invert) {
        cv::Mat inverted;
        cv::threshold(selected, inverted, 0, 1, cv::THRESH_BINARY_INV);
        selected = inverted;
    }
    cv::Mat result;
    selected.convertTo(result, CV_32F, 1, 0);
    return OpenCVImageConversion::mat2FloatImage(result);
}
