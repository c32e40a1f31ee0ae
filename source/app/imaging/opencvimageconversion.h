#pragma once

#include "imaging/angleimage.h"
#include "imaging/floatimage.h"

#include <QImage>

#include <opencv2/core.hpp>

// Copies between the program's images and OpenCV matrices, for the filters that
// OpenCV computes.
class OpenCVImageConversion
{
public:
    static cv::Mat floatImage2Mat(const FloatImage& image);
    // A matrix over the image's own samples (detached first); valid while the image
    // lives on unchanged in size.
    static cv::Mat floatImage2MatReference(FloatImage& image);
    static FloatImage mat2FloatImage(const cv::Mat& mat);
    static cv::Mat angleImage2Mat(const AngleImage& image);
    static AngleImage mat2AngleImage(const cv::Mat& mat);
    // R, G, B of every pixel (CV_8UC3).
    static cv::Mat qImage2Mat888(const QImage& image);
    // The alpha byte of every pixel (CV_8UC1).
    static cv::Mat qImage2MatAlpha(const QImage& image);
};
