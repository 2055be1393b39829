// Throughput of the pieces every frame and every decision passes through:
// the frame reader, the rule formulas and the generator.
#include <benchmark/benchmark.h>

#include <vector>

#include "protocol.h"
#include "random.h"
#include "records.h"
#include "rules.h"

using namespace tolvane;

// A stream of typical frames (player infos, turn starts, actions) read in
// chunks of the given size.
static void FrameReaderThroughput(benchmark::State& state) {
    // Sixty-four rounds each append three frames: a player info with a 36-byte payload, a turn
    // start and an actions frame.
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 64; ++i) {
        // Only the first two bytes are given, so the other 34 bytes of the payload start as zero.
        std::uint8_t info[36] = {8, static_cast<std::uint8_t>(i % 8)};
        for (const Message& m : {makeMessage(MsgPlayerInfo, std::span<const std::uint8_t>(info, 36)),
                                 makeMessage(MsgTurnStart, {1}), makeMessage(MsgActions, {0x1F, 2})})
            stream.insert(stream.end(), m.data(), m.data() + m.size());
    }
    // With a chunk of 1, every frame arrives a byte at a time, so the reader has to hold partial
    // frames across appends; larger chunks hand over many frames in one append.
    const auto chunk = static_cast<std::size_t>(state.range(0));
    FrameReader reader;
    Message m;
    std::size_t frames = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            // The min clamps the last chunk: a chunk of 64 over a 130-byte stream appends 64, 64
            // and then 2 bytes.
            reader.append(stream.data() + at, std::min(chunk, stream.size() - at));
            while (reader.next(m)) ++frames;
        }
    }
    benchmark::DoNotOptimize(frames);
    // The byte rate is iterations times the stream's size, because every iteration feeds the whole
    // stream once.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(FrameReaderThroughput)->Arg(1)->Arg(64)->Arg(4096);

static void RuleFormulas(benchmark::State& state) {
    const Rules rules = defaultConfig().rules;
    PlayerRecord a, b;
    a.res = {5, 4, 3, 2};
    a.bld = {2, 1, 0, 1, 0, 0, 0};
    b.bld = {1, 0, 0, 2, 0, 0, 0};
    int sum = 0;
    for (auto _ : state) {
        // Each building kind from 0 up to kBuildingCount is checked on every iteration.
        for (std::uint8_t bld = 0; bld < kBuildingCount; ++bld) sum += buildCheck(rules, a, bld);
        sum += tradeBalance(rules, a, Amounts{2, 0, -1, 0});
        sum += static_cast<int>(stealChance(rules, a, b, -1) + bustedChance(rules, a, b));
        sum += destroyValue(rules, Tower);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(RuleFormulas);

static void RandInt(benchmark::State& state) {
    // The fixed seed makes every run draw the same sequence.
    Mt19937 gen(12345u);
    std::uint32_t sum = 0;
    for (auto _ : state) sum += randInt(gen, 99);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(RandInt);
