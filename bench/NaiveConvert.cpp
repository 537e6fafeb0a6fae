// The naive converter as a program of its own, for whole-process timing (bench/ratios):
//
//   naive_convert LOG OUT START STEP
//
// START and STEP as borewise-convert's --start and --step in decimetre mode.

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "NaiveConversion.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s LOG OUT START STEP\n", argv[0]);
        return 2;
    }
    try {
        bw::bench::NaiveConvert(argv[1], argv[2], std::strtof(argv[3], nullptr),
                                std::strtof(argv[4], nullptr));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "naive_convert: %s\n", e.what());
        return 1;
    }
    return 0;
}
