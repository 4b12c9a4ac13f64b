#pragma once

#include "core/FormData.h"
#include "core/SafeFile.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QIODevice;

// A non-visual component that carries the whole content of one file inside a
// window's stored component data ("FileData") and, when that data is read,
// hands the content out as a temporary file that it owns and deletes.
class TFileSource : public QObject, public Hoverlux::StoredComponent
{
    Q_OBJECT
    Q_PROPERTY(bool Compress READ Compress WRITE setCompress)
    Q_PROPERTY(QString DisplayLabel READ DisplayLabel WRITE setDisplayLabel)
    Q_PROPERTY(QString Extension READ Extension WRITE setExtension)
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    Q_PROPERTY(bool Store READ Store WRITE setStore)
    // A component names an outside file or carries its content, never both.
    Q_CLASSINFO("stored:FileName", "isFileNameStored")

public:
    explicit TFileSource(QObject *owner = nullptr);
    ~TFileSource() override;

    bool Compress() const { return m_compress; }
    // Turning it on also turns Store on.
    void setCompress(bool compress);

    QString DisplayLabel() const { return m_displayLabel; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }

    QString Extension() const { return m_extension; }
    void setExtension(const QString &extension) { m_extension = extension; }

    // The stored path while a file (not a folder) exists there, else "".
    QString FileName() const;
    // Deletes an owned file first, then names the given one (never deleted by
    // this component) and takes its extension.
    void setFileName(const QString &fileName);

    bool Store() const { return m_store; }
    void setStore(bool store) { m_store = store; }

    bool OwnsFile() const { return m_ownsFile; }

    Q_INVOKABLE bool isFileNameStored() const { return !m_store; }

    // Creates an empty, new file "~fs<seconds><n><Extension>" in the private
    // temporary folder, with the first free n, and returns its path.
    QString MakeTempName() const;

    // Removes the "~fs" files in the private temporary folder that no running
    // program holds any more (a crashed run's), leaving the newest few seconds'
    // alone; returns how many went. One look at the folder, cheap enough for
    // start-up; never throws.
    static int removeStaleTempFiles();

    // Reads the "FileData" bytes: the content goes into a new temporary file
    // that the component then owns, held (a shared lock) while it is.
    virtual void ReadFileData(QIODevice &stream);
    // Writes the "FileData" bytes from the file at FileName.
    virtual void WriteFileData(QIODevice &stream);

    void defineProperties(Hoverlux::PropertyFiler &filer) override;

private:
    Q_DISABLE_COPY_MOVE(TFileSource)

    void deleteOwnedFile();

    bool m_compress = false;
    QString m_displayLabel;
    QString m_extension;
    QString m_fileName;
    bool m_store = false;
    bool m_ownsFile = false;
    // Open while the file is owned: its lock tells other runs it is in use.
    Hoverlux::FileHandle m_hold;
};

// The "PMCS10" block container: a total length field, then blocks of at most
// 32783 payload bytes, each holding one piece of the input. A payload's first
// byte tells how the piece is kept: 0 as it is, 1 deflated (zlib format).
class TCompressStream
{
public:
    static constexpr int kMaxBlock = 32783;

    TCompressStream();
    ~TCompressStream();

    const QByteArray Signature;

    // Writes Count bytes read from Source into Dest as a container. Dest must
    // allow seeking back to its total field.
    void PackStream(QIODevice &source, QIODevice &dest, qint64 count);
    // Reads one container from Source and writes the pieces to Dest.
    void UnpackStream(QIODevice &source, QIODevice &dest);

private:
    Q_DISABLE_COPY_MOVE(TCompressStream)

    // The two work areas: one for the piece, one for its payload.
    std::unique_ptr<char[]> m_piece;
    std::unique_ptr<char[]> m_payload;
};
