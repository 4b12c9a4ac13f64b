#pragma once

#include <QString>

namespace Hoverlux {

// The program's name and version, for the windows and the command line alike.
namespace Application {

inline const QString &title()
{
    static const QString name = QStringLiteral("Hoverlux");
    return name;
}

inline const QString &version()
{
    static const QString number = QStringLiteral("1.2");
    return number;
}

} // namespace Application

} // namespace Hoverlux
