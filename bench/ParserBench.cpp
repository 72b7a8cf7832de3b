// SPDX-License-Identifier: Apache-2.0
// Cost of the readers the pages run on every line they take.

#include "link/SampleHistory.h"
#include "link/Tql.h"
#include "link/base/ParseNumber.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

namespace {

namespace tql = servotrim::tql;
using servotrim::SampleHistory;

// The line goes straight to parseSampleLine without the isSampleLine check that
// BM_ReadersMixedBatch makes first, so a line of another kind can be timed too. One history serves
// the whole run, which keeps its construction out of the timed loop.
void BM_ParseSampleLine(benchmark::State& state, std::string_view line)
{
    SampleHistory history;
    for (auto _ : state) {
        benchmark::DoNotOptimize(servotrim::parseSampleLine(history, line));
        // Makes the compiler treat memory as read and written here, so stores into the history
        // can't be dropped as unused.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_ParseSampleLine, typical, std::string_view("01,120,-35,7,2400\r"));
// The first two values after 01 are the lowest and highest a signed 32-bit integer holds.
BENCHMARK_CAPTURE(BM_ParseSampleLine, wide_values, std::string_view("01,-2147483648,2147483647,-1234567,987654321\r"));
BENCHMARK_CAPTURE(BM_ParseSampleLine, not_a_sample, std::string_view("Px.1=-12345\r"));

void BM_ParseNumber(benchmark::State& state, std::string_view text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(servotrim::parseNumber(text));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_ParseNumber, short, std::string_view("20\r"));
// A sign and eleven digits precede the carriage return; the value lies outside the 32-bit range.
BENCHMARK_CAPTURE(BM_ParseNumber, twelve_digits, std::string_view("-12345678901\r"));

// The reader arrives as an argument, so one body times any callable that takes a string_view and
// returns a value.
template <typename Reader>
void BM_Reader(benchmark::State& state, Reader reader, std::string_view line)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(reader(line));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Reader, param, tql::readParamReply, std::string_view("K66.1=8\r"));
BENCHMARK_CAPTURE(BM_Reader, status_word, tql::readStatusWord, std::string_view("Ux.1=12345\r"));
BENCHMARK_CAPTURE(BM_Reader, monitor, tql::readMonitorReply, std::string_view("Px.1=-1234567\r"));
BENCHMARK_CAPTURE(BM_Reader, identity, tql::readIdentity, std::string_view("ID TQ8-4250 V1.23 #A123456\r"));
BENCHMARK_CAPTURE(BM_Reader, input_state, tql::readInputState, std::string_view("IN.1=05\r"));
BENCHMARK_CAPTURE(BM_Reader, point, tql::readPointReply, std::string_view("P12.1=-20000\r"));

// What a page's tick does with a mixed batch: each line tried against the
// readers in turn until one takes it.
void BM_ReadersMixedBatch(benchmark::State& state)
{
    static constexpr std::array<std::string_view, 10> kLines = {
        "K6.1=20\r",   "Ux.1=8\r",   "Px.1=-12345\r",
        "Sx.1=300\r",  "Ix.1=15\r",  "01,120,-35,7,2400\r",
        "IN.1=05\r",   "V1.1=100\r", "ID TQ8-4250 V1.23 #A123456\r",
        "@K20.1=100\r"};
    SampleHistory history;
    for (auto _ : state) {
        for (const auto line : kLines) {
            // The order of tests is part of the cost: a line taken by readIdentity has first
            // failed five others.
            if (tql::isSampleLine(line)) {
                benchmark::DoNotOptimize(servotrim::parseSampleLine(history, line));
            } else if (auto p = tql::readParamReply(line)) {
                benchmark::DoNotOptimize(p);
            } else if (auto s = tql::readStatusWord(line)) {
                benchmark::DoNotOptimize(s);
            } else if (auto m = tql::readMonitorReply(line)) {
                benchmark::DoNotOptimize(m);
            } else if (auto in = tql::readInputState(line)) {
                benchmark::DoNotOptimize(in);
            } else if (auto id = tql::readIdentity(line)) {
                benchmark::DoNotOptimize(id);
            } else if (auto pt = tql::readPointReply(line)) {
                benchmark::DoNotOptimize(pt);
            } else {
                // Reached only after seven failed tests; the answer is kept from being optimised
                // away but selects nothing further.
                benchmark::DoNotOptimize(tql::isParamListingLine(line));
            }
        }
        benchmark::ClobberMemory();
    }
    // Counts lines, not batches: 1000 iterations report 10000 items, so the rate compares with the
    // single-line benchmarks.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLines.size()));
}
BENCHMARK(BM_ReadersMixedBatch);

} // namespace
