// The recovery kernels' speed on one thread, every path this processor has: GF(2^16) products per
// second of one factor at a time, of many factors by the loop over single calls against Gf16Factors,
// and the slices' MD5s side by side. Run: build/bench/kernel_speed [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "utils/recovery/galois16_region.h"
#include "utils/recovery/slice_md5s.h"

namespace {

constexpr std::size_t region_bytes = std::size_t{1} << 20;

std::vector<std::uint8_t> noise(std::size_t bytes, std::uint32_t seed)
{
    std::vector<std::uint8_t> out(bytes);
    for (std::uint8_t& byte : out) byte = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    return out;
}

std::vector<std::uint16_t> factors_of(std::size_t count)
{
    std::vector<std::uint16_t> factors;
    for (std::size_t i = 0; i < count; ++i) factors.push_back(static_cast<std::uint16_t>(0x1234 + 977 * i));
    return factors;
}

void count_products(benchmark::State& state, std::size_t factors, std::size_t bytes)
{
    state.counters["products/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * factors * (bytes / 2),
                                                      benchmark::Counter::kIsRate);
}

// A source of 1 MiB taken in pieces of 32 KiB, each multiplied into the same factors' targets of
// 32 KiB, as making recovery data takes the bands of many slices into the recovery slices' bands
// (which stay in cache). Args: path, factors.
constexpr std::size_t piece_bytes = 32u << 10;

void one_at_a_time(benchmark::State& state)
{
    const auto path = static_cast<utils::Gf16Path>(state.range(0));
    const auto factors = factors_of(static_cast<std::size_t>(state.range(1)));
    const std::vector<std::uint8_t> source = noise(region_bytes, 1);
    std::vector<std::vector<std::uint8_t>> targets(factors.size(), noise(piece_bytes, 2));
    for (auto _ : state)
        for (std::size_t at = 0; at < region_bytes; at += piece_bytes)
            for (std::size_t i = 0; i < factors.size(); ++i)
                utils::gf16_multiply_add(factors[i], source.data() + at, targets[i].data(), piece_bytes, path);
    count_products(state, factors.size(), region_bytes);
}

void all_at_once(benchmark::State& state)
{
    const auto path = static_cast<utils::Gf16Path>(state.range(0));
    const auto factors = factors_of(static_cast<std::size_t>(state.range(1)));
    const std::vector<std::uint8_t> source = noise(region_bytes, 1);
    std::vector<std::vector<std::uint8_t>> targets(factors.size(), noise(piece_bytes, 2));
    std::vector<std::uint8_t*> pointers;
    for (auto& target : targets) pointers.push_back(target.data());
    const utils::Gf16Factors prepared(factors, path);
    for (auto _ : state)
        for (std::size_t at = 0; at < region_bytes; at += piece_bytes)
            prepared.multiply_add(source.data() + at, pointers.data(), piece_bytes);
    count_products(state, factors.size(), region_bytes);
}

// Args: lanes; 64 slices of 64 KiB.
void slice_md5s(benchmark::State& state)
{
    const auto lanes = static_cast<std::size_t>(state.range(0));
    std::vector<std::vector<std::uint8_t>> slices;
    std::vector<const std::uint8_t*> pointers;
    for (std::uint32_t s = 0; s < 64; ++s) slices.push_back(noise(std::size_t{64} << 10, s));
    for (const auto& slice : slices) pointers.push_back(slice.data());
    for (auto _ : state) benchmark::DoNotOptimize(utils::slice_md5s(pointers, slices[0].size(), lanes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * slices.size() * slices[0].size()));
}

void register_all()
{
    const char* names[] = {"portable", "ssse3", "avx2", "avx512bw", "avx512_gfni"};
    for (const utils::Gf16Path path : utils::gf16_paths_here()) {
        const std::string name = names[static_cast<int>(path)];
        for (const long factors : {1, 5, 50}) {
            const std::string args = "/" + name + "/factors:" + std::to_string(factors);
            benchmark::RegisterBenchmark(("one_at_a_time" + args).c_str(), one_at_a_time)
                ->Args({static_cast<long>(path), factors});
            if (factors > 1)
                benchmark::RegisterBenchmark(("Gf16Factors" + args).c_str(), all_at_once)
                    ->Args({static_cast<long>(path), factors});
        }
    }
    for (const std::size_t lanes : utils::slice_md5_lanes_here())
        benchmark::RegisterBenchmark(("slice_md5s/lanes:" + std::to_string(lanes)).c_str(), slice_md5s)
            ->Arg(static_cast<long>(lanes));
}

}  // namespace

int main(int argc, char** argv)
{
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
