// The "PMCS10" container against zlib itself: TCompressStream's PackStream and
// UnpackStream from memory to memory, and zlib's deflate and inflate of the
// same data as one stream at the same level, for compressible and
// incompressible data. Each run also notes the resident memory that the work
// adds beyond its input and output, which should not grow with the size.

#include "BenchTable.h"
#include "CollectingReporter.h"
#include "FileSrc.h"

#include <QBuffer>

#include <zlib.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr qint64 MiB = 1024 * 1024;

struct DataSize
{
    const char *label;
    qint64 bytes;
};

constexpr DataSize dataSizes[] = { { "1 MB", MiB }, { "16 MB", 16 * MiB }, { "256 MB", 256 * MiB } };

enum class Kind { Compressible, Incompressible };

const char *labelOf(Kind kind)
{
    return kind == Kind::Compressible ? "compressible" : "incompressible";
}

// Deterministic bytes: text made of 512 words built from syllables, the
// common ones often, with numbers and line breaks among them (it deflates to
// about a third), or the output of xorshift (which does not deflate at all).
class ByteSource
{
public:
    explicit ByteSource(Kind kind)
        : m_kind(kind)
    {
        if (kind == Kind::Incompressible)
            return;
        static const char *const syllables[]
            = { "ro", "ll", "ov", "er", "im", "ag", "e ", "pi", "ct", "ur", "bu", "tt", "on", "li", "nk",
                  "sc", "ri", "pt", "pa", "ge", "mo", "us", "do", "wn", "cl", "ic", "k ", "th", "in", "an" };
        for (quint64 i = 0; i < vocabularySize; ++i) {
            std::string word;
            for (quint64 n = 1 + next() % 4; n > 0; --n)
                word += syllables[next() % std::size(syllables)];
            word += next() % 8 == 0 ? ",\r\n" : " ";
            m_vocabulary.push_back(word);
        }
    }

    void fill(char *data, qint64 size)
    {
        for (qint64 i = 0; i < size;) {
            if (m_used == m_pending.size()) {
                m_pending = m_kind == Kind::Compressible ? nextWord() : nextRandom();
                m_used = 0;
            }
            const qint64 piece = std::min<qint64>(qint64(m_pending.size() - m_used), size - i);
            std::memcpy(data + i, m_pending.data() + m_used, size_t(piece));
            m_used += size_t(piece);
            i += piece;
        }
    }

private:
    static constexpr quint64 vocabularySize = 512;

    quint64 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }

    std::string nextWord()
    {
        // The product of two uniform picks favours the first words.
        const quint64 pick = (next() % vocabularySize) * (next() % vocabularySize) / vocabularySize;
        std::string word = m_vocabulary[pick];
        if (next() % 16 == 0)
            word += std::to_string(next() % 100000) + " ";
        return word;
    }

    std::string nextRandom()
    {
        std::string bytes(4096, '\0');
        for (size_t i = 0; i < bytes.size(); i += 8) {
            const quint64 word = next();
            std::memcpy(bytes.data() + i, &word, 8);
        }
        return bytes;
    }

    Kind m_kind;
    quint64 m_state = 0x9E3779B97F4A7C15ULL;
    std::vector<std::string> m_vocabulary;
    std::string m_pending;
    size_t m_used = 0;
};

QByteArray makeData(Kind kind, qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    ByteSource(kind).fill(data.data(), size);
    return data;
}

// The level the container deflates at: the zlib level whose output for a
// sample that fits one piece equals the container's first payload (the
// highest, should two levels agree). The payload's first byte marks how the
// piece is kept, 1 being deflated.
int containerLevel()
{
    const QByteArray sample = makeData(Kind::Compressible, 30000);
    QBuffer source;
    source.setData(sample);
    source.open(QIODevice::ReadOnly);
    QBuffer packed;
    packed.open(QIODevice::ReadWrite);
    TCompressStream().PackStream(source, packed, sample.size());
    const QByteArray container = packed.data();
    if (container.size() < 15 || container.at(14) != 1)
        return -1;
    const QByteArray payload = container.mid(15);
    for (int level = 9; level >= 1; --level) {
        uLongf size = compressBound(uLong(sample.size()));
        QByteArray deflated(qsizetype(size), Qt::Uninitialized);
        if (compress2(reinterpret_cast<Bytef *>(deflated.data()), &size,
                reinterpret_cast<const Bytef *>(sample.constData()), uLong(sample.size()), level)
            != Z_OK)
            continue;
        if (payload == deflated.left(qsizetype(size)))
            return level;
    }
    return -1;
}

int g_level = Z_BEST_COMPRESSION;

// Deflates all of input into output (sized by deflateBound) as one stream.
qint64 zlibDeflate(const QByteArray &input, QByteArray &output)
{
    z_stream z {};
    if (deflateInit(&z, g_level) != Z_OK)
        throw std::runtime_error("deflateInit failed");
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    z.avail_in = uInt(input.size());
    z.next_out = reinterpret_cast<Bytef *>(output.data());
    z.avail_out = uInt(output.size());
    const int result = deflate(&z, Z_FINISH);
    const qint64 produced = qint64(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    return produced;
}

qint64 zlibInflate(const QByteArray &input, qint64 inputSize, QByteArray &output)
{
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        throw std::runtime_error("inflateInit failed");
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    z.avail_in = uInt(inputSize);
    z.next_out = reinterpret_cast<Bytef *>(output.data());
    z.avail_out = uInt(output.size());
    const int result = inflate(&z, Z_FINISH);
    const qint64 produced = qint64(z.total_out);
    inflateEnd(&z);
    if (result != Z_STREAM_END)
        throw std::runtime_error("inflate did not finish");
    return produced;
}

long statusKilobytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length);
    return -1;
}

// The resident memory that the work adds at its peak, in bytes, on top of
// what is resident already (input and output included, their pages touched
// beforehand); -1 when the kernel does not let the peak be reset. Memory
// freed earlier goes back to the system first, so that reusing it counts.
class PeakMemory
{
public:
    PeakMemory()
    {
        malloc_trim(0);
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        m_before = clear ? statusKilobytes("VmRSS:") : -1;
    }

    double addedBytes() const
    {
        const long peak = statusKilobytes("VmHWM:");
        return m_before < 0 || peak < 0 ? -1 : double(peak - m_before) * 1024.0;
    }

private:
    long m_before = -1;
};

// The data of one size and kind, and what the container and zlib made of it.
struct Corpus
{
    QByteArray input;
    QByteArray container;
    QByteArray deflated;
    qint64 deflatedSize = 0;
};

Corpus &corpus(Kind kind, const DataSize &size)
{
    static std::map<std::pair<int, qint64>, Corpus> corpora;
    Corpus &entry = corpora[{ int(kind), size.bytes }];
    if (entry.input.isEmpty()) {
        entry.input = makeData(kind, size.bytes);
        QBuffer source;
        source.setData(entry.input);
        source.open(QIODevice::ReadOnly);
        QBuffer packed(&entry.container);
        packed.open(QIODevice::WriteOnly);
        TCompressStream().PackStream(source, packed, size.bytes);
        packed.close();
        entry.deflated.resize(qsizetype(deflateBound(nullptr, uLong(size.bytes))));
        entry.deflatedSize = zlibDeflate(entry.input, entry.deflated);

        // What is measured must be right: both give the input back.
        QBuffer containerSource(&entry.container);
        containerSource.open(QIODevice::ReadOnly);
        QByteArray unpacked;
        QBuffer unpackedSink(&unpacked);
        unpackedSink.open(QIODevice::WriteOnly);
        TCompressStream().UnpackStream(containerSource, unpackedSink);
        QByteArray inflated(size.bytes, Qt::Uninitialized);
        if (unpacked != entry.input || zlibInflate(entry.deflated, entry.deflatedSize, inflated) != size.bytes
            || inflated != entry.input)
            throw std::runtime_error("a round trip did not give the input back");
    }
    return entry;
}

std::string name(const char *operation, const char *who, Kind kind, const DataSize &size)
{
    return std::string(operation) + "/" + who + "/" + labelOf(kind) + "/" + size.label;
}

void packHoverlux(benchmark::State &state, Kind kind, DataSize size)
{
    const Corpus &data = corpus(kind, size);
    QByteArray output(data.container.size(), '\0');
    const PeakMemory peak;
    for (auto _ : state) {
        QBuffer source;
        source.setData(data.input);
        source.open(QIODevice::ReadOnly);
        QBuffer dest(&output);
        dest.open(QIODevice::WriteOnly);
        TCompressStream().PackStream(source, dest, size.bytes);
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["peak"] = peak.addedBytes();
    state.SetBytesProcessed(state.iterations() * size.bytes);
    state.counters["out"] = double(data.container.size()) / double(size.bytes);
}

void packZlib(benchmark::State &state, Kind kind, DataSize size)
{
    const Corpus &data = corpus(kind, size);
    QByteArray output(data.deflated.size(), '\0');
    const PeakMemory peak;
    for (auto _ : state)
        benchmark::DoNotOptimize(zlibDeflate(data.input, output));
    state.counters["peak"] = peak.addedBytes();
    state.SetBytesProcessed(state.iterations() * size.bytes);
    state.counters["out"] = double(data.deflatedSize) / double(size.bytes);
}

void unpackHoverlux(benchmark::State &state, Kind kind, DataSize size)
{
    const Corpus &data = corpus(kind, size);
    QByteArray output(size.bytes, '\0');
    const PeakMemory peak;
    for (auto _ : state) {
        QBuffer source;
        source.setData(data.container);
        source.open(QIODevice::ReadOnly);
        QBuffer dest(&output);
        dest.open(QIODevice::WriteOnly);
        TCompressStream().UnpackStream(source, dest);
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["peak"] = peak.addedBytes();
    state.SetBytesProcessed(state.iterations() * size.bytes);
}

void unpackZlib(benchmark::State &state, Kind kind, DataSize size)
{
    const Corpus &data = corpus(kind, size);
    QByteArray output(size.bytes, '\0');
    const PeakMemory peak;
    for (auto _ : state)
        benchmark::DoNotOptimize(zlibInflate(data.deflated, data.deflatedSize, output));
    state.counters["peak"] = peak.addedBytes();
    state.SetBytesProcessed(state.iterations() * size.bytes);
}

std::string throughput(double bytes, double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f MB/s", bytes / seconds / 1e6);
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string table = BenchTable::takeTableArgument(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        const int level = containerLevel();
        if (level > 0)
            g_level = level;
        std::printf(
            "The container deflates at level %d%s\n", g_level, level > 0 ? "" : " (assumed, not detected)");

        for (const Kind kind : { Kind::Compressible, Kind::Incompressible }) {
            for (const DataSize &size : dataSizes) {
                const int repetitions = size.bytes >= 256 * MiB ? 1 : 3;
                const auto add = [&](const std::string &benchmarkName, auto function) {
                    auto *benchmark
                        = benchmark::RegisterBenchmark(benchmarkName.c_str(), function, kind, size);
                    benchmark->Unit(benchmark::kMillisecond)->Repetitions(repetitions);
                    if (repetitions > 1)
                        benchmark->ReportAggregatesOnly(true);
                };
                add(name("pack", "hoverlux", kind, size), packHoverlux);
                add(name("pack", "zlib", kind, size), packZlib);
                add(name("unpack", "hoverlux", kind, size), unpackHoverlux);
                add(name("unpack", "zlib", kind, size), unpackZlib);
            }
        }
        CollectingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);

        std::vector<BenchTable::Row> peaks;
        for (const char *operation : { "pack", "unpack" }) {
            for (const Kind kind : { Kind::Compressible, Kind::Incompressible }) {
                for (const DataSize &size : dataSizes) {
                    const std::string ours = name(operation, "hoverlux", kind, size);
                    const std::string theirs = name(operation, "zlib", kind, size);
                    if (!reporter.has(ours) || !reporter.has(theirs))
                        continue;
                    const auto &h = reporter.result(ours);
                    const auto &z = reporter.result(theirs);
                    std::string note = throughput(double(size.bytes), h.seconds) + " vs "
                        + throughput(double(size.bytes), z.seconds);
                    if (h.counters.count("out") && z.counters.count("out")) {
                        char sizes[64];
                        std::snprintf(sizes, sizeof sizes, "; output %.1f%% vs %.1f%%",
                            100 * h.counters.at("out"), 100 * z.counters.at("out"));
                        note += sizes;
                    }
                    const std::string subject
                        = std::string(std::string(operation) == "pack" ? "PackStream" : "UnpackStream") + ", "
                        + labelOf(kind) + ", " + size.label;
                    BenchTable::append(table,
                        { "Container", subject, h.seconds, z.seconds, BenchTable::Unit::Seconds, "", note });
                    peaks.push_back({ "Container", "peak memory added, " + subject, h.counters.at("peak"),
                        z.counters.at("peak"), BenchTable::Unit::Bytes, "flat", "" });
                }
            }
        }
        if (!peaks.empty() && peaks.front().hoverlux < 0)
            std::printf("Peak memory not measured: /proc/self/clear_refs cannot be written here\n");
        else
            for (const BenchTable::Row &row : peaks)
                BenchTable::append(table, row);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_container: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
