#pragma once

#include "Application.h"
#include "DesktopOpen.h"
#include "Windows.h"

#include <QStringList>

// The program's windows as start-up creates them, for as long as the object
// lives, with what would go to the desktop's "open" and to the error box
// recorded instead.
class ProgramWindows
{
    Q_DISABLE_COPY_MOVE(ProgramWindows)

public:
    ProgramWindows()
    {
        Hoverlux::setDesktopOpener([this](const QString &name) { opened << name; });
        Hoverlux::Application::setErrorSink([this](const QString &message) { errors << message; });
        Windows::createWindows();
    }

    ~ProgramWindows()
    {
        Windows::destroyWindows();
        Hoverlux::Application::setErrorSink({});
        Hoverlux::setDesktopOpener({});
    }

    QStringList opened;
    QStringList errors;
};
