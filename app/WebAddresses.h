#pragma once

#include <QString>

// Every web address the program hands to the desktop, in one place.
namespace WebAddresses {

inline QString home()
{
    return QStringLiteral("https://hoverlux.org/");
}
// The address the rollover links to until the user types another.
inline QString defaultLink()
{
    return home();
}
inline QString support()
{
    return home() + QStringLiteral("support.htm");
}
// The product's information page, linked from the About window's label.
inline QString product()
{
    return home() + QStringLiteral("hoverlux.htm");
}
// The About window's picture links to the download page.
inline QString download()
{
    return home() + QStringLiteral("download.htm");
}

} // namespace WebAddresses
