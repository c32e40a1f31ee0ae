// Draws the structure brush's built-in patterns: seamless 256 x 256 grey
// pictures whose brightness is the relief. Run once; the PNGs it writes are
// committed under resources/patterns.
//
//   makepatterns <output folder>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace {

constexpr int kSize = 256;
constexpr double kPi = std::numbers::pi;

// A repeatable hash of lattice points, so every run draws the same pictures.
uint32_t hash(int x, int y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

double random01(int x, int y, uint32_t seed)
{
    return double(hash(x, y, seed) & 0xffffff) / double(0xffffff);
}

double smooth(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

// Value noise on a lattice of `cells` per side that wraps around, so it tiles.
double tiledNoise(double x, double y, int cells, uint32_t seed)
{
    const double fx = x / kSize * cells;
    const double fy = y / kSize * cells;
    const int x0 = int(std::floor(fx));
    const int y0 = int(std::floor(fy));
    const double tx = smooth(fx - x0);
    const double ty = smooth(fy - y0);
    auto at = [&](int i, int j) { return random01(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
    const double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    const double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

// Octaves of the noise above, 0 ... 1.
double fractalNoise(double x, double y, int cells, int octaves, uint32_t seed)
{
    double sum = 0.0;
    double weight = 1.0;
    double total = 0.0;
    for (int o = 0; o < octaves; ++o) {
        sum += weight * tiledNoise(x, y, cells << o, seed + uint32_t(o));
        total += weight;
        weight *= 0.5;
    }
    return sum / total;
}

// Distance from p to the nearest multiple of period.
double wrapDistance(double p, double period)
{
    const double m = std::fmod(std::fmod(p, period) + period, period);
    return std::min(m, period - m);
}

QImage draw(const std::function<double(int, int)>& height)
{
    QImage image(kSize, kSize, QImage::Format_RGB32);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int v = std::clamp(int(std::lround(height(x, y) * 255.0)), 0, 255);
            image.setPixel(x, y, qRgb(v, v, v));
        }
    }
    return image;
}

// Bricks in running bond: 8 rows of 4 bricks, mortar lines sunk, faces rough.
double bricks(int x, int y)
{
    const double rowHeight = kSize / 8.0;
    const double brickWidth = kSize / 4.0;
    const int row = int(y / rowHeight);
    const double shift = (row % 2) * brickWidth / 2;
    const double dx = wrapDistance(x + shift, brickWidth);
    const double dy = wrapDistance(y, rowHeight);
    const double edge = std::min(dx, dy);
    const double bevel = std::clamp((edge - 1.5) / 3.0, 0.0, 1.0);
    const double rough = fractalNoise(x, y, 16, 3, 11) * 0.25;
    return 0.15 + bevel * (0.6 + rough);
}

// Cells of a wrapped Voronoi diagram, each domed by its distance to the border.
double cobblestones(int x, int y)
{
    constexpr int cells = 6;
    const double cell = double(kSize) / cells;
    const int cx = int(x / cell);
    const int cy = int(y / cell);
    double first = 1e9;
    double second = 1e9;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            const int gx = cx + i;
            const int gy = cy + j;
            const int wx = ((gx % cells) + cells) % cells;
            const int wy = ((gy % cells) + cells) % cells;
            const double px = (gx + 0.15 + 0.7 * random01(wx, wy, 21)) * cell;
            const double py = (gy + 0.15 + 0.7 * random01(wx, wy, 22)) * cell;
            const double d = std::hypot(px - x, py - y);
            if (d < first) {
                second = first;
                first = d;
            } else if (d < second) {
                second = d;
            }
        }
    }
    const double border = (second - first) / 2.0;
    const double dome = std::sin(std::min(border / 12.0, 1.0) * kPi / 2);
    return 0.1 + 0.75 * dome + 0.1 * fractalNoise(x, y, 32, 2, 23);
}

// Rough stone: fractal noise.
double noise(int x, int y)
{
    return fractalNoise(x, y, 8, 5, 31);
}

// Overlapping rows of round scales, each rising toward its lower rim.
double scales(int x, int y)
{
    const double r = kSize / 8.0;
    const double rowHeight = r;
    double best = 0.0;
    // The lower scale in a column covers the one above, so take the last hit.
    for (int row = -1; row <= 9; ++row) {
        const double cy = row * rowHeight;
        const double shift = (row % 2 != 0) ? r : 0.0;
        const double dx = wrapDistance(x - shift, 2 * r);
        const double dy = y - cy;
        const double wrappedDy = dy - std::round(dy / kSize) * kSize;
        const double d = std::hypot(dx, wrappedDy);
        if (d < r && wrappedDy > -r * 0.2)
            best = 0.2 + 0.7 * (d / r);
    }
    return best;
}

// Basket weave: blocks of three strands, alternately across and along.
double weave(int x, int y)
{
    const double block = kSize / 8.0;
    const int bx = int(x / block);
    const int by = int(y / block);
    const bool across = (bx + by) % 2 == 0;
    const double u = std::fmod(across ? y : x, block / 3.0) / (block / 3.0);
    const double along = std::fmod(across ? x : y, block) / block;
    const double strand = std::sin(u * kPi);
    const double dip = 0.75 + 0.25 * std::sin(along * kPi);
    return 0.1 + 0.8 * strand * dip;
}

// Hexagonal tiles with sunk joints.
double hexagons(int x, int y)
{
    // 4 hexagons across, so that the rectangle of the pattern tiles: the
    // height of two rows is sqrt(3) times the width of one column.
    const double w = kSize / 4.0;
    const double h = kSize / 4.0;
    double best = 1e9;
    double second = 1e9;
    for (int j = -1; j <= 5; ++j) {
        for (int i = -1; i <= 5; ++i) {
            const double cx = i * w + ((j % 2 != 0) ? w / 2 : 0.0);
            const double cy = j * h;
            const double dx = x - cx;
            const double dy = (y - cy) * 1.15;
            const double d = std::hypot(dx, dy);
            if (d < best) {
                second = best;
                best = d;
            } else if (d < second) {
                second = d;
            }
        }
    }
    const double border = (second - best) / 2.0;
    return 0.15 + 0.7 * std::clamp((border - 1.0) / 4.0, 0.0, 1.0);
}

// Round bumps on a square grid, shifted every other row.
double dots(int x, int y)
{
    const double period = kSize / 8.0;
    const int row = int(y / period);
    const double shift = (row % 2) * period / 2;
    const double dx = wrapDistance(x - period / 2 + shift, period);
    const double dy = wrapDistance(y - period / 2, period);
    const double r = std::hypot(dx, dy) / (period * 0.38);
    return r < 1.0 ? 0.2 + 0.7 * std::sqrt(1.0 - r * r) : 0.2;
}

// Wood grain: wavy rings along the picture's height.
double wood(int x, int y)
{
    const double warp = fractalNoise(x, y, 4, 3, 51) * 1.5;
    const double rings = std::sin((x / double(kSize) * 8.0 + warp) * 2 * kPi);
    const double fibre = fractalNoise(x, y, 64, 1, 52) * 0.15;
    return 0.45 + 0.3 * rings * rings - 0.15 + fibre;
}

// Diamond plate: raised lozenges alternating between the two diagonals.
double diamondPlate(int x, int y)
{
    const double period = kSize / 8.0;
    const int cx = int(x / period);
    const int cy = int(y / period);
    const double u = std::fmod(double(x), period) / period - 0.5;
    const double v = std::fmod(double(y), period) / period - 0.5;
    const bool diagonal = (cx + cy) % 2 == 0;
    const double a = diagonal ? (u + v) : (u - v);
    const double b = diagonal ? (u - v) : (u + v);
    const double lozenge = (a * a) / 0.22 + (b * b) / 0.03;
    return lozenge < 1.0 ? 0.25 + 0.6 * std::sqrt(1.0 - lozenge) : 0.25;
}

// Woven canvas: fine threads over and under each other.
double canvas(int x, int y)
{
    const double period = kSize / 32.0;
    const double u = std::fmod(double(x), period) / period;
    const double v = std::fmod(double(y), period) / period;
    const int cx = int(x / period);
    const int cy = int(y / period);
    const double warp = std::sin(u * kPi) * (0.6 + 0.4 * std::cos((v + ((cx + cy) % 2)) * kPi));
    const double weft = std::sin(v * kPi) * (0.6 + 0.4 * std::cos((u + ((cx + cy + 1) % 2)) * kPi));
    return 0.15 + 0.4 * std::max(warp, weft) + 0.1 * fractalNoise(x, y, 32, 2, 61);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: makepatterns <output folder>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        err << "cannot create " << out.path() << "\n";
        return 1;
    }
    const std::array<std::pair<const char*, double (*)(int, int)>, 10> patterns{{
        {"Bricks", bricks},
        {"Canvas", canvas},
        {"Cobblestones", cobblestones},
        {"Diamond plate", diamondPlate},
        {"Dots", dots},
        {"Hexagons", hexagons},
        {"Scales", scales},
        {"Stone", noise},
        {"Weave", weave},
        {"Wood", wood},
    }};
    for (const auto& [name, height] : patterns) {
        const QString path = out.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        if (!draw(height).save(path, "PNG")) {
            err << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
