#pragma once

#include "rules/ModernCode.h"
#include "rules/RolloverRules.h"

#include <QString>

namespace Hoverlux {

// What the Generate dialog reads each time Save or Get code runs: the settings
// as the windows that hold them show them at that moment. The main window
// offers it; the dialog is given it when it is created, so there is always
// something to read.
class SettingsSource
{
public:
    virtual ~SettingsSource() = default;

    virtual RolloverSettings rolloverSettings() const = 0;
    virtual AppearanceSettings appearanceSettings() const = 0;
    // The rollover script's temporary file, empty when it has gone.
    virtual QString scriptFileName() const = 0;
    // The code style and pictures folder chosen in the File menu.
    virtual CodeStyle codeStyle() const = 0;
    virtual QString picturesFolder() const = 0;
};

} // namespace Hoverlux
