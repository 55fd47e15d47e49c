#pragma once
// The choice of reader in a fuzz target that feeds several: the first input byte picks one, or
// TOVO_FUZZ_READER=k fuzzes reader k alone (the first byte is then ignored). How many inputs each
// reader got is printed at exit as "<label>: <name> <count>, ..." (fuzz/run_fuzzers.sh reads it).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

template <std::size_t N>
class FuzzReaders {
public:
    FuzzReaders(const char* label, std::array<const char*, N> names)
        : label_(label), names_(names) {
        if (const char* only = std::getenv("TOVO_FUZZ_READER"))
            only_ = static_cast<int>(static_cast<unsigned>(std::atoi(only)) % N);
    }
    ~FuzzReaders() {
        std::fprintf(stderr, "%s:", label_);
        for (std::size_t i = 0; i < N; ++i)
            std::fprintf(stderr, "%s %s %llu", i ? "," : "", names_[i], runs_[i]);
        std::fputc('\n', stderr);
    }

    /// The reader of an input whose first byte is `first`, counted.
    unsigned Pick(std::uint8_t first) {
        const unsigned reader = only_ >= 0 ? static_cast<unsigned>(only_) : first % N;
        ++runs_[reader];
        return reader;
    }

private:
    const char* label_;
    std::array<const char*, N> names_;
    std::array<unsigned long long, N> runs_{};
    int only_ = -1;
};
