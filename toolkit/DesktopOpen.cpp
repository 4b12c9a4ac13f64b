#include "DesktopOpen.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

namespace Hoverlux {

namespace {

DesktopOpener &installedOpener()
{
    static DesktopOpener opener;
    return opener;
}

} // namespace

bool isWebAddress(const QString &name)
{
    // A scheme of two or more letters followed by a colon: "https:", "mailto:".
    // One letter would be a drive, which this platform does not have, but is
    // still better read as a file.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(name).hasMatch();
}

void desktopOpen(const QString &name)
{
    if (const DesktopOpener &opener = installedOpener()) {
        opener(name);
        return;
    }
    const QUrl url = isWebAddress(name) ? QUrl(name) : QUrl::fromLocalFile(name);
    QDesktopServices::openUrl(url);
}

void setDesktopOpener(DesktopOpener opener)
{
    installedOpener() = std::move(opener);
}

} // namespace Hoverlux
