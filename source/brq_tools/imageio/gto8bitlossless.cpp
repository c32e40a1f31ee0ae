#include "imageio/gto8bitlossless.h"

#include <algorithm>

QImage GTo8BitLossless::convertTo8BitLossLess(const QImage& image)
{
    const ColorHash hash = buildColorHash256(image);
    if (hash.isEmpty())
        return image;
    QImage target(image.size(), QImage::Format_Indexed8);
    if (target.isNull())
        return image;
    target.setDotsPerMeterX(image.dotsPerMeterX());
    target.setDotsPerMeterY(image.dotsPerMeterY());
    setColorMap(target, hash);
    setColors(image, target, hash);
    return target;
}

GTo8BitLossless::ColorHash GTo8BitLossless::buildColorHash256(const QImage& image)
{
    ColorHash hash;
    hash.reserve(257);
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    int next = 0;
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(source.constScanLine(y));
        quint32 last = 0;
        bool haveLast = false;
        for (int x = 0; x < source.width(); ++x) {
            const quint32 c = line[x];
            if (haveLast && c == last)
                continue;
            last = c;
            haveLast = true;
            if (!hash.contains(c)) {
                hash.insert(c, next++);
                if (hash.size() > 256)
                    return {};
            }
        }
    }
    sortColorMap(hash);
    return hash;
}

void GTo8BitLossless::sortColorMap(ColorHash& hash)
{
    QList<quint32> colors = hash.keys();
    std::sort(colors.begin(), colors.end());
    for (int i = 0; i < colors.size(); ++i)
        hash[colors[i]] = i;
}

void GTo8BitLossless::setColorMap(QImage& target, const ColorHash& hash)
{
    target.setColorCount(int(hash.size()));
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        target.setColor(it.value(), it.key());
}

void GTo8BitLossless::setColors(const QImage& source, QImage& target, const ColorHash& hash)
{
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        uchar* out = target.scanLine(y);
        for (int x = 0; x < argb.width(); ++x)
            out[x] = uchar(hash.value(line[x], 0));
    }
}
