#pragma once

#include <QImage>

// A sprite to try the bevel on, for the developer tool, its benchmark and the
// tests: a wavy ring with a hole and a rounded badge, anti-aliased, most of
// its inside far from any edge.
namespace SampleSprite {

QImage ring(int size);

} // namespace SampleSprite
