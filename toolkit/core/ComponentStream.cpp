/*
 * Writes and reads component data as a signature and version, names with a one-byte length, and
 * values made of a tag byte and its payload. Writer and reader mirror each other and work at the
 * device's current position, so calls must follow the stored order. On the writing side value()
 * and binary() put out the tag themselves; on the reading side the caller takes it with tag()
 * first and then passes it to value(), or calls binary() for a binary one.
 */
#include "core/ComponentStream.h"

#include "core/ByteStream.h"
#include "core/Exception.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Hoverlux {

namespace {

constexpr char kSignature[] = { 'H', 'X', 'C', 'D' };
constexpr quint8 kVersion = 1;
// The same byte as the length of an empty name, which is why shortString() returns empty at the
// end of a list. An empty name written inside a list would end it there.
constexpr quint8 kEndOfList = 0;

// The B bytes of a binary value, as a device of their own. Reads stop at the
// end of the value; the source is never read past it.
class BoundedDevice final : public QIODevice
{
public:
    // The source must already stand at the first byte of the value, because its position now
    // becomes offset 0 for seek().
    BoundedDevice(QIODevice &source, qint64 size)
        : m_source(source)
        , m_start(source.pos())
        , m_size(size)
    { }

    bool isSequential() const override { return m_source.isSequential(); }
    qint64 size() const override { return m_size; }

    qint64 bytesAvailable() const override
    {
        // For a sequential device the base class counts only what it has buffered, so the rest of
        // the value is added. For a random-access one it already works from size() and pos().
        return isSequential() ? (m_size - m_offset) + QIODevice::bytesAvailable()
                              : QIODevice::bytesAvailable();
    }

    bool seek(qint64 pos) override
    {
        // The source moves first, and m_offset follows only on success, so the two stay in step.
        // With the value starting at 100, seek(10) puts the source at 110.
        if (isSequential() || pos < 0 || pos > m_size || !m_source.seek(m_start + pos))
            return false;
        m_offset = pos;
        return QIODevice::seek(pos);
    }

    qint64 unread() const { return m_size - m_offset; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 wanted = std::min(maxSize, m_size - m_offset);
        // At the end of the value a sequential device answers -1, since 0 would mean that more may
        // come later; a random-access one answers 0.
        if (wanted <= 0)
            return isSequential() ? -1 : 0;
        const qint64 got = m_source.read(data, wanted);
        if (got > 0)
            m_offset += got;
        return got;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &m_source;
    const qint64 m_start;
    const qint64 m_size;
    qint64 m_offset = 0;
};

} // namespace

// ---------------------------------------------------------------- values

StreamValue StreamValue::fromInteger(qint64 value)
{
    StreamValue v;
    v.integer = value;
    // 2147483647 still becomes Int32, 2147483648 becomes Int64. Equality compares tags too, so
    // numbers should be built here to compare by value alone.
    v.tag = (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max())
        ? StreamTag::Int32
        : StreamTag::Int64;
    return v;
}

bool StreamValue::operator==(const StreamValue &other) const
{
    if (tag != other.tag)
        return false;
    switch (tag) {
    case StreamTag::Int32:
    case StreamTag::Int64:
        return integer == other.integer;
    case StreamTag::Double:
        // NaN is unequal to itself under ==, so two NaNs are matched explicitly.
        return real == other.real || (std::isnan(real) && std::isnan(other.real));
    case StreamTag::String:
    case StreamTag::Ident:
    case StreamTag::Binary:
        return bytes == other.bytes;
    case StreamTag::False:
    case StreamTag::True:
        // The tag is the whole value here, and the tags are already known to be equal.
        break;
    }
    return true;
}

// ---------------------------------------------------------------- writing

void ComponentStreamWriter::header()
{
    writeExact(m_device, kSignature, sizeof kSignature);
    writeUInt8(m_device, kVersion);
}

void ComponentStreamWriter::endOfList()
{
    writeUInt8(m_device, kEndOfList);
}

void ComponentStreamWriter::shortString(const QByteArray &text)
{
    // The length has to fit one byte. It counts bytes, so a name with multi-byte characters
    // reaches the limit before 255 characters.
    if (text.size() > 255) {
        throw Exception(QStringLiteral("Cannot store the name %1: it is longer than 255 bytes")
                            .arg(QString::fromUtf8(text)));
    }
    writeUInt8(m_device, quint8(text.size()));
    writeExact(m_device, text);
}

void ComponentStreamWriter::length(qint64 size)
{
    if (size > std::numeric_limits<qint32>::max())
        writeError();
    writeInt32(m_device, qint32(size));
}

void ComponentStreamWriter::value(const StreamValue &v)
{
    writeUInt8(m_device, quint8(v.tag));
    switch (v.tag) {
    case StreamTag::False:
    case StreamTag::True:
        break;
    case StreamTag::Int32:
        writeInt32(m_device, qint32(v.integer));
        break;
    case StreamTag::Int64:
        writeInt64(m_device, v.integer);
        break;
    case StreamTag::Double: {
        qint64 raw = 0;
        static_assert(sizeof raw == sizeof v.real);
        // The double goes out as its bit pattern through the integer writer, which fixes the byte
        // order and keeps NaN and negative zero as they are.
        std::memcpy(&raw, &v.real, sizeof raw);
        writeInt64(m_device, raw);
        break;
    }
    case StreamTag::String:
    case StreamTag::Binary:
        length(v.bytes.size());
        writeExact(m_device, v.bytes);
        break;
    case StreamTag::Ident:
        shortString(v.bytes);
        break;
    }
}

void ComponentStreamWriter::binary(const StreamBytesProc &writeData)
{
    writeUInt8(m_device, quint8(StreamTag::Binary));
    // A sequential device cannot go back to fill in the length, so the data is collected in memory
    // first.
    if (m_device.isSequential()) {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        writeData(buffer);
        length(buffer.size());
        writeExact(m_device, buffer.data());
        return;
    }
    // B is known only once the data is written: leave room, then go back.
    const qint64 lengthAt = m_device.pos();
    writeInt32(m_device, 0);
    const qint64 start = m_device.pos();
    // The size is taken from the position afterwards, so writeData must leave the device at the
    // end of its data. With the length field at 10, data starts at 14; if it ends at 34, 20 is
    // written at 10 and the device returns to 34.
    writeData(m_device);
    const qint64 end = m_device.pos();
    if (!m_device.seek(lengthAt))
        writeError();
    length(end - start);
    if (!m_device.seek(end))
        writeError();
}

// ---------------------------------------------------------------- reading

void ComponentStreamReader::header()
{
    char header[sizeof kSignature + 1];
    readExact(m_device, header, sizeof header);
    if (std::memcmp(header, kSignature, sizeof kSignature) != 0
        || quint8(header[sizeof kSignature]) != kVersion)
        throw Exception(QStringLiteral("Invalid stream format"));
}

// A length field: negative, or more than the device still holds, is malformed.
qint64 ComponentStreamReader::length()
{
    const qint64 size = readInt32(m_device);
    // A sequential device cannot tell how much it holds, so there only a negative size is caught
    // here and a too large one fails while reading.
    if (size < 0 || (!m_device.isSequential() && size > m_device.size() - m_device.pos()))
        readError();
    return size;
}

QByteArray ComponentStreamReader::shortString()
{
    return readBytes(m_device, readUInt8(m_device));
}

StreamTag ComponentStreamReader::tag()
{
    const quint8 raw = readUInt8(m_device);
    // The payload's size depends on the tag, so an unknown tag leaves no way to find the next item
    // and reading has to stop.
    switch (StreamTag(raw)) {
    case StreamTag::False:
    case StreamTag::True:
    case StreamTag::Int32:
    case StreamTag::Int64:
    case StreamTag::Double:
    case StreamTag::String:
    case StreamTag::Ident:
    case StreamTag::Binary:
        return StreamTag(raw);
    }
    readError();
}

// The tag byte must already be consumed. The caller's tag alone decides how many bytes are taken
// and which field of the result is filled; the other fields keep their defaults.
StreamValue ComponentStreamReader::value(StreamTag tag)
{
    StreamValue v;
    v.tag = tag;
    switch (tag) {
    case StreamTag::False:
    case StreamTag::True:
        break;
    case StreamTag::Int32:
        v.integer = readInt32(m_device);
        break;
    case StreamTag::Int64:
        v.integer = readInt64(m_device);
        break;
    case StreamTag::Double: {
        const qint64 raw = readInt64(m_device);
        std::memcpy(&v.real, &raw, sizeof raw);
        break;
    }
    case StreamTag::String:
    case StreamTag::Binary:
        v.bytes = readBytes(m_device, length());
        break;
    case StreamTag::Ident:
        v.bytes = shortString();
        break;
    }
    return v;
}

void ComponentStreamReader::binary(const StreamBytesProc &readData)
{
    const qint64 size = length();
    const qint64 start = m_device.pos();
    BoundedDevice data(m_device, size);
    // Unbuffered keeps QIODevice from filling a read-ahead buffer of its own from the source.
    data.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    readData(data);
    const qint64 unread = data.unread();
    data.close();
    // Leaves the source just past the value, however much readData took. Of 20 bytes with 12 read,
    // a sequential source skips 8, while a seekable one goes to start + 20 even if readData had
    // moved back. An exception from readData passes this by.
    if (m_device.isSequential())
        skipExact(m_device, unread);
    else if (!m_device.seek(start + size))
        readError();
}

} // namespace Hoverlux
