#pragma once

#include <QByteArray>

// Builders and readers for the byte layouts of stored data, spelled out by
// hand so that tests state the expected bytes independently of the writers.

inline QByteArray le32(qint32 value)
{
    const auto u = quint32(value);
    const char le[4]
        = { char(u & 0xff), char((u >> 8) & 0xff), char((u >> 16) & 0xff), char((u >> 24) & 0xff) };
    return QByteArray(le, 4);
}

inline qint32 readLe32(const QByteArray &data, qsizetype at)
{
    const auto b = [&](qsizetype i) { return quint32(quint8(data.at(at + i))); };
    return qint32(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
}

// A string framed by a one-byte length, as names are.
inline QByteArray shortString(const QByteArray &text)
{
    return char(text.size()) + text;
}
