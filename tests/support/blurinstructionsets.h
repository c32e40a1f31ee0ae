#pragma once

#include "imaging/blur.h"

#include <QList>

namespace testsupport {

// The blur's instruction-set levels this processor runs: always the plain one.
inline QList<int> blurInstructionSets()
{
    QList<int> levels{0};
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        levels << 1;
    if (__builtin_cpu_supports("avx512f"))
        levels << 2;
    return levels;
}

// Holds the blur to one level for a scope.
struct BlurInstructionSetLimit
{
    explicit BlurInstructionSetLimit(int level) : previous(Blur::limitInstructionSet(level)) {}
    ~BlurInstructionSetLimit() { Blur::limitInstructionSet(previous); }
    BlurInstructionSetLimit(const BlurInstructionSetLimit&) = delete;
    BlurInstructionSetLimit& operator=(const BlurInstructionSetLimit&) = delete;
    int previous;
};

} // namespace testsupport
