#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <optional>

namespace Hoverlux {

// The rollover settings as the main window's controls show them when Preview,
// Get code or Save runs. Values are taken as they are: no trimming, no
// escaping, no validation.
struct RolloverSettings
{
    QString imageName; // imagename
    QString upPath; // buttonup's FileName
    QString downPath; // buttondown's FileName
    QString clickPath; // buttonclick's FileName ("None" until chosen)
    bool secondImage = false; // secondimagecheck
    bool onClickImage = false; // onclickimagecheck
    bool linkToUrl = false; // linktourl
    QString url; // url
    QString target; // frameselect's text

    friend bool operator==(const RolloverSettings &, const RolloverSettings &) = default;
};

// The appearance settings: the displayed texts of the image appearance
// dialog's controls, never numbers parsed from them.
struct AppearanceSettings
{
    QString hSpace; // HSpaceValue
    QString vSpace; // VSpaceValue
    QString border; // BorderValue
    QString alignment; // AlignmentValue, empty while no item is selected
    bool altEnabled = false; // SetAltCheck
    QString alt; // AltTag, used only while altEnabled

    friend bool operator==(const AppearanceSettings &, const AppearanceSettings &) = default;
};

enum class RolloverMode {
    LinkedSecondaryOnClick,
    LinkedSecondary,
    LinkedOnClick,
    UnlinkedSecondary,
    UnlinkedOnClick, // never reached from the main window; gives no body markup
};

// Shown in a plain message box by the callers when generation is refused.
inline constexpr QLatin1StringView chooseImagesFirstMessage { "Choose images first" };

// The longest image name the main window takes, and a project may hold.
inline constexpr int imageNameLimit = 50;

// What a picture's file path label holds until a picture is chosen.
inline constexpr QLatin1StringView noPictureChosen { "None" };

// True when path names a picture the user chose: neither empty nor "None".
bool isPictureChosen(const QString &path);

// True when neither the secondary nor the on-click picture is switched on.
bool generationRefused(const RolloverSettings &settings);

// The mode the three switches select, or nothing when generation is refused.
std::optional<RolloverMode> rolloverMode(const RolloverSettings &settings);

// The part of a picture path after its last "/", "\" or ":" (the whole path
// when it holds none), cut to its first 255 characters (code points, so a
// character is never split). "None", the path of a picture never chosen,
// stays "None".
QString pictureFileName(const QString &path);

// The picture's file name as a URL reference naming exactly that file (see
// fileReference): what src attributes and script strings hold.
QString pictureReference(const QString &path);

// The eight lines that declare the image objects NAMEup, NAMEdown and
// NAMEclick, all three whatever the mode. Every value is kept to its line;
// the pictures' references are written as valid script strings.
QStringList imageObjectBlock(const RolloverSettings &settings);

// The preview page's body markup of the mode: two lines when linked, one when
// unlinked with the secondary picture, none when unlinked with on-click.
// Every value is written as attribute text (see attributeValue), the name
// inside the event calls also as script string text.
// Throws Hoverlux::Exception(chooseImagesFirstMessage) when refused.
QStringList previewBodyLines(const RolloverSettings &settings, const QString &border);

// Every line of the preview page, from <HTML> to </body></html>, the page
// including its copy of the script by scriptFileName.
// Throws Hoverlux::Exception(chooseImagesFirstMessage) when refused.
QStringList previewPageLines(
    const RolloverSettings &settings, const QString &border, const QString &scriptFileName);

// The line for the page head that includes the script saved as scriptFileName.
QString codeHeadLine(const QString &scriptFileName);

// The code window's body lines of the mode, one memo line each.
// Throws Hoverlux::Exception(chooseImagesFirstMessage) when refused.
QStringList codeBodyLines(const RolloverSettings &settings, const AppearanceSettings &appearance);

} // namespace Hoverlux
