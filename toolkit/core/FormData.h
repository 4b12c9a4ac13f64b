#pragma once

#include <QList>
#include <QString>

#include <functional>

class QIODevice;
class QObject;

namespace Hoverlux {

// Stored component data: the binary form in which a window keeps its
// non-visual components with their properties, written at build time and read
// when the window is created.
//
// Layout, all integers little-endian:
//
//   stream     := "HXCD" version(1 byte, = 1) component* 0x00
//   component  := shortstr(class name, non-empty) shortstr(Name) property* 0x00
//   property   := shortstr(property name, non-empty) tag(1 byte) value
//   shortstr   := length(1 byte) bytes (UTF-8)
//
// A class-name or property-name length of 0 ends the list it stands in.
//
//   tag  value
//   0x01 false                 (no bytes)
//   0x02 true                  (no bytes)
//   0x03 int32                 4 bytes
//   0x04 int64                 8 bytes (integers outside the int32 range)
//   0x05 double                8 bytes, IEEE 754
//   0x06 string                int32 length, UTF-8 bytes
//   0x07 identifier            1-byte length, the enumerator's name (flags: "A|B")
//   0x0A binary data           int32 length B, B bytes
//
// Which properties are stored:
// - The published properties are the Q_PROPERTYs a component's classes declare
//   after QObject's own, written in declaration order (base classes first).
//   Name is objectName and has its own place in the component's frame.
// - A property is skipped when it is not writable or declared STORED false.
//   Qt 6 no longer accepts a member function after STORED, so a rule that
//   depends on the component's state is declared as class info naming a
//   Q_INVOKABLE const member returning bool:
//       Q_CLASSINFO("stored:FileName", "isFileNameStored")
// - A class declares a property's default as class info holding the default's
//   text, as the stream would spell it:
//       Q_CLASSINFO("default:Angle", "0")
//       Q_CLASSINFO("default:Direction", "drNone")   // enumerator name
//       Q_CLASSINFO("default:Color", "0x80000005")   // integers take 0x, 0 prefixes
//       Q_CLASSINFO("default:Visible", "true")
//   A property with a default is written only when it differs from it. One
//   without: a string or binary property is written when it is not empty, any
//   other property always.
// - Supported types: bool, the integer types, double, float, QString,
//   QByteArray (as binary data) and enumerations or flags known to the
//   meta-object system (Q_ENUM / Q_FLAG).
// - Extra properties follow the published ones: a component that also derives
//   from StoredComponent registers them in defineProperties().
//
// Reading applies the properties in the order they are stored, each through
// QMetaProperty::write, so the component's own setter runs. The data is not
// trusted: anything truncated or malformed throws Exception("Stream read
// error"); an unknown property, component or value throws an Exception that
// names it. No read allocates more than the bytes actually present.

// Receives the extra properties of a component. Implemented by the reader and
// the writer.
class PropertyFiler
{
public:
    using StreamProc = std::function<void(QIODevice &stream)>;

    virtual ~PropertyFiler() = default;

    // A binary property (tag 0x0A). The writer stores it, by calling
    // writeData, only when hasData is true. The reader calls readData with a
    // stream holding exactly the property's B bytes, positioned at their start;
    // bytes that readData leaves unread are skipped.
    virtual void defineBinaryProperty(
        const QString &name, const StreamProc &readData, const StreamProc &writeData, bool hasData)
        = 0;
};

// The hook by which a component declares properties beyond its Q_PROPERTYs.
class StoredComponent
{
public:
    virtual ~StoredComponent() = default;
    virtual void defineProperties(PropertyFiler &filer) = 0;
};

// Writes a stream holding the given components, each named by its objectName.
// Throws Exception("Stream write error") when the device does not take the
// bytes; errors of a component's own writers pass through. On failure the
// device may hold part of the stream: write to a QSaveFile to keep it whole.
void writeComponentData(QIODevice &device, const QList<QObject *> &components);
void writeComponentData(QIODevice &device, QObject &component);

// Reads a stream into the given components. Each stored component is matched
// by Name to the component of that objectName, and must be of the same class.
void readComponentData(QIODevice &device, const QList<QObject *> &components);
void readComponentData(QIODevice &device, QObject &component);

// Reads the stream stored in a file or Qt resource (":/formdata/Form1.dat").
// Throws Exception("Cannot open file <path>") when it cannot be opened.
void readComponentData(const QString &path, QObject &component);

} // namespace Hoverlux
