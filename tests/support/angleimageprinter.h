#pragma once

#include "imaging/angleimage.h"

#include <QByteArray>
#include <QtTest>

// Lets QCOMPARE print slope pixels as "(x, y)" when they differ.
namespace QTest {
template <>
inline char* toString(const AngleImage::Pixel& p)
{
    return qstrdup(QByteArray("(") + QByteArray::number(p.x) + ", " + QByteArray::number(p.y) + ")");
}
} // namespace QTest
