#include "FormData.h"

#include "Exception.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace Hoverlux {

namespace {

constexpr char kSignature[] = {'H', 'X', 'C', 'D'};
constexpr quint8 kVersion = 1;
constexpr quint8 kEndOfList = 0;
// Large values arrive in pieces, so that a length field that lies costs no
// more memory than the bytes that are really there.
constexpr qint64 kChunk = 64 * 1024;

enum class Tag : quint8 {
    False = 0x01,
    True = 0x02,
    Int32 = 0x03,
    Int64 = 0x04,
    Double = 0x05,
    String = 0x06,
    Ident = 0x07,
    Binary = 0x0A,
};

[[noreturn]] void readError()
{
    throw Exception(QStringLiteral("Stream read error"));
}

[[noreturn]] void writeError()
{
    throw Exception(QStringLiteral("Stream write error"));
}

struct Value
{
    Tag tag = Tag::False;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;

    bool operator==(const Value &other) const
    {
        if (tag != other.tag)
            return false;
        switch (tag) {
        case Tag::Int32:
        case Tag::Int64:
            return integer == other.integer;
        case Tag::Double:
            return real == other.real || (std::isnan(real) && std::isnan(other.real));
        case Tag::String:
        case Tag::Ident:
        case Tag::Binary:
            return bytes == other.bytes;
        case Tag::False:
        case Tag::True:
            break;
        }
        return true;
    }
};

QString propertyLabel(const QObject &component, const QMetaProperty &property)
{
    return component.objectName() + QLatin1Char('.') + QLatin1String(property.name());
}

// ---------------------------------------------------------------- writing

class Writer
{
public:
    explicit Writer(QIODevice &device)
        : m_device(device)
    {
    }

    void bytes(const char *data, qint64 size)
    {
        if (size > 0 && m_device.write(data, size) != size)
            writeError();
    }
    void bytes(const QByteArray &data) { bytes(data.constData(), data.size()); }

    void u8(quint8 value) { bytes(reinterpret_cast<const char *>(&value), 1); }

    void i32(qint32 value)
    {
        const auto u = static_cast<quint32>(value);
        const char le[4] = {char(u & 0xff), char((u >> 8) & 0xff), char((u >> 16) & 0xff),
                            char((u >> 24) & 0xff)};
        bytes(le, 4);
    }

    void i64(qint64 value)
    {
        auto u = static_cast<quint64>(value);
        char le[8];
        for (char &c : le) {
            c = char(u & 0xff);
            u >>= 8;
        }
        bytes(le, 8);
    }

    void shortString(const QByteArray &text)
    {
        if (text.size() > 255) {
            throw Exception(QStringLiteral("Cannot store the name %1: it is longer than 255 bytes")
                                .arg(QString::fromUtf8(text)));
        }
        u8(quint8(text.size()));
        bytes(text);
    }

    void length(qint64 size)
    {
        if (size > std::numeric_limits<qint32>::max())
            writeError();
        i32(qint32(size));
    }

    void value(const Value &v)
    {
        u8(quint8(v.tag));
        switch (v.tag) {
        case Tag::False:
        case Tag::True:
            break;
        case Tag::Int32:
            i32(qint32(v.integer));
            break;
        case Tag::Int64:
            i64(v.integer);
            break;
        case Tag::Double: {
            qint64 raw = 0;
            static_assert(sizeof raw == sizeof v.real);
            std::memcpy(&raw, &v.real, sizeof raw);
            i64(raw);
            break;
        }
        case Tag::String:
        case Tag::Binary:
            length(v.bytes.size());
            bytes(v.bytes);
            break;
        case Tag::Ident:
            shortString(v.bytes);
            break;
        }
    }

    QIODevice &device() { return m_device; }

private:
    QIODevice &m_device;
};

Value integerValue(qint64 value)
{
    Value v;
    v.integer = value;
    v.tag = (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max())
                ? Tag::Int32
                : Tag::Int64;
    return v;
}

bool isSignedInteger(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
        return true;
    default:
        return false;
    }
}

bool isUnsignedInteger(int typeId)
{
    switch (typeId) {
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void unsupported(const QObject &component, const QMetaProperty &property)
{
    throw Exception(QStringLiteral("Cannot store property %1 of type %2")
                        .arg(propertyLabel(component, property), QLatin1String(property.typeName())));
}

Value encode(const QObject &component, const QMetaProperty &property, const QVariant &variant)
{
    Value v;
    if (property.isEnumType()) {
        const QMetaEnum enumerator = property.enumerator();
        bool ok = false;
        const int number = variant.toInt(&ok);
        const QByteArray key = !ok ? QByteArray()
                               : enumerator.isFlag() ? enumerator.valueToKeys(number)
                                                     : QByteArray(enumerator.valueToKey(number));
        if (key.isEmpty()) {
            throw Exception(QStringLiteral("Cannot store the value of property %1")
                                .arg(propertyLabel(component, property)));
        }
        v.tag = Tag::Ident;
        v.bytes = key;
        return v;
    }
    const int typeId = property.metaType().id();
    if (typeId == QMetaType::Bool) {
        v.tag = variant.toBool() ? Tag::True : Tag::False;
    } else if (isSignedInteger(typeId)) {
        v = integerValue(variant.toLongLong());
    } else if (isUnsignedInteger(typeId)) {
        const quint64 value = variant.toULongLong();
        if (value > quint64(std::numeric_limits<qint64>::max())) {
            throw Exception(QStringLiteral("Cannot store the value of property %1")
                                .arg(propertyLabel(component, property)));
        }
        v = integerValue(qint64(value));
    } else if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
        v.tag = Tag::Double;
        v.real = variant.toDouble();
    } else if (typeId == QMetaType::QString) {
        v.tag = Tag::String;
        v.bytes = variant.toString().toUtf8();
    } else if (typeId == QMetaType::QByteArray) {
        v.tag = Tag::Binary;
        v.bytes = variant.toByteArray();
    } else {
        unsupported(component, property);
    }
    return v;
}

// The default's text, as the class info spells it, in the property's type.
Value encodeDefault(const QObject &component, const QMetaProperty &property, const char *text)
{
    const QByteArray spelled(text);
    bool ok = false;
    QVariant variant;
    if (property.isEnumType()) {
        const QMetaEnum enumerator = property.enumerator();
        const int number = enumerator.isFlag() ? enumerator.keysToValue(text, &ok)
                                               : enumerator.keyToValue(text, &ok);
        variant = number;
    } else {
        const int typeId = property.metaType().id();
        if (typeId == QMetaType::Bool) {
            ok = spelled == "true" || spelled == "false";
            variant = spelled == "true";
        } else if (isSignedInteger(typeId)) {
            variant = spelled.toLongLong(&ok, 0);
        } else if (isUnsignedInteger(typeId)) {
            variant = spelled.toULongLong(&ok, 0);
        } else if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
            variant = spelled.toDouble(&ok);
        } else if (typeId == QMetaType::QString) {
            ok = true;
            variant = QString::fromUtf8(spelled);
        } else if (typeId == QMetaType::QByteArray) {
            ok = true;
            variant = spelled;
        } else {
            unsupported(component, property);
        }
    }
    if (!ok) {
        throw Exception(QStringLiteral("The default \"%1\" of property %2 does not fit its type")
                            .arg(QString::fromUtf8(spelled), propertyLabel(component, property)));
    }
    return encode(component, property, variant);
}

const char *classInfo(const QMetaObject &meta, const QByteArray &key)
{
    const int index = meta.indexOfClassInfo(key.constData());
    return index < 0 ? nullptr : meta.classInfo(index).value();
}

bool isStored(QObject &component, const QMetaProperty &property)
{
    if (!property.isReadable() || !property.isWritable() || !property.isStored())
        return false;
    const QByteArray name(property.name());
    if (const char *rule = classInfo(*component.metaObject(), "stored:" + name)) {
        bool stored = false;
        if (!QMetaObject::invokeMethod(&component, rule, Qt::DirectConnection, Q_RETURN_ARG(bool, stored))) {
            throw Exception(QStringLiteral("The stored rule %1 of property %2 cannot be called")
                                .arg(QLatin1String(rule), propertyLabel(component, property)));
        }
        if (!stored)
            return false;
    }
    return true;
}

class WritingFiler final : public PropertyFiler
{
public:
    explicit WritingFiler(Writer &writer)
        : m_writer(writer)
    {
    }

    void defineBinaryProperty(const QString &name, const StreamProc &, const StreamProc &writeData,
                              bool hasData) override
    {
        if (!hasData)
            return;
        m_writer.shortString(name.toUtf8());
        m_writer.u8(quint8(Tag::Binary));
        QIODevice &device = m_writer.device();
        if (device.isSequential()) {
            QBuffer buffer;
            buffer.open(QIODevice::ReadWrite);
            writeData(buffer);
            m_writer.length(buffer.size());
            m_writer.bytes(buffer.data());
            return;
        }
        // B is known only once the data is written: leave room, then go back.
        const qint64 lengthAt = device.pos();
        m_writer.i32(0);
        const qint64 start = device.pos();
        writeData(device);
        const qint64 end = device.pos();
        if (!device.seek(lengthAt))
            writeError();
        m_writer.length(end - start);
        if (!device.seek(end))
            writeError();
    }

private:
    Writer &m_writer;
};

void writeComponent(Writer &writer, QObject &component)
{
    const QMetaObject &meta = *component.metaObject();
    writer.shortString(QByteArray(meta.className()));
    writer.shortString(component.objectName().toUtf8());

    for (int i = QObject::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (!isStored(component, property))
            continue;
        const Value current = encode(component, property, property.read(&component));
        const QByteArray name(property.name());
        if (const char *spelledDefault = classInfo(meta, "default:" + name)) {
            if (current == encodeDefault(component, property, spelledDefault))
                continue;
        } else if ((current.tag == Tag::String || current.tag == Tag::Binary) && current.bytes.isEmpty()) {
            continue;
        }
        writer.shortString(name);
        writer.value(current);
    }

    if (auto *hook = dynamic_cast<StoredComponent *>(&component)) {
        WritingFiler filer(writer);
        hook->defineProperties(filer);
    }
    writer.u8(kEndOfList);
}

// ---------------------------------------------------------------- reading

class Reader
{
public:
    explicit Reader(QIODevice &device)
        : m_device(device)
    {
    }

    void exact(char *data, qint64 size)
    {
        while (size > 0) {
            const qint64 got = m_device.read(data, size);
            if (got <= 0)
                readError();
            data += got;
            size -= got;
        }
    }

    quint8 u8()
    {
        char c = 0;
        exact(&c, 1);
        return quint8(c);
    }

    qint32 i32()
    {
        unsigned char le[4];
        exact(reinterpret_cast<char *>(le), 4);
        return qint32(quint32(le[0]) | quint32(le[1]) << 8 | quint32(le[2]) << 16 | quint32(le[3]) << 24);
    }

    qint64 i64()
    {
        unsigned char le[8];
        exact(reinterpret_cast<char *>(le), 8);
        quint64 u = 0;
        for (int i = 7; i >= 0; --i)
            u = (u << 8) | le[i];
        return qint64(u);
    }

    // A length field: negative, or more than the device still holds, is
    // malformed.
    qint64 length()
    {
        const qint64 size = i32();
        if (size < 0 || (!m_device.isSequential() && size > m_device.size() - m_device.pos()))
            readError();
        return size;
    }

    QByteArray bytes(qint64 size)
    {
        QByteArray data;
        while (data.size() < size) {
            const qint64 offset = data.size();
            const qint64 piece = std::min(kChunk, size - offset);
            data.resize(offset + piece);
            exact(data.data() + offset, piece);
        }
        return data;
    }

    QByteArray shortString() { return bytes(u8()); }

    void skip(qint64 size)
    {
        char scratch[4096];
        while (size > 0) {
            const qint64 piece = std::min<qint64>(sizeof scratch, size);
            exact(scratch, piece);
            size -= piece;
        }
    }

    Value value(Tag tag)
    {
        Value v;
        v.tag = tag;
        switch (tag) {
        case Tag::False:
        case Tag::True:
            break;
        case Tag::Int32:
            v.integer = i32();
            break;
        case Tag::Int64:
            v.integer = i64();
            break;
        case Tag::Double: {
            const qint64 raw = i64();
            std::memcpy(&v.real, &raw, sizeof raw);
            break;
        }
        case Tag::String:
        case Tag::Binary:
            v.bytes = bytes(length());
            break;
        case Tag::Ident:
            v.bytes = shortString();
            break;
        }
        return v;
    }

    Tag tag()
    {
        const quint8 raw = u8();
        switch (Tag(raw)) {
        case Tag::False:
        case Tag::True:
        case Tag::Int32:
        case Tag::Int64:
        case Tag::Double:
        case Tag::String:
        case Tag::Ident:
        case Tag::Binary:
            return Tag(raw);
        }
        readError();
    }

    QIODevice &device() { return m_device; }

private:
    QIODevice &m_device;
};

// The B bytes of a binary property, as a device of their own. Reads stop at
// the end of the property; the source is never read past it.
class BoundedDevice final : public QIODevice
{
public:
    BoundedDevice(QIODevice &source, qint64 size)
        : m_source(source)
        , m_start(source.pos())
        , m_size(size)
    {
    }

    bool isSequential() const override { return m_source.isSequential(); }
    qint64 size() const override { return m_size; }

    qint64 bytesAvailable() const override
    {
        return isSequential() ? (m_size - m_offset) + QIODevice::bytesAvailable() : QIODevice::bytesAvailable();
    }

    bool seek(qint64 pos) override
    {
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

class ReadingFiler final : public PropertyFiler
{
public:
    explicit ReadingFiler(const QString &wanted)
        : m_wanted(wanted)
    {
    }

    void defineBinaryProperty(const QString &name, const StreamProc &readData, const StreamProc &,
                              bool) override
    {
        if (!m_found && name == m_wanted)
            m_found = readData;
    }

    const std::optional<StreamProc> &found() const { return m_found; }

private:
    QString m_wanted;
    std::optional<StreamProc> m_found;
};

void readBinaryProperty(Reader &reader, const PropertyFiler::StreamProc &readData)
{
    const qint64 size = reader.length();
    QIODevice &source = reader.device();
    const qint64 start = source.pos();
    BoundedDevice data(source, size);
    data.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    readData(data);
    const qint64 unread = data.unread();
    data.close();
    if (source.isSequential())
        reader.skip(unread);
    else if (!source.seek(start + size))
        readError();
}

template<typename T>
bool inRange(qint64 value)
{
    if constexpr (std::numeric_limits<T>::is_signed)
        return value >= qint64(std::numeric_limits<T>::min()) && value <= qint64(std::numeric_limits<T>::max());
    else
        return value >= 0 && quint64(value) <= quint64(std::numeric_limits<T>::max());
}

bool integerFits(int typeId, qint64 value)
{
    switch (typeId) {
    case QMetaType::Int: return inRange<int>(value);
    case QMetaType::Short: return inRange<short>(value);
    case QMetaType::Long: return inRange<long>(value);
    case QMetaType::LongLong: return true;
    case QMetaType::SChar: return inRange<signed char>(value);
    case QMetaType::Char: return inRange<char>(value);
    case QMetaType::UInt: return inRange<uint>(value);
    case QMetaType::UShort: return inRange<ushort>(value);
    case QMetaType::ULong: return inRange<ulong>(value);
    case QMetaType::ULongLong: return value >= 0;
    case QMetaType::UChar: return inRange<uchar>(value);
    default: return false;
    }
}

// The stored value in the property's type; nothing when they do not match.
std::optional<QVariant> decode(const QMetaProperty &property, const Value &v)
{
    if (property.isEnumType()) {
        if (v.tag != Tag::Ident)
            return std::nullopt;
        const QMetaEnum enumerator = property.enumerator();
        bool ok = false;
        const int number = enumerator.isFlag() ? enumerator.keysToValue(v.bytes.constData(), &ok)
                                               : enumerator.keyToValue(v.bytes.constData(), &ok);
        // A name with a NUL inside would match on its first part only.
        if (!ok || v.bytes.contains('\0'))
            return std::nullopt;
        return QVariant(number);
    }
    const QMetaType type = property.metaType();
    const int typeId = type.id();
    switch (v.tag) {
    case Tag::False:
    case Tag::True:
        if (typeId != QMetaType::Bool)
            return std::nullopt;
        return QVariant(v.tag == Tag::True);
    case Tag::Int32:
    case Tag::Int64: {
        if (!integerFits(typeId, v.integer))
            return std::nullopt;
        QVariant variant(v.integer);
        if (!variant.convert(type))
            return std::nullopt;
        return variant;
    }
    case Tag::Double:
        if (typeId == QMetaType::Double)
            return QVariant(v.real);
        if (typeId == QMetaType::Float) {
            if (std::isfinite(v.real) && std::fabs(v.real) > double(std::numeric_limits<float>::max()))
                return std::nullopt;
            return QVariant(float(v.real));
        }
        return std::nullopt;
    case Tag::String:
        if (typeId != QMetaType::QString)
            return std::nullopt;
        return QVariant(QString::fromUtf8(v.bytes));
    case Tag::Binary:
        if (typeId != QMetaType::QByteArray)
            return std::nullopt;
        return QVariant(v.bytes);
    case Tag::Ident:
        break;
    }
    return std::nullopt;
}

void readProperties(Reader &reader, QObject &component)
{
    const QMetaObject &meta = *component.metaObject();
    for (;;) {
        const QByteArray name = reader.shortString();
        if (name.isEmpty())
            return;
        const Tag tag = reader.tag();

        const int index = name.contains('\0') ? -1 : meta.indexOfProperty(name.constData());
        if (index >= QObject::staticMetaObject.propertyCount() && meta.property(index).isWritable()) {
            const QMetaProperty property = meta.property(index);
            const std::optional<QVariant> value = decode(property, reader.value(tag));
            if (!value || !property.write(&component, *value)) {
                throw Exception(QStringLiteral("Invalid value for property %1")
                                    .arg(propertyLabel(component, property)));
            }
            continue;
        }

        const QString extraName = QString::fromUtf8(name);
        if (auto *hook = dynamic_cast<StoredComponent *>(&component)) {
            ReadingFiler filer(extraName);
            hook->defineProperties(filer);
            if (filer.found()) {
                if (tag != Tag::Binary) {
                    throw Exception(QStringLiteral("Invalid value for property %1.%2")
                                        .arg(component.objectName(), extraName));
                }
                readBinaryProperty(reader, *filer.found());
                continue;
            }
        }
        throw Exception(QStringLiteral("Unknown property \"%1\" in component %2 (%3)")
                            .arg(extraName, component.objectName(), QLatin1String(meta.className())));
    }
}

void readComponents(QIODevice &device, const QList<QObject *> &components)
{
    Reader reader(device);
    char header[sizeof kSignature + 1];
    reader.exact(header, sizeof header);
    if (std::memcmp(header, kSignature, sizeof kSignature) != 0 || quint8(header[sizeof kSignature]) != kVersion)
        throw Exception(QStringLiteral("Invalid stream format"));

    for (;;) {
        const QByteArray className = reader.shortString();
        if (className.isEmpty())
            return;
        const QString name = QString::fromUtf8(reader.shortString());
        const auto found = std::find_if(components.begin(), components.end(),
                                        [&](const QObject *c) { return c && c->objectName() == name; });
        if (found == components.end())
            throw Exception(QStringLiteral("Unknown component \"%1\"").arg(name));
        QObject &component = **found;
        if (className != component.metaObject()->className()) {
            throw Exception(QStringLiteral("Component %1 is stored as %2 but is a %3")
                                .arg(name, QString::fromUtf8(className),
                                     QLatin1String(component.metaObject()->className())));
        }
        readProperties(reader, component);
    }
}

} // namespace

void writeComponentData(QIODevice &device, const QList<QObject *> &components)
{
    Writer writer(device);
    writer.bytes(kSignature, sizeof kSignature);
    writer.u8(kVersion);
    for (QObject *component : components)
        writeComponent(writer, *component);
    writer.u8(kEndOfList);
}

void writeComponentData(QIODevice &device, QObject &component)
{
    writeComponentData(device, QList<QObject *>{&component});
}

void readComponentData(QIODevice &device, const QList<QObject *> &components)
{
    readComponents(device, components);
}

void readComponentData(QIODevice &device, QObject &component)
{
    readComponents(device, QList<QObject *>{&component});
}

void readComponentData(const QString &path, QObject &component)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file %1").arg(path));
    readComponentData(file, component);
}

} // namespace Hoverlux
