// A stand-in for the desktop portal's OpenURI on the session bus, for the
// tests of the desktop's "open": it notes each request in the file named
// first ("OpenURI <uri>" or "OpenFile <path>") and answers every request
// with the response code named second (0 opened, 2 no program).

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QTimer>

#include <cstdio>

class OpenUriStandIn : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")

public:
    OpenUriStandIn(QString logPath, uint response)
        : m_logPath(std::move(logPath))
        , m_response(response)
    { }

public Q_SLOTS:
    QDBusObjectPath OpenURI(const QString &, const QString &uri, const QVariantMap &options)
    {
        note("OpenURI " + uri.toUtf8());
        return answer(options);
    }

    QDBusObjectPath OpenFile(const QString &, const QDBusUnixFileDescriptor &fd, const QVariantMap &options)
    {
        note("OpenFile "
            + QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd.fileDescriptor())).toUtf8());
        return answer(options);
    }

private:
    void note(const QByteArray &line)
    {
        QFile log(m_logPath);
        if (log.open(QIODevice::Append))
            log.write(line + '\n');
    }

    QDBusObjectPath answer(const QVariantMap &options)
    {
        QString sender = message().service().mid(1);
        sender.replace(u'.', u'_');
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        // The answer comes after the reply, as the portal's does.
        QTimer::singleShot(50, this, [path, response = m_response] {
            QDBusMessage signal = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << response << QVariantMap();
            QDBusConnection::sessionBus().send(signal);
        });
        return QDBusObjectPath(path);
    }

    QString m_logPath;
    uint m_response;
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: portal_standin LOG RESPONSE\n", stderr);
        return 2;
    }
    OpenUriStandIn portal(QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]).toUInt());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(
            QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "portal_standin: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    return app.exec();
}

#include "portal_standin.moc"
