// The benchmark harness: a case prepares its state once and draws one frame per call on the
// render window's drawing context (800 x 600 back buffer). Main thread.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct BenchCase {
    std::string name;
    std::function<void()> setUp;     // once, before the timed frames (may be empty)
    std::function<void()> drawFrame;  // one frame; the harness waits for the GPU after each
};

std::vector<BenchCase>& benchCases();

struct BenchRegistrar {
    explicit BenchRegistrar(BenchCase c) { benchCases().push_back(std::move(c)); }
};

#define TORK_BENCH_CONCAT2(a, b) a##b
#define TORK_BENCH_CONCAT(a, b) TORK_BENCH_CONCAT2(a, b)
// TORK_BENCH_CASE("name", setUp, drawFrame) registers a case at start-up.
#define TORK_BENCH_CASE(...) \
    static BenchRegistrar TORK_BENCH_CONCAT(benchCase, __LINE__)(BenchCase{__VA_ARGS__})
