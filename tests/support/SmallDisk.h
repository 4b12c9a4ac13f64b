#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A tiny file system of its own (tmpfs), for failures that only a full disk
// gives. Mounting needs root; mounted() says whether it worked.
class SmallDisk
{
public:
    explicit SmallDisk(int kilobytes)
    {
        if (!m_folder.isValid() || ::geteuid() != 0)
            return;
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs",
                        MS_NOSUID | MS_NODEV, options.constData())
            == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString path(const QString &name) const { return m_folder.filePath(name); }

    // Writes a file that takes every block left; true when the disk is full.
    bool fill(const QString &name) const
    {
        const int fd = ::open(
            QFile::encodeName(path(name)).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        bool full = false;
        for (;;) {
            if (::write(fd, block.constData(), size_t(block.size())) < 0) {
                full = errno == ENOSPC;
                break;
            }
        }
        ::close(fd);
        return full;
    }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
};
