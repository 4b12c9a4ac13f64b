/*
 * Builds a fixed dark QPalette, so that a caller gets the same colours whatever theme the desktop
 * uses. One loop fills the active, inactive and disabled groups alike, apart from three text roles
 * that are dimmed when disabled. The palette is returned by value and nothing is applied here;
 * that is left to the caller.
 */
#pragma once

#include <QColor>
#include <QPalette>

// A dark desktop palette of the kind dark themes give Qt: light text on dark
// grey, the button face a little lighter than the window, shadows darker.
inline QPalette darkDesktopPalette()
{
    QPalette palette;
    const QColor window(0x35, 0x35, 0x35);
    const QColor text(0xee, 0xee, 0xee);
    const QColor dimmed(0x80, 0x80, 0x80);
    // Each group is set by itself, as a colour set for one group does not carry over to the
    // others.
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        // Only WindowText, Text and ButtonText depend on this: 0xee grey normally, 0x80 when
        // disabled. Placeholder text is dimmed in every group.
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, disabled ? dimmed : text);
        palette.setColor(group, QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
        palette.setColor(group, QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
        palette.setColor(group, QPalette::Text, disabled ? dimmed : text);
        palette.setColor(group, QPalette::PlaceholderText, dimmed);
        palette.setColor(group, QPalette::Button, QColor(0x40, 0x40, 0x40));
        palette.setColor(group, QPalette::ButtonText, disabled ? dimmed : text);
        palette.setColor(group, QPalette::BrightText, Qt::red);
        palette.setColor(group, QPalette::Light, QColor(0x5a, 0x5a, 0x5a));
        palette.setColor(group, QPalette::Midlight, QColor(0x4a, 0x4a, 0x4a));
        palette.setColor(group, QPalette::Mid, QColor(0x2e, 0x2e, 0x2e));
        palette.setColor(group, QPalette::Dark, QColor(0x23, 0x23, 0x23));
        palette.setColor(group, QPalette::Shadow, QColor(0x14, 0x14, 0x14));
        palette.setColor(group, QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, QColor(0x7a, 0xa7, 0xff));
        palette.setColor(group, QPalette::LinkVisited, QColor(0xb0, 0x90, 0xff));
        palette.setColor(group, QPalette::ToolTipBase, QColor(0x20, 0x20, 0x20));
        palette.setColor(group, QPalette::ToolTipText, text);
    }
    return palette;
}
