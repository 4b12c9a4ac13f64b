#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

class QIODevice;

namespace Hoverlux {

// The byte layer of stored component data (layout in FormData.h): the
// header, framed names, tagged values and the end-of-list mark. What the
// values mean for a component's properties is FormData.cpp's business.

enum class StreamTag : quint8 {
    False = 0x01,
    True = 0x02,
    Int32 = 0x03,
    Int64 = 0x04,
    Double = 0x05,
    String = 0x06,
    Ident = 0x07,
    Binary = 0x0A,
};

struct StreamValue
{
    StreamTag tag = StreamTag::False;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;

    // Int32 where the value fits, else Int64.
    static StreamValue fromInteger(qint64 value);

    bool operator==(const StreamValue &other) const;
};

using StreamBytesProc = std::function<void(QIODevice &stream)>;

class ComponentStreamWriter
{
public:
    explicit ComponentStreamWriter(QIODevice &device)
        : m_device(device)
    { }

    void header();
    void endOfList();
    // Names longer than 255 bytes cannot be framed and throw.
    void shortString(const QByteArray &text);
    void value(const StreamValue &value);
    // A binary value whose bytes writeData puts on the stream.
    void binary(const StreamBytesProc &writeData);

private:
    void length(qint64 size);

    QIODevice &m_device;
};

class ComponentStreamReader
{
public:
    explicit ComponentStreamReader(QIODevice &device)
        : m_device(device)
    { }

    // Throws Exception("Invalid stream format") for a wrong signature or version.
    void header();
    // Empty at the end of a list.
    QByteArray shortString();
    StreamTag tag();
    StreamValue value(StreamTag tag);
    // Hands readData a stream holding exactly the binary value's bytes; the
    // bytes it leaves unread are skipped.
    void binary(const StreamBytesProc &readData);

private:
    qint64 length();

    QIODevice &m_device;
};

} // namespace Hoverlux
