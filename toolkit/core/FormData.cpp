/*
 * Turns a QObject's published properties into tagged stream values and back. Writing runs from
 * writeComponentData through writeComponent, which passes a property through isStored, encode and
 * the default check before its name and value go out. Reading runs from readComponentData through
 * readComponents and readProperties, where decode matches the tag against the property's type
 * before the setter is called. encode and decode mirror each other, so a type added to one needs
 * its counterpart in the other, and in encodeDefault if it may have a default. Both directions
 * call the same defineProperties hook, each with its own filer.
 */
#include "core/FormData.h"

#include "core/ComponentStream.h"
#include "core/Exception.h"

#include <QFile>
#include <QIODevice>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace Hoverlux {

namespace {

using Tag = StreamTag;
using Value = StreamValue;

QString propertyLabel(const QObject &component, const QMetaProperty &property)
{
    return component.objectName() + QLatin1Char('.') + QLatin1String(property.name());
}

// ---------------------------------------------------------------- writing

bool isSignedInteger(int typeId)
{
    // Qt gives long and long long separate type ids even where they have the same width, so each
    // needs its own case.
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

// Throws instead of storing a value the format cannot hold, so the caller never gets a placeholder
// back.
Value encode(const QObject &component, const QMetaProperty &property, const QVariant &variant)
{
    Value v;
    if (property.isEnumType()) {
        const QMetaEnum enumerator = property.enumerator();
        bool ok = false;
        const int number = variant.toInt(&ok);
        // valueToKey gives null for a number without an enumerator, which becomes an empty
        // QByteArray, so the one check below catches that and a failed toInt. A flags value of 0
        // has a key only if the enumeration names a zero.
        const QByteArray key = !ok ? QByteArray()
            : enumerator.isFlag()  ? enumerator.valueToKeys(number)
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
        v = Value::fromInteger(variant.toLongLong());
    } else if (isUnsignedInteger(typeId)) {
        const quint64 value = variant.toULongLong();
        // The stream's integers are signed 64-bit. 9223372036854775808 would turn negative in the
        // cast below, so it is refused.
        if (value > quint64(std::numeric_limits<qint64>::max())) {
            throw Exception(QStringLiteral("Cannot store the value of property %1")
                                .arg(propertyLabel(component, property)));
        }
        v = Value::fromInteger(qint64(value));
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
        const int number
            = enumerator.isFlag() ? enumerator.keysToValue(text, &ok) : enumerator.keyToValue(text, &ok);
        variant = number;
    } else {
        const int typeId = property.metaType().id();
        if (typeId == QMetaType::Bool) {
            ok = spelled == "true" || spelled == "false";
            variant = spelled == "true";
        } else if (isSignedInteger(typeId)) {
            // Base 0 takes the base from the prefix: "0x1F" reads as 31 and "010" as 8.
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
    // Passing through encode gives the default the tag and spelling a live value would get. Flags
    // spelled "B|A", for example, come out in the key order that valueToKeys uses for the current
    // value.
    return encode(component, property, variant);
}

// Null when neither the class nor its bases declare the key. The search starts at the most derived
// class, so a subclass can override an inherited "stored:" or "default:" entry.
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
        // The direct connection runs the rule before invokeMethod returns, so the result is
        // already set. A misspelled rule or one with another return type makes the call fail, and
        // that throws instead of silently dropping the property.
        if (!QMetaObject::invokeMethod(&component, rule, Qt::DirectConnection, Q_RETURN_ARG(bool, stored))) {
            throw Exception(QStringLiteral("The stored rule %1 of property %2 cannot be called")
                                .arg(QLatin1String(rule), propertyLabel(component, property)));
        }
        if (!stored)
            return false;
    }
    return true;
}

// Writes during the defineProperties call itself, so extra properties land in the stream in the
// order the component registers them.
class WritingFiler final : public PropertyFiler
{
public:
    explicit WritingFiler(ComponentStreamWriter &writer)
        : m_writer(writer)
    { }

    void defineBinaryProperty(
        const QString &name, const StreamProc &, const StreamProc &writeData, bool hasData) override
    {
        // Not even the name is written, so on reading the component's readData is not called for
        // it.
        if (!hasData)
            return;
        m_writer.shortString(name.toUtf8());
        m_writer.binary(writeData);
    }

private:
    ComponentStreamWriter &m_writer;
};

void writeComponent(ComponentStreamWriter &writer, QObject &component)
{
    const QMetaObject &meta = *component.metaObject();
    writer.shortString(QByteArray(meta.className()));
    writer.shortString(component.objectName().toUtf8());

    // Starting past QObject's own properties leaves out objectName, which has just been written as
    // the component's name.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (!isStored(component, property))
            continue;
        // Encoding comes before the default check, so an unsupported type throws even when the
        // value would have been skipped.
        const Value current = encode(component, property, property.read(&component));
        const QByteArray name(property.name());
        // A declared default replaces the rule about empty values. With the default "Untitled", an
        // empty caption differs and is written. A skipped property is not touched on reading, so
        // the declared default must match what the constructor sets.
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
    // Extra properties belong to the same list as the published ones, so the terminator must
    // follow the hook.
    writer.endOfList();
}

// ---------------------------------------------------------------- reading

class ReadingFiler final : public PropertyFiler
{
public:
    explicit ReadingFiler(const QString &wanted)
        : m_wanted(wanted)
    { }

    void defineBinaryProperty(
        const QString &name, const StreamProc &readData, const StreamProc &, bool) override
    {
        // Keeps the first registration of the wanted name. The callback is copied because the
        // argument may be a temporary that is gone once this call returns, and it runs only later,
        // in readProperties.
        if (!m_found && name == m_wanted)
            m_found = readData;
    }

    const std::optional<StreamProc> &found() const { return m_found; }

private:
    QString m_wanted;
    std::optional<StreamProc> m_found;
};

template <typename T> bool inRange(qint64 value)
{
    // Unsigned limits are compared as quint64, since the largest 64-bit value would become -1 as
    // qint64. The sign test must come first, or -1 would pass as a huge number.
    if constexpr (std::numeric_limits<T>::is_signed)
        return value >= qint64(std::numeric_limits<T>::min())
            && value <= qint64(std::numeric_limits<T>::max());
    else
        return value >= 0 && quint64(value) <= quint64(std::numeric_limits<T>::max());
}

// False for non-integer types too, so an integer stored for a string or bool property counts as a
// mismatch.
bool integerFits(int typeId, qint64 value)
{
    switch (typeId) {
    case QMetaType::Int:
        return inRange<int>(value);
    case QMetaType::Short:
        return inRange<short>(value);
    case QMetaType::Long:
        return inRange<long>(value);
    case QMetaType::LongLong:
        return true;
    case QMetaType::SChar:
        return inRange<signed char>(value);
    case QMetaType::Char:
        return inRange<char>(value);
    case QMetaType::UInt:
        return inRange<uint>(value);
    case QMetaType::UShort:
        return inRange<ushort>(value);
    case QMetaType::ULong:
        return inRange<ulong>(value);
    case QMetaType::ULongLong:
        return value >= 0;
    case QMetaType::UChar:
        return inRange<uchar>(value);
    default:
        return false;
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
        // Checked before convert, so that 70000 for a short is refused and not narrowed, and an
        // integer is not turned into a string or double that convert would accept.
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
            // A finite 1e39 is beyond float and is refused, while infinities and NaN pass because
            // float can represent them.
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
    // Enumerations returned above, so an identifier here belongs to a property of another type.
    case Tag::Ident:
        break;
    }
    return std::nullopt;
}

// Values take effect one by one. When a later one throws, those already written to the component
// stay.
void readProperties(ComponentStreamReader &reader, QObject &component)
{
    const QMetaObject &meta = *component.metaObject();
    for (;;) {
        const QByteArray name = reader.shortString();
        if (name.isEmpty())
            return;
        const Tag tag = reader.tag();

        // indexOfProperty reads up to the first NUL, so a name with one inside could match a
        // shorter property name.
        const int index = name.contains('\0') ? -1 : meta.indexOfProperty(name.constData());
        // An index below QObject's count would be objectName, which must not change here because
        // readComponents matches components by it.
        if (index >= QObject::staticMetaObject.propertyCount() && meta.property(index).isWritable()) {
            const QMetaProperty property = meta.property(index);
            const std::optional<QVariant> value = decode(property, reader.value(tag));
            if (!value || !property.write(&component, *value)) {
                throw Exception(
                    QStringLiteral("Invalid value for property %1").arg(propertyLabel(component, property)));
            }
            continue;
        }

        const QString extraName = QString::fromUtf8(name);
        if (auto *hook = dynamic_cast<StoredComponent *>(&component)) {
            ReadingFiler filer(extraName);
            // Runs once for each stored name that is not a writable published property, so
            // defineProperties should only register callbacks and not rely on being called once.
            hook->defineProperties(filer);
            if (filer.found()) {
                if (tag != Tag::Binary) {
                    throw Exception(QStringLiteral("Invalid value for property %1.%2")
                                        .arg(component.objectName(), extraName));
                }
                // The wanted callback is run here, after registration has finished, and it
                // consumes the value so that the loop stands at the next name.
                reader.binary(*filer.found());
                continue;
            }
        }
        // Unknown names end the read; they are not skipped.
        throw Exception(QStringLiteral("Unknown property \"%1\" in component %2 (%3)")
                            .arg(extraName, component.objectName(), QLatin1String(meta.className())));
    }
}

void readComponents(QIODevice &device, const QList<QObject *> &components)
{
    ComponentStreamReader reader(device);
    reader.header();

    for (;;) {
        const QByteArray className = reader.shortString();
        if (className.isEmpty())
            return;
        const QString name = QString::fromUtf8(reader.shortString());
        // Null entries are passed over, and the first of several components with the same name is
        // taken. Listed components that the stream does not mention stay as they are.
        const auto found = std::find_if(components.begin(), components.end(),
            [&](const QObject *c) { return c && c->objectName() == name; });
        if (found == components.end())
            throw Exception(QStringLiteral("Unknown component \"%1\"").arg(name));
        QObject &component = **found;
        // The names must be equal, so a subclass of the stored class is refused as well.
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
    ComponentStreamWriter writer(device);
    writer.header();
    // The pointers must not be null here, unlike in the reading list. An empty list still gives a
    // valid stream: the header and the end mark.
    for (QObject *component : components)
        writeComponent(writer, *component);
    writer.endOfList();
}

void writeComponentData(QIODevice &device, QObject &component)
{
    writeComponentData(device, QList<QObject *> { &component });
}

void readComponentData(QIODevice &device, const QList<QObject *> &components)
{
    readComponents(device, components);
}

void readComponentData(QIODevice &device, QObject &component)
{
    readComponents(device, QList<QObject *> { &component });
}

void readComponentData(const QString &path, QObject &component)
{
    // The file closes when it leaves scope, also when reading throws.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file %1").arg(path));
    readComponentData(file, component);
}

} // namespace Hoverlux
