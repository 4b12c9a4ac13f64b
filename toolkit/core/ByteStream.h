#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

namespace Hoverlux {

// Exact reads and writes of stored data on a device, integers little-endian.
// A device that ends early or does not take every byte is an error:
// Exception("Stream read error") or Exception("Stream write error").

[[noreturn]] void readError();
[[noreturn]] void writeError();

void readExact(QIODevice &source, char *data, qint64 size);
void writeExact(QIODevice &dest, const char *data, qint64 size);
void writeExact(QIODevice &dest, const QByteArray &data);

quint8 readUInt8(QIODevice &source);
qint32 readInt32(QIODevice &source);
qint64 readInt64(QIODevice &source);
void writeUInt8(QIODevice &dest, quint8 value);
void writeInt32(QIODevice &dest, qint32 value);
void writeInt64(QIODevice &dest, qint64 value);

// Reads size bytes in pieces, so that a size that lies costs no more memory
// than the bytes that are really there.
QByteArray readBytes(QIODevice &source, qint64 size);
// Reads and drops size bytes, for devices that cannot seek.
void skipExact(QIODevice &source, qint64 size);
// Moves count bytes from source to dest.
void copyExact(QIODevice &source, QIODevice &dest, qint64 count);

} // namespace Hoverlux
