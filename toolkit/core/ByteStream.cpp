/*
 * Turns QIODevice's partial reads and writes into all-or-nothing steps that throw when bytes are
 * missing. Bytes enter through readExact and leave through the pointer form of writeExact;
 * integers pass through a small local array on the way, so the stored order does not depend on the
 * machine. After an exception the device stays wherever the transfer stopped, and nothing is
 * rewound.
 */
#include "core/ByteStream.h"

#include "core/Exception.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>

namespace Hoverlux {

namespace {

constexpr qint64 kChunk = 64 * 1024;

template <typename T> T readLittleEndian(QIODevice &source)
{
    char le[sizeof(T)];
    readExact(source, le, sizeof le);
    return qFromLittleEndian<T>(le);
}

template <typename T> void writeLittleEndian(QIODevice &dest, T value)
{
    char le[sizeof(T)];
    qToLittleEndian<T>(value, le);
    writeExact(dest, le, sizeof le);
}

} // namespace

void readError()
{
    throw Exception(QStringLiteral("Stream read error"));
}

void writeError()
{
    throw Exception(QStringLiteral("Stream write error"));
}

void readExact(QIODevice &source, char *data, qint64 size)
{
    // One read may return fewer bytes than asked for, so it repeats until size is used up. Zero
    // bytes count as failure too: it does not wait for a device whose data comes later.
    while (size > 0) {
        const qint64 got = source.read(data, size);
        if (got <= 0)
            readError();
        data += got;
        size -= got;
    }
}

void writeExact(QIODevice &dest, const char *data, qint64 size)
{
    // A zero size writes nothing and cannot fail. A short write is an error at once, with no
    // second attempt for the rest.
    if (size > 0 && dest.write(data, size) != size)
        writeError();
}

void writeExact(QIODevice &dest, const QByteArray &data)
{
    writeExact(dest, data.constData(), data.size());
}

quint8 readUInt8(QIODevice &source)
{
    char c = 0;
    readExact(source, &c, 1);
    return quint8(c);
}

qint32 readInt32(QIODevice &source)
{
    return readLittleEndian<qint32>(source);
}

qint64 readInt64(QIODevice &source)
{
    return readLittleEndian<qint64>(source);
}

void writeUInt8(QIODevice &dest, quint8 value)
{
    const char c = char(value);
    writeExact(dest, &c, 1);
}

void writeInt32(QIODevice &dest, qint32 value)
{
    writeLittleEndian(dest, value);
}

void writeInt64(QIODevice &dest, qint64 value)
{
    writeLittleEndian(dest, value);
}

QByteArray readBytes(QIODevice &source, qint64 size)
{
    QByteArray data;
    while (data.size() < size) {
        const qint64 offset = data.size();
        const qint64 piece = std::min(kChunk, size - offset);
        // Grows only by the next piece, and readExact must fill that before more is allocated. For
        // 100000 bytes the pieces are 65536 and 34464.
        data.resize(offset + piece);
        readExact(source, data.data() + offset, piece);
    }
    return data;
}

void skipExact(QIODevice &source, qint64 size)
{
    char scratch[4096];
    while (size > 0) {
        const qint64 piece = std::min<qint64>(sizeof scratch, size);
        readExact(source, scratch, piece);
        size -= piece;
    }
}

void copyExact(QIODevice &source, QIODevice &dest, qint64 count)
{
    char buffer[32 * 1024];
    while (count > 0) {
        const qint64 piece = std::min<qint64>(sizeof buffer, count);
        readExact(source, buffer, piece);
        writeExact(dest, buffer, piece);
        count -= piece;
    }
}

} // namespace Hoverlux
