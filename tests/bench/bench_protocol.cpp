// Decoding speed of a login-sized burst of server messages: the frame decoder over the stream
// as the socket hands it over, then every field read with the typed reads, as the client's
// handlers do. Compared with a plain copy of the same bytes.
//
// Both sides of a ratio swing on a shared machine, so every benchmark whose time enters a figure
// runs kRepetitions times, the repetitions of all of them shuffled together (so that a busy
// moment of the machine falls on any of them alike), and each figure is worked out from the
// median time of each side's repetitions: the same statistic for the decoding and the copy.
// Last line: {"decode_mb_s": ..., "decode_ratio_vs_memcpy": ..., "decode_fields_mb_s": ...,
//             "decode_fields_ratio_vs_memcpy": ..., "decode_generic_mb_s": ...}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "protocol/Catalogue.h"
#include "protocol/Codec.h"
#include "protocol/FrameDecoder.h"
#include "protocol/MessageIds.h"
#include "protocol/PacketQueue.h"
#include "protocol/PacketReader.h"
#include "protocol/ReadPlan.h"
#include "tests/bench/BenchSupport.h"
#include "tests/protocol/SampleValues.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& burst, std::int32_t id, int times = 1, std::int64_t repeatCount = 2) {
    const protocol::MessageSpec& spec = *protocol::FindMessage(id);
    for (int i = 0; i < times; ++i) {
        auto values = protocol::testing::SampleValues(spec, {repeatCount, 0});
        auto frame = protocol::EncodeFrame(spec.name, values);
        burst.insert(burst.end(), frame.value->begin(), frame.value->end());
    }
}

// What the server sends right after a login: the account, a full bag, every hero, the teams,
// shops, sign-in, counters, clan, mail, tasks, achievements and the event notice.
const Bytes& LoginBurst() {
    static const Bytes burst = [] {
        Bytes bytes;
        Append(bytes, MSG_SC_USERLOGINRET);
        Append(bytes, MSG_SC_USERID);
        Append(bytes, MSG_SC_ACTORINFO);
        Append(bytes, MSG_SC_PACKAGEINFO, 1, 150);
        Append(bytes, MSG_SC_HEROINFO, 1, 25);
        for (std::int32_t id :
             {MSG_SC_GUAJIMAP,     MSG_SC_GUAJIHERO, MSG_SC_GUAJICOUNT,     MSG_SC_PKBOSSHERO,
              MSG_SC_PKSORTHERO,   MSG_SC_SHOPNUM,   MSG_SC_QIANDAO,        MSG_SC_BAOWUDATA,
              MSG_SC_SGZTNUM,      MSG_SC_PAYINFO,   MSG_SC_BUYQUICKBATTLE, MSG_SC_XFZCRESET,
              MSG_SC_BOSSNUM,      MSG_SC_PKSORTNUM, MSG_SC_CANGUAJIMAPID,  MSG_SC_MYFACTIONID,
              MSG_SC_OFFLINEPRIZE, MSG_SC_NEWMAIL,   MSG_SC_PARTYMSGEND,    MSG_SC_FACTIONBATSTATUS,
              MSG_SC_BATTLEINIT}) {
            Append(bytes, id);
        }
        Append(bytes, MSG_SC_SHOPDATA, 18);
        Append(bytes, MSG_SC_MAILTITLE, 10);
        Append(bytes, MSG_SC_TASKDATA, 20);
        Append(bytes, MSG_SC_ACHIEVEDATA, 30);
        Append(bytes, MSG_SC_PARTYMSG, 2);
        return bytes;
    }();
    return burst;
}

// Reads one payload field by field with the typed reads, following its compiled layout.
class TypedReads {
public:
    std::uint64_t read(std::span<const std::uint8_t> payload) {
        protocol::PacketReader reader(payload);
        const protocol::ReadPlan* plan = protocol::ReadPlanFor(reader.readInt32());
        if (!plan) return 0;
        Sum sum;
        protocol::PlanRunner<Sum> runner(reader, sum);
        runner.run(*plan);
        return sum.total;
    }

private:
    struct Sum {
        std::uint64_t total = 0;
        void number(protocol::FieldType, std::int64_t value) {
            total += static_cast<std::uint64_t>(value);
        }
        void text(std::string_view value) { total += value.size(); }
        void capped() {}
    };
};

// The stream as a socket hands it over: reads of up to 16 KiB.
constexpr std::size_t kReadChunk = 16 * 1024;

// Splits the stream into packets and queues them, as the bridge does with each read; `each`
// then sees every packet as GetNetPack hands it out.
template <typename Each>
void DecodeBurst(const Bytes& burst, protocol::FrameDecoder& decoder, protocol::PacketQueue& queue,
                 Each each) {
    decoder.reset();
    for (std::size_t at = 0; at < burst.size(); at += kReadChunk) {
        auto chunk = std::span(burst).subspan(at, std::min(kReadChunk, burst.size() - at));
        decoder.feed(chunk, queue);
    }
    while (auto packet = queue.next())
        each(*packet);
}

// The bridge's decoding: frames found, packets queued and handed out.
void BM_Decode(benchmark::State& state) {
    const Bytes& burst = LoginBurst();
    protocol::FrameDecoder decoder;
    protocol::PacketQueue queue;
    for (auto _ : state) {
        std::size_t packets = 0;
        DecodeBurst(burst, decoder, queue, [&](std::span<const std::uint8_t>) { ++packets; });
        benchmark::DoNotOptimize(packets);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * burst.size()));
}

// The same, and every field of every packet read with the typed reads.
void BM_DecodeFields(benchmark::State& state) {
    const Bytes& burst = LoginBurst();
    protocol::FrameDecoder decoder;
    protocol::PacketQueue queue;
    TypedReads reads;
    for (auto _ : state) {
        std::uint64_t sum = 0;
        DecodeBurst(burst, decoder, queue,
                    [&](std::span<const std::uint8_t> packet) { sum += reads.read(packet); });
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * burst.size()));
}

void BM_DecodeGeneric(benchmark::State& state) {
    const Bytes& burst = LoginBurst();
    for (auto _ : state) {
        protocol::FrameDecoder decoder;
        std::size_t values = 0;
        decoder.feed(burst, [&](std::span<const std::uint8_t> payload) {
            values += protocol::DecodePayload(payload).value->values.size();
        });
        benchmark::DoNotOptimize(values);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * burst.size()));
}

void BM_Memcpy(benchmark::State& state) {
    const Bytes& burst = LoginBurst();
    Bytes copy(burst.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), burst.data(), burst.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * burst.size()));
}

constexpr int kRepetitions = 15;
constexpr double kRepetitionSeconds = 0.1;

BENCHMARK(BM_Decode)->Repetitions(kRepetitions)->MinTime(kRepetitionSeconds);
BENCHMARK(BM_DecodeFields)->Repetitions(kRepetitions)->MinTime(kRepetitionSeconds);
BENCHMARK(BM_DecodeGeneric)->Repetitions(kRepetitions)->MinTime(kRepetitionSeconds);
BENCHMARK(BM_Memcpy)->Repetitions(kRepetitions)->MinTime(kRepetitionSeconds);

// The spread of a benchmark's repetitions, for the log.
void LogRepetitions(const FigureReporter& reporter, const std::string& function) {
    auto found = reporter.repetitions.find(function);
    if (found == reporter.repetitions.end() || found->second.empty()) return;
    const auto [least, most] = std::minmax_element(found->second.begin(), found->second.end());
    std::cerr << function << ": median " << reporter.median(function) * 1e9 << " ns, "
              << found->second.size() << " repetitions from " << *least * 1e9 << " to "
              << *most * 1e9 << " ns\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Repetitions interleaved unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    const bool chosen = std::any_of(args.begin(), args.end(), [](const char* arg) {
        return std::string_view(arg).starts_with("--benchmark_enable_random_interleaving");
    });
    if (!chosen) args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    // No colours: the figures must be the last line as plain text.
    FigureReporter reporter(benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double megabytes = static_cast<double>(LoginBurst().size()) / 1e6;
    double decode = reporter.median("BM_Decode");
    double fields = reporter.median("BM_DecodeFields");
    double generic = reporter.median("BM_DecodeGeneric");
    double copy = reporter.median("BM_Memcpy");
    std::cerr << "login burst: " << LoginBurst().size() << " bytes\n";
    for (const char* function : {"BM_Decode", "BM_DecodeFields", "BM_DecodeGeneric", "BM_Memcpy"})
        LogRepetitions(reporter, function);
    std::cout << "{\"decode_mb_s\": " << (decode > 0 ? megabytes / decode : 0)
              << ", \"decode_ratio_vs_memcpy\": " << (copy > 0 ? decode / copy : 0)
              << ", \"decode_fields_mb_s\": " << (fields > 0 ? megabytes / fields : 0)
              << ", \"decode_fields_ratio_vs_memcpy\": " << (copy > 0 ? fields / copy : 0)
              << ", \"decode_generic_mb_s\": " << (generic > 0 ? megabytes / generic : 0) << "}"
              << std::endl;
    return 0;
}
