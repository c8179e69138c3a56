// Writes the known-answer vectors as libFuzzer seed inputs: one file per case holding the
// bits of x and tail (little-endian) and the rounding-mode byte.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "support/fp_bits.h"
#include "support/vectors.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_seed_corpus VECTORS_FILE OUTPUT_DIR\n";
        return 2;
    }
    std::vector<expd_test::Vector> vectors;
    try {
        vectors = expd_test::load_vectors(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "make_seed_corpus: " << e.what() << '\n';
        return 2;
    }
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);
    std::size_t n = 0;
    for (const auto& v : vectors) {
        const std::uint64_t x_bits = expd_test::bits(v.x), tail_bits = expd_test::bits(v.tail);
        std::uint8_t bytes[17];
        for (int i = 0; i < 8; ++i) {
            bytes[i] = static_cast<std::uint8_t>(x_bits >> (8 * i));
            bytes[8 + i] = static_cast<std::uint8_t>(tail_bits >> (8 * i));
        }
        bytes[16] = static_cast<std::uint8_t>(v.mode);  // the index in rounding_modes
        char name[32];
        std::snprintf(name, sizeof name, "seed-%06zu", n++);
        std::ofstream(out / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    std::cout << "wrote " << n << " seed inputs to " << out.string() << '\n';
    return 0;
}
