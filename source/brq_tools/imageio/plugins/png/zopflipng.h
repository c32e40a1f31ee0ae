#pragma once

// The C entry points of libzopflipng (zopfli 1.0.3), which Debian ships
// without a header; layout and names as the library documents them.

#include <cstddef>

extern "C" {

enum ZopfliPNGFilterStrategy {
    kStrategyZero = 0,
    kStrategyOne = 1,
    kStrategyTwo = 2,
    kStrategyThree = 3,
    kStrategyFour = 4,
    kStrategyMinSum,
    kStrategyEntropy,
    kStrategyPredefined,
    kStrategyBruteForce,
    kNumFilterStrategies
};

typedef struct CZopfliPNGOptions {
    int lossy_transparent;
    int lossy_8bit;
    enum ZopfliPNGFilterStrategy* filter_strategies;
    int num_filter_strategies;
    int auto_filter_strategy;
    char** keepchunks;
    int num_keepchunks;
    int use_zopfli;
    int num_iterations;
    int num_iterations_large;
    int block_split_strategy;
} CZopfliPNGOptions;

// Leaves filter_strategies and keepchunks unset (null, count 0).
void CZopfliPNGSetDefaults(CZopfliPNGOptions* png_options);

// 0 on success; *resultpng is allocated with malloc and freed by the caller.
int CZopfliPNGOptimize(const unsigned char* origpng, const size_t origpng_size, const CZopfliPNGOptions* png_options,
                       int verbose, unsigned char** resultpng, size_t* resultpng_size);
}
