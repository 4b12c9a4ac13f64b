// Feeds arbitrary bytes to TCompressStream::UnpackStream. Errors must be
// Hoverlux::Exception. The same bytes, taken as a file's content, must also
// come back unchanged through PackStream and UnpackStream.

#include "core/Exception.h"
#include "core/FileSrc.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Takes what it is given and keeps only the count, so that a container that
// unpacks to many pieces costs no memory.
class CountingSink : public QIODevice
{
public:
    CountingSink() { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }
    qint64 written = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        written += size;
        return size;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    {
        QBuffer source;
        source.setData(bytes);
        source.open(QIODevice::ReadOnly);
        CountingSink sink;
        try {
            TCompressStream().UnpackStream(source, sink);
        } catch (const Hoverlux::Exception &) { }
        // Every block costs at least five bytes of input and gives at most
        // one work area of output.
        if (sink.written > qint64(size / 5 + 1) * TCompressStream::kMaxBlock) {
            std::fprintf(
                stderr, "unpacked %lld bytes from %zu\n", static_cast<long long>(sink.written), size);
            std::abort();
        }
    }

    QBuffer plain;
    plain.setData(bytes);
    plain.open(QIODevice::ReadOnly);
    QBuffer packed;
    packed.open(QIODevice::ReadWrite);
    TCompressStream().PackStream(plain, packed, qint64(size));
    packed.seek(0);
    QBuffer unpacked;
    unpacked.open(QIODevice::WriteOnly);
    TCompressStream().UnpackStream(packed, unpacked);
    if (unpacked.data() != bytes || !packed.atEnd()) {
        std::fprintf(stderr, "round trip changed %zu bytes\n", size);
        std::abort();
    }
    return 0;
}
