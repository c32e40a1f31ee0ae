/*
 * Converts small float, angle and colour images to cv::Mat and checks matrix type, size and single
 * pixels. Float and angle images are also converted back and compared with their source. Matrices
 * are indexed (row, column) while the images take (x, y), so the coordinates swap between the two
 * sides.
 */
#include "testmain.h"

#include "imaging/opencvimageconversion.h"

class TestOpenCVImageConversion : public QObject
{
    Q_OBJECT

private slots:
    void floatImages();
    void referenceWritesTheImage();
    void angleImages();
    void colourChannels_data();
    void colourChannels();
};

void TestOpenCVImageConversion::floatImages()
{
    FloatImage image(3, 2, 0.0f);
    // The value tells the position: index 5 holds 2.5 and lies at x 2, y 1, so a swapped axis or a
    // wrong row length gives another number.
    for (int i = 0; i < 6; ++i)
        image.data()[i] = float(i) - 2.5f;
    const cv::Mat mat = OpenCVImageConversion::floatImage2Mat(image);
    QCOMPARE(mat.type(), CV_32FC1);
    QCOMPARE(mat.rows, 2);
    QCOMPARE(mat.cols, 3);
    QCOMPARE(mat.at<float>(1, 2), 2.5f);
    QVERIFY(OpenCVImageConversion::mat2FloatImage(mat) == image);
    // A sub-matrix is read row by row.
    const FloatImage sub = OpenCVImageConversion::mat2FloatImage(mat(cv::Rect(1, 0, 2, 2)));
    QCOMPARE(sub.size(), QSize(2, 2));
    // The cut starts at x 1, so its pixel (0, 1) is (1, 1) of the whole image: index 4, value 1.5.
    QCOMPARE(sub.pixel(0, 1), 1.5f);
    QVERIFY(OpenCVImageConversion::mat2FloatImage(cv::Mat()).isEmpty());
}

void TestOpenCVImageConversion::referenceWritesTheImage()
{
    FloatImage image(2, 2, 1.0f);
    // Taken before the matrix is made: writing through the matrix must reach image but leave this
    // earlier copy at 1.
    const FloatImage copy = image;
    cv::Mat mat = OpenCVImageConversion::floatImage2MatReference(image);
    mat.at<float>(0, 1) = 7.0f;
    QCOMPARE(image.pixel(1, 0), 7.0f);
    QCOMPARE(copy.pixel(1, 0), 1.0f);
}

void TestOpenCVImageConversion::angleImages()
{
    AngleImage image(2, 1, AngleImage::Pixel(1, -1));
    // Both ends of the stored slope range, to show that the signed 16-bit values pass unchanged.
    image.setPixel(1, 0, AngleImage::Pixel(-32768, 32512));
    const cv::Mat mat = OpenCVImageConversion::angleImage2Mat(image);
    QCOMPARE(mat.type(), CV_16SC2);
    QCOMPARE(mat.at<cv::Vec2s>(0, 1)[0], short(-32768));
    QCOMPARE(mat.at<cv::Vec2s>(0, 1)[1], short(32512));
    QCOMPARE(mat.at<cv::Vec2s>(0, 0)[1], short(-1));
    QVERIFY(OpenCVImageConversion::mat2AngleImage(mat) == image);
}

void TestOpenCVImageConversion::colourChannels_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("ARGB32") << int(QImage::Format_ARGB32);
    QTest::newRow("RGB32") << int(QImage::Format_RGB32);
    QTest::newRow("RGBA8888") << int(QImage::Format_RGBA8888);
    QTest::newRow("RGB888 (converted)") << int(QImage::Format_RGB888);
}

void TestOpenCVImageConversion::colourChannels()
{
    QFETCH(int, format);
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 40));
    image.setPixel(1, 0, qRgba(200, 150, 100, 255));
    image = image.convertToFormat(QImage::Format(format));
    const cv::Mat rgb = OpenCVImageConversion::qImage2Mat888(image);
    QCOMPARE(rgb.type(), CV_8UC3);
    QCOMPARE(rgb.at<cv::Vec3b>(0, 1), cv::Vec3b(200, 150, 100));
    const cv::Mat alpha = OpenCVImageConversion::qImage2MatAlpha(image);
    QCOMPARE(alpha.type(), CV_8UC1);
    QCOMPARE(int(alpha.at<uchar>(0, 1)), 255);
    const bool hasAlpha = image.hasAlphaChannel();
    // RGB32 and RGB888 drop the alpha of 40 in the conversion above, so their pixels must count as
    // opaque.
    QCOMPARE(int(alpha.at<uchar>(0, 0)), hasAlpha ? 40 : 255);
    if (hasAlpha)
        QCOMPARE(rgb.at<cv::Vec3b>(0, 0), cv::Vec3b(10, 20, 30));
}

LUMARETTO_TEST_CORE_MAIN(TestOpenCVImageConversion)
#include "tst_opencvimageconversion.moc"
