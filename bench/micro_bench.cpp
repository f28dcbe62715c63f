// Micro-benchmarks of the hot pieces: the signature line reader and matcher,
// and the section rows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "capture.h"
#include "image/sections.h"
#include "output/output.h"
#include "report/report.h"
#include "signature/block_marks.h"
#include "signature/line_scan.h"
#include "signature/signature.h"

namespace {

vexa::CodeDump TypicalCode() {
    const unsigned char bytes[] = {0x55, 0x8B, 0xEC, 0x6A, 0xFF, 0x68, 0x00, 0x20, 0x40, 0x00, 0x68,
                                   0x10, 0x12, 0x40, 0x00, 0x64, 0xA1, 0x00, 0x00, 0x00, 0x00, 0x50,
                                   0x64, 0x89, 0x25, 0x00, 0x00, 0x00, 0x00, 0x83, 0xEC, 0x58};
    vexa::CodeDump code;
    for (std::size_t k = 0; k < code.size(); ++k) code[k] = bytes[k];
    return code;
}

std::string SignatureText(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += "Packer " + std::to_string(i % 997) + ".x by Someone, " +
                (i % 2 ? "60 BE ?? ?? ?? ?? 8D BE ?? ?? ?? ?? 57 83 CD FF EB 10\r\n"
                       : "55 8B EC 83 C4 F0 B8 ?? ?? ?? ?? E8\r\n");
    }
    text += "Example Compiler 6, 55 8B EC 6A FF 68 ?? ?? ?? ?? 68 ?? ?? ?? ?? 64 A1\r\n";
    return text;
}

// The whole identification over a signature file in a temporary folder.
void BM_IdentifyCodeDump(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vexa-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string text = SignatureText(static_cast<int>(state.range(0)));
    std::ofstream(folder / "VEXA.SIG", std::ios::binary) << text;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const vexa::CodeDump code = TypicalCode();
    for (auto _ : state) {
        std::string out =
            vexa_test::Captured([&](vexa::Output& output) { vexa::IdentifyCodeDump(output, code); });
        benchmark::DoNotOptimize(out);
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_IdentifyCodeDump)->Arg(4000)->Arg(100000);

// One whole line at a time through the scorer the reader uses inside a
// block, in memory.
void BM_ScoreWholeLines(benchmark::State& state) {
    const std::string text = SignatureText(4000);
    const vexa::CodeDump code = TypicalCode();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (auto _ : state) {
        std::uint64_t best = 0;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\r', start);
            const std::size_t comma = text.find(',', start);
            const std::size_t stop = comma < end ? comma : end;
            best = std::max(best, vexa::ScoreWholeLine(bytes + start, bytes + end, bytes + stop, code).count);
            start = end + 2;
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ScoreWholeLines);

// One line at a time through the streaming scanner, pattern and score, in
// memory.
void BM_ScanSignatureLines(benchmark::State& state) {
    const std::string text = SignatureText(4000);
    const vexa::CodeDump code = TypicalCode();
    for (auto _ : state) {
        vexa::SignaturePattern pattern;
        pattern.fill(' ');
        std::uint64_t best = 0;
        vexa::LineScan scan;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\r', start);
            vexa::StartLineScan(scan, &code, static_cast<std::int64_t>(start));
            vexa::FeedLineScan(scan, reinterpret_cast<const std::uint8_t*>(text.data() + start), end - start);
            const std::optional<vexa::SignatureLine> line = vexa::FinishLineScan(scan);
            if (line) {
                vexa::BuildSignaturePattern(*line, code, pattern);
                best = std::max(best, vexa::MatchCount(*line, pattern, code));
            }
            start = end + 2;
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ScanSignatureLines);

// The pass that marks the CRs and the commas of a 64 KiB block, with
// each marker this build and processor offer (0 is the byte-by-byte one).
void BM_MarkBlock(benchmark::State& state) {
    std::string text = SignatureText(2000);
    text.resize(65536, ' ');
    vexa::ChunkMarker markers[3];
    const std::size_t count = vexa::AvailableChunkMarkers(markers);
    const auto which = static_cast<std::size_t>(state.range(0));
    if (which >= count) {
        state.SkipWithError("marker not available here");
        return;
    }
    vexa::BlockMarks marks;
    vexa::PrepareBlockMarks(marks, text.size());
    for (auto _ : state) {
        vexa::MarkBlockWith(marks, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                            markers[which]);
        benchmark::DoNotOptimize(marks.usable);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_MarkBlock)->Arg(0)->Arg(1)->Arg(2);

void BM_SectionRows(benchmark::State& state) {
    vexa::SectionTable table(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::uint32_t values[5] = {0, 0x1800, static_cast<std::uint32_t>(0x1000 * (i + 1)), 0x200,
                                         static_cast<std::uint32_t>(0x400 + 0x200 * i)};
        table[i].bytes[0] = '.';
        table[i].bytes[1] = 's';
        for (std::size_t f = 1; f < 5; ++f) {
            for (std::size_t k = 0; k < 4; ++k)
                table[i].bytes[4 + 4 * f + k] = static_cast<std::uint8_t>(values[f] >> (8 * k));
        }
    }
    for (auto _ : state) {
        std::string out =
            vexa_test::Captured([&](vexa::Output& output) { vexa::WriteSectionListing(output, table); });
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SectionRows)->Arg(65535);

}  // namespace

BENCHMARK_MAIN();
