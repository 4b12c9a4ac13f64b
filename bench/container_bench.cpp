// The "PMCS10" container against zlib itself doing the same work:
// TCompressStream's PackStream and UnpackStream from memory to memory, and
// zlib's deflate and inflate of the same pieces (the container's piece size,
// each piece a stream of its own) at the same level, for compressible and
// incompressible data. The two sides run in turn, run for run. zlib's deflate
// of the whole input as one stream is noted beside: it compresses better and
// costs more, which is a property of the format, not of the code. The
// resident memory that one call adds beyond its input and output is noted
// too; it should not grow with the size.

#include "BenchTable.h"
#include "InTurns.h"
#include "core/FileSrc.h"

#include <QBuffer>

#include <zlib.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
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

// The container of input, from memory to memory, into output (replaced).
void packInto(const QByteArray &input, QByteArray &output)
{
    QBuffer source;
    source.setData(input);
    source.open(QIODevice::ReadOnly);
    QBuffer dest(&output);
    dest.open(QIODevice::WriteOnly);
    TCompressStream().PackStream(source, dest, input.size());
}

void unpackInto(const QByteArray &container, QByteArray &output)
{
    QBuffer source;
    source.setData(container);
    source.open(QIODevice::ReadOnly);
    QBuffer dest(&output);
    dest.open(QIODevice::WriteOnly);
    TCompressStream().UnpackStream(source, dest);
}

// The level the container deflates at: the zlib level whose output for a
// sample that fits one piece equals the container's first payload (the
// highest, should two levels agree). The payload's first byte marks how the
// piece is kept, 1 being deflated.
int containerLevel()
{
    const QByteArray sample = makeData(Kind::Compressible, 30000);
    QByteArray container;
    packInto(sample, container);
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

// The container's piece size: the first block of incompressible data is kept
// as it is, so its payload is the mark byte and one whole piece.
qint64 containerPieceSize()
{
    const QByteArray sample = makeData(Kind::Incompressible, 200000);
    QByteArray container;
    packInto(sample, container);
    if (container.size() < 15 || container.at(14) != 0)
        return -1;
    const auto *size = reinterpret_cast<const uchar *>(container.constData() + 10);
    return qint64(size[0] | size[1] << 8 | size[2] << 16 | qint64(size[3]) << 24) - 1;
}

int g_level = Z_BEST_COMPRESSION;
qint64 g_piece = 32 * 1024;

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

// zlib doing the container's work: every piece of g_piece bytes deflated as
// a stream of its own (one z_stream, reset between pieces, as the container
// does) into output, which has room for all; each stream's size is kept in
// sizes, as the container keeps it in its block header.
qint64 zlibDeflatePieces(const QByteArray &input, QByteArray &output, std::vector<uInt> &sizes)
{
    z_stream z {};
    if (deflateInit(&z, g_level) != Z_OK)
        throw std::runtime_error("deflateInit failed");
    sizes.clear();
    qint64 produced = 0;
    for (qint64 at = 0; at < input.size(); at += g_piece) {
        deflateReset(&z);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData() + at));
        z.avail_in = uInt(std::min(g_piece, input.size() - at));
        z.next_out = reinterpret_cast<Bytef *>(output.data() + produced);
        z.avail_out = uInt(output.size() - produced);
        if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
            deflateEnd(&z);
            throw std::runtime_error("deflate of a piece did not finish");
        }
        sizes.push_back(uInt(z.total_out));
        produced += qint64(z.total_out);
    }
    deflateEnd(&z);
    return produced;
}

// The room that zlibDeflatePieces needs for an input of that size.
qint64 piecesBound(qint64 size)
{
    const qint64 pieces = (size + g_piece - 1) / g_piece;
    return pieces * qint64(deflateBound(nullptr, uLong(g_piece)));
}

qint64 zlibInflatePieces(const QByteArray &input, const std::vector<uInt> &sizes, QByteArray &output)
{
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        throw std::runtime_error("inflateInit failed");
    qint64 consumed = 0;
    qint64 produced = 0;
    for (const uInt size : sizes) {
        inflateReset(&z);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData() + consumed));
        z.avail_in = size;
        z.next_out = reinterpret_cast<Bytef *>(output.data() + produced);
        z.avail_out = uInt(std::min<qint64>(output.size() - produced, std::numeric_limits<uInt>::max()));
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) {
            inflateEnd(&z);
            throw std::runtime_error("inflate of a piece did not finish");
        }
        consumed += size;
        produced += qint64(z.total_out);
    }
    inflateEnd(&z);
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
    QByteArray pieces; // zlib, piece by piece
    std::vector<uInt> pieceSizes;
    qint64 piecesSize = 0;
    qint64 oneStreamSize = 0; // zlib, one stream
};

Corpus makeCorpus(Kind kind, const DataSize &size)
{
    Corpus corpus;
    corpus.input = makeData(kind, size.bytes);
    packInto(corpus.input, corpus.container);
    corpus.pieces.resize(qsizetype(piecesBound(size.bytes)));
    corpus.piecesSize = zlibDeflatePieces(corpus.input, corpus.pieces, corpus.pieceSizes);

    // What is measured must be right: both give the input back.
    QByteArray unpacked;
    unpackInto(corpus.container, unpacked);
    QByteArray inflated(size.bytes, Qt::Uninitialized);
    if (unpacked != corpus.input
        || zlibInflatePieces(corpus.pieces, corpus.pieceSizes, inflated) != size.bytes
        || inflated != corpus.input)
        throw std::runtime_error("a round trip did not give the input back");
    return corpus;
}

// The resident memory that one call of work adds at its peak (-1: not measurable).
double peakOf(const std::function<void()> &work)
{
    const PeakMemory peak;
    work();
    return peak.addedBytes();
}

std::string throughput(double bytes, double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f MB/s", bytes / seconds / 1e6);
    return text;
}

std::string percentOf(qint64 part, qint64 whole)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * double(part) / double(whole));
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string table = BenchTable::takeTableArgument(argc, argv);
    try {
        const int level = containerLevel();
        if (level > 0)
            g_level = level;
        const qint64 piece = containerPieceSize();
        if (piece > 0)
            g_piece = piece;
        std::printf("The container deflates pieces of %lld bytes at level %d%s\n",
            static_cast<long long>(g_piece), g_level,
            level > 0 && piece > 0 ? "" : " (assumed, not detected)");

        std::vector<BenchTable::Row> timeRows;
        std::vector<BenchTable::Row> peakRows;
        for (const Kind kind : { Kind::Compressible, Kind::Incompressible }) {
            for (const DataSize &size : dataSizes) {
                const Corpus data = makeCorpus(kind, size);
                const int runs = size.bytes >= 16 * MiB ? 5 : 11;
                const std::string what = std::string(labelOf(kind)) + ", " + size.label;
                std::printf("%s: %d runs of each side in turn\n", what.c_str(), runs);
                std::fflush(stdout);

                // Output buffers sized and touched beforehand, so that no side pays for them.
                QByteArray containerOut(data.container.size(), '\0');
                QByteArray piecesOut(qsizetype(piecesBound(size.bytes)), '\0');
                std::vector<uInt> sizes;
                const auto packOurs = [&] { packInto(data.input, containerOut); };
                const auto packZlib = [&] { zlibDeflatePieces(data.input, piecesOut, sizes); };
                QByteArray plainOut(size.bytes, '\0');
                const auto unpackOurs = [&] { unpackInto(data.container, plainOut); };
                const auto unpackZlib = [&] { zlibInflatePieces(data.pieces, data.pieceSizes, plainOut); };

                const double packPeakOurs = peakOf(packOurs);
                const double packPeakZlib = peakOf(packZlib);
                const double unpackPeakOurs = peakOf(unpackOurs);
                const double unpackPeakZlib = peakOf(unpackZlib);

                const auto once
                    = [](std::function<void()> work) { return [work] { return InTurns::secondsOf(work); }; };
                const InTurns::Times packing = InTurns::measure(runs, once(packOurs), once(packZlib));
                const InTurns::Times unpacking = InTurns::measure(runs, once(unpackOurs), once(unpackZlib));

                // The one-stream figure, once: a note, not a limit.
                piecesOut.resize(
                    std::max(piecesOut.size(), qsizetype(deflateBound(nullptr, uLong(size.bytes)))));
                qint64 oneStreamSize = 0;
                const double oneStreamSeconds
                    = InTurns::secondsOf([&] { oneStreamSize = zlibDeflate(data.input, piecesOut); });

                const double packSeconds = packing.firstMedian();
                const double packLimit = packing.secondMedian();
                timeRows.push_back({ "Container", "PackStream, " + what, packSeconds, packLimit,
                    BenchTable::Unit::Seconds, "",
                    throughput(double(size.bytes), packSeconds) + " vs "
                        + throughput(double(size.bytes), packLimit) + "; output "
                        + percentOf(data.container.size(), size.bytes) + " vs "
                        + percentOf(data.piecesSize, size.bytes)
                        + "; one stream: " + BenchTable::format(oneStreamSeconds, BenchTable::Unit::Seconds)
                        + ", " + percentOf(oneStreamSize, size.bytes) });
                const double unpackSeconds = unpacking.firstMedian();
                const double unpackLimit = unpacking.secondMedian();
                timeRows.push_back({ "Container", "UnpackStream, " + what, unpackSeconds, unpackLimit,
                    BenchTable::Unit::Seconds, "",
                    throughput(double(size.bytes), unpackSeconds) + " vs "
                        + throughput(double(size.bytes), unpackLimit) });
                peakRows.push_back({ "Container", "peak memory added, PackStream, " + what, packPeakOurs,
                    packPeakZlib, BenchTable::Unit::Bytes, "flat", "" });
                peakRows.push_back({ "Container", "peak memory added, UnpackStream, " + what, unpackPeakOurs,
                    unpackPeakZlib, BenchTable::Unit::Bytes, "flat", "" });
                std::printf("  pack %s vs %s, unpack %s vs %s\n",
                    BenchTable::format(packSeconds, BenchTable::Unit::Seconds).c_str(),
                    BenchTable::format(packLimit, BenchTable::Unit::Seconds).c_str(),
                    BenchTable::format(unpackSeconds, BenchTable::Unit::Seconds).c_str(),
                    BenchTable::format(unpackLimit, BenchTable::Unit::Seconds).c_str());
            }
        }
        // Packing rows first, then unpacking; times, then memory.
        const auto packingFirst = [](const BenchTable::Row &a, const BenchTable::Row &b) {
            return a.subject.find("Unpack") == std::string::npos
                && b.subject.find("Unpack") != std::string::npos;
        };
        std::stable_sort(timeRows.begin(), timeRows.end(), packingFirst);
        for (const BenchTable::Row &row : timeRows)
            BenchTable::append(table, row);
        std::stable_sort(peakRows.begin(), peakRows.end(), packingFirst);
        if (!peakRows.empty() && peakRows.front().hoverlux < 0)
            std::printf("Peak memory not measured: /proc/self/clear_refs cannot be written here\n");
        else
            for (const BenchTable::Row &row : peakRows)
                BenchTable::append(table, row);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_container: %s\n", error.what());
        return 1;
    }
    return 0;
}
