/*
 * Runs the main window: its controls hold the rollover settings, and its buttons and menu items
 * preview, save, export or open other windows with them. rolloverSettings takes a fresh snapshot
 * of the controls for each use, so tooltips, descriptions, commands and the project menu work from
 * the same source. New pictures arrive by dialog, drop or project and pass through pictureChosen,
 * which refreshes the descriptions and announces them. Leaving by close or exit first asks
 * ProjectMenu whether it may. The constructor's order matters, since the menu, the controls and
 * the helpers build on each other.
 */
#include "Unit1.h"

#include "ui_Unit1.h"

#include "Accessibility.h"
#include "Application.h"
#include "DesktopOpen.h"
#include "Dialogs.h"
#include "EditFilters.h"
#include "ExportCommand.h"
#include "FileLbl.h"
#include "FileSrc.h"
#include "FormData.h"
#include "GenerationGate.h"
#include "PictureDescriptions.h"
#include "PictureDrops.h"
#include "PictureFacts.h"
#include "PictureToolTips.h"
#include "PreviewAddress.h"
#include "PreviewWriter.h"
#include "ProjectFile.h"
#include "ProjectMenu.h"
#include "RolloverRules.h"
#include "SaveCommand.h"
#include "TempFolder.h"
#include "Unit3.h"
#include "Unit5.h"
#include "Unit6.h"
#include "WebAddresses.h"
#include "Windows.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMenuBar>

TForm1 *Form1 = nullptr;

using Hoverlux::Application::guard;

// createMenu makes the actions and the projects object that later steps use, and setupUi makes the
// controls that everything after it touches. Moving watchPictureRows, watchDrops, nameControls or
// FormCreate ahead of setupUi would use controls that do not exist yet.
TForm1::TForm1(QWidget *parent)
    : TForm(parent)
    , ui(std::make_unique<Ui::TForm1>())
{
    setWindowTitle(QStringLiteral("Hoverlux 1.2"));
    setBorderIcons(biSystemMenu | biMinimize);
    createMenu();
    setClientSize(371, 266);
    ui->setupUi(client());

    // The stored component data carries the rollover script; reading it
    // leaves the script in a temporary file that rollscript owns.
    rollscript = new TFileSource(this);
    rollscript->setObjectName(QStringLiteral("rollscript"));
    Hoverlux::readComponentData(QStringLiteral(":/formdata/Form1.dat"), *rollscript);

    ui->url->setText(WebAddresses::defaultLink());
    OpenDialog1.Filter = QStringLiteral("All supported files|*.gif;*.jpg;*.jpe;*.jpeg;*.png;");

    ui->imagename->OnKeyPress = [this](QChar &key) { imagenameKeyPress(key); };
    Hoverlux::keepToScriptName(ui->imagename);
    Hoverlux::keepToOneLine(ui->url);
    Hoverlux::keepToOneLine(ui->frameselect->lineEdit());
    // The handlers are wrapped in guard because Qt does not support exceptions that leave a slot
    // and pass through its event loop.
    connect(ui->FlatSpeedButton1, &QPushButton::clicked, this, guard([this] { FlatSpeedButton1Click(); }));
    connect(ui->FlatSpeedButton2, &QPushButton::clicked, this, guard([this] { FlatSpeedButton2Click(); }));
    connect(ui->FlatButton5, &QPushButton::clicked, this, guard([this] { FlatButton5Click(); }));
    connect(ui->onclickimagecheck, &TFlatCheckBox::Click, this, guard([this] { onclickimagecheckClick(); }));
    connect(ui->FlatButton4, &QPushButton::clicked, this, guard([this] { FlatButton4Click(); }));
    connect(ui->FlatButton1, &QPushButton::clicked, this, guard([this] { FlatButton1Click(); }));
    connect(ui->FlatButton2, &QPushButton::clicked, this, guard([this] { FlatButton2Click(); }));

    watchPictureRows();
    // Qt runs the event filter installed last first, so on a shared widget the project filter sees
    // a drop ahead of one installed by watchPictureRows.
    projects->watchDrops();
    nameControls();

    FormCreate();
    ui->onclickimagecheck->setFocus();
}

// Defaulted here rather than in the header, because destroying the unique_ptr needs the complete
// Ui::TForm1, which only ui_Unit1.h supplies.
TForm1::~TForm1() = default;

void TForm1::createMenu()
{
    // The "&" marks each caption's access key (Alt+letter on the bar, the
    // letter in an open menu); the words stay as they are.
    auto *bar = new QMenuBar(this);
    Archivo1 = bar->addMenu(QStringLiteral("&File"));
    Guardar1 = Archivo1->addAction(QStringLiteral("&Save"));
    Vistaprevia1 = Archivo1->addAction(QStringLiteral("&Preview"));
    Exportar1 = Archivo1->addAction(QStringLiteral("&Export…"));
    OpenPrimary1 = Archivo1->addAction(QStringLiteral("&Open primary picture…"));
    OpenSecondary1 = Archivo1->addAction(QStringLiteral("Open se&condary picture…"));
    OpenOnClick1 = Archivo1->addAction(QStringLiteral("Open on-c&lick picture…"));
    Exit1 = Archivo1->addAction(QStringLiteral("E&xit"));
    // Both callbacks work on the controls, which are created after this call, so they may run only
    // once the constructor has passed setupUi.
    projects = new Hoverlux::ProjectMenu(
        this, [this] { return currentProject(); }, [this](const Hoverlux::Project &project) { applyProject(project); });
    // Exit1 must already be in the menu, as it marks the place where the project items go in.
    projects->addTo(Archivo1, Exit1);
    Ayuda1 = bar->addMenu(QStringLiteral("&Help"));
    Contenidos1 = Ayuda1->addAction(QStringLiteral("&Help index"));
    Soporteonline1 = Ayuda1->addAction(QStringLiteral("&Online support"));
    Acercade1 = Ayuda1->addAction(QStringLiteral("&About Hoverlux"));
    // "Exit" is a command on the bar itself, without items.
    Salir1 = bar->addAction(QStringLiteral("E&xit"));
    setMenuBar(bar);

    OpenPrimary1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    OpenSecondary1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    OpenOnClick1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_3));
    // These items call the same handlers as the three buttons; nameControls later ties their
    // enabled state to those buttons.
    connect(OpenPrimary1, &QAction::triggered, this, guard([this] { FlatSpeedButton1Click(); }));
    connect(OpenSecondary1, &QAction::triggered, this, guard([this] { FlatSpeedButton2Click(); }));
    connect(OpenOnClick1, &QAction::triggered, this, guard([this] { FlatButton5Click(); }));

    connect(Guardar1, &QAction::triggered, this, guard([this] { Guardar1Click(); }));
    connect(Vistaprevia1, &QAction::triggered, this, guard([this] { Vistaprevia1Click(); }));
    connect(Exportar1, &QAction::triggered, this, guard([this] { Exportar1Click(); }));
    connect(Exit1, &QAction::triggered, this, guard([this] { Exit1Click(); }));
    connect(Contenidos1, &QAction::triggered, this, guard([this] { Contenidos1Click(); }));
    connect(Soporteonline1, &QAction::triggered, this, guard([this] { Soporteonline1Click(); }));
    connect(Acercade1, &QAction::triggered, this, guard([this] { Acercade1Click(); }));
    connect(Salir1, &QAction::triggered, this, guard([this] { Salir1Click(); }));
}

QString TForm1::executableFolder()
{
    QString folder = QCoreApplication::applicationDirPath();
    // Qt gives the folder without a closing slash, except for the root: "/opt/app" becomes
    // "/opt/app/", while "/" stays as it is.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Pictures dropped on a row or on the window, and tooltips that show them.
void TForm1::watchPictureRows()
{
    auto *drops = new Hoverlux::PictureDrops(this, guard([this](const QList<Hoverlux::PicturePlacement> &placements) {
        placeDroppedPictures(placements);
    }));
    // The row numbers 0, 1 and 2 come back in PicturePlacement::row and index the labels array in
    // placeDroppedPictures, so both orders must stay the same.
    drops->watchRow(0, {ui->buttonup, ui->FlatSpeedButton1});
    drops->watchRow(1, {ui->buttondown, ui->FlatSpeedButton2});
    drops->watchRow(2, {ui->buttonclick, ui->FlatButton5});

    auto *toolTips = new Hoverlux::PictureToolTips(this, [this] { return rolloverSettings(); });
    toolTips->setObjectName(QStringLiteral("pictureToolTips"));
    for (TFileLabel *label : {ui->buttonup, ui->buttondown, ui->buttonclick})
        toolTips->watchPicture(label);
    toolTips->watchCommand(ui->FlatButton2);
    toolTips->watchCommand(ui->FlatButton1);

    // pictureChosen uses this pointer without a check, so it must be set before a picture is
    // chosen, dropped or applied from a project.
    descriptions = new Hoverlux::PictureDescriptions(this, [this] { return rolloverSettings(); });
    descriptions->setObjectName(QStringLiteral("pictureDescriptions"));
    descriptions->describeRow(ui->buttonup, { ui->FlatSpeedButton1 });
    descriptions->describeRow(ui->buttondown, { ui->secondimagecheck, ui->FlatSpeedButton2 });
    descriptions->describeRow(ui->buttonclick, { ui->onclickimagecheck, ui->FlatButton5 });
    descriptions->describeCommand(ui->FlatButton2);
    descriptions->describeCommand(ui->FlatButton1);
    // Reading the pictures' headers loads their readers: not before the first frame.
    Windows::whenStarted([this] { descriptions->describeNow(); });
    // Which pictures are shown decides the size note.
    for (QCheckBox *row : { ui->secondimagecheck, ui->onclickimagecheck })
        connect(row, &QCheckBox::toggled, descriptions, &Hoverlux::PictureDescriptions::update);
}

void TForm1::pictureChosen(const QStringList &paths)
{
    // Called after the labels hold their new paths, because the descriptions read the settings
    // back from the controls.
    descriptions->update();
    QStringList said;
    for (const QString &path : paths)
        said << Hoverlux::pictureAnnouncement(path);
    // Several pictures make one announcement, their texts joined by "; ", rather than one for
    // each.
    Hoverlux::announce(this, said.join(QStringLiteral("; ")));
}

namespace {

// Keeps a menu item usable exactly while the button it stands for is.
class EnabledLike : public QObject
{
public:
    // The action owns this object, so it goes when the action goes and Qt then drops the filter
    // from the button.
    EnabledLike(QWidget *button, QAction *action)
        : QObject(action)
        , m_action(action)
    {
        button->installEventFilter(this);
        // The filter hears only of later changes, so the state at the start is copied once here.
        action->setEnabled(button->isEnabled());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt also sends this event to a button when its window is disabled, so the menu item
        // follows in that case too.
        if (event->type() == QEvent::EnabledChange)
            m_action->setEnabled(static_cast<QWidget *>(watched)->isEnabled());
        // Returning false lets the button handle the event itself as well.
        return false;
    }

private:
    QAction *m_action;
};

} // namespace

// What a screen reader says for each control: the caption a sighted user
// reads beside it.
void TForm1::nameControls()
{
    using Hoverlux::nameAfter;
    nameAfter(ui->Label1, ui->imagename);
    nameAfter(ui->Label7, ui->url);
    nameAfter(ui->Label6, ui->frameselect);
    Hoverlux::announceValueChanges(ui->frameselect);
    nameAfter(ui->Label4, ui->buttonup);
    // The second and third rows have a check box as their caption, so its text, made speakable,
    // serves as the label's name.
    ui->buttondown->setAccessibleName(Hoverlux::spokenCaption(ui->secondimagecheck->text()));
    ui->buttonclick->setAccessibleName(Hoverlux::spokenCaption(ui->onclickimagecheck->text()));
    ui->FlatSpeedButton1->setAccessibleName(QStringLiteral("Open primary picture"));
    ui->FlatSpeedButton2->setAccessibleName(QStringLiteral("Open secondary picture"));
    ui->FlatButton5->setAccessibleName(QStringLiteral("Open on-click picture"));
    Hoverlux::nameCheckBoxes(this);

    new EnabledLike(ui->FlatSpeedButton1, OpenPrimary1);
    new EnabledLike(ui->FlatSpeedButton2, OpenSecondary1);
    new EnabledLike(ui->FlatButton5, OpenOnClick1);
}

void TForm1::placeDroppedPictures(const QList<Hoverlux::PicturePlacement> &placements)
{
    // Indexed directly by placement.row, which must therefore lie between 0 and pictureRows - 1.
    TFileLabel *const labels[Hoverlux::pictureRows] = {ui->buttonup, ui->buttondown, ui->buttonclick};
    QStringList chosen;
    for (const Hoverlux::PicturePlacement &placement : placements) {
        labels[placement.row]->setFileName(placement.path);
        chosen << placement.path;
        // A dropped on-click picture is meant to be used; ticking the switch
        // runs its handler, which ticks and locks the link.
        if (placement.row == 2)
            ui->onclickimagecheck->setChecked(true);
    }
    // Called once after the loop, so the descriptions are refreshed with all dropped pictures and
    // the switch in place.
    pictureChosen(chosen);
}

// Runs at the end of the constructor to give the controls their first values. It sets the labels
// directly and not through pictureChosen, so the sample pictures are not announced at start-up.
void TForm1::FormCreate()
{
    ui->frameselect->setCurrentIndex(0);
    const QString F = executableFolder();
    // The sample paths keep their case: on this platform a lower-cased path
    // names a file that does not exist.
    ui->buttonup->setFileName(F + QStringLiteral("samples/s1down.gif"));
    ui->buttondown->setFileName(F + QStringLiteral("samples/s1up.gif"));
    OpenDialog1.InitialDir = F + QStringLiteral("samples/");
}

// key is a reference, so the caller sees the change: a space comes back as a null character, other
// keys come back untouched.
void TForm1::imagenameKeyPress(QChar &key)
{
    if (key == QLatin1Char(' '))
        key = QChar();
}

// Shared by the three open buttons and their menu items. Cancelling the dialog leaves the label's
// picture as it was and announces nothing.
void TForm1::openPictureInto(TFileLabel *label)
{
    if (!OpenDialog1.Execute(this))
        return;
    const QString path = Hoverlux::resolvedPicturePath(OpenDialog1.FileName);
    label->setFileName(path);
    pictureChosen({ path });
}

void TForm1::FlatSpeedButton1Click()
{
    openPictureInto(ui->buttonup);
}

void TForm1::FlatSpeedButton2Click()
{
    openPictureInto(ui->buttondown);
}

// Unlike a drop on this row, choosing a picture here does not tick onclickimagecheck.
void TForm1::FlatButton5Click()
{
    openPictureInto(ui->buttonclick);
}

// Ticking the on-click picture forces the link on and locks it. Unticking only unlocks it: a link
// that was off before is still ticked afterwards, until the user or applyProject changes it.
void TForm1::onclickimagecheckClick()
{
    if (ui->onclickimagecheck->isChecked()) {
        ui->linktourl->setChecked(true);
        ui->linktourl->setEnabled(false);
    } else {
        ui->linktourl->setEnabled(true);
    }
}

// show returns at once, so the window stays disabled after this handler ends, until something
// enables it again. Meanwhile the project drop filter refuses files, as it checks isEnabled.
void TForm1::FlatButton4Click()
{
    setEnabled(false);
    ImageAppeareance->show();
}

void TForm1::FlatButton1Click()
{
    setEnabled(false);
    Form5->show();
}

void TForm1::Acercade1Click()
{
    setEnabled(false);
    Form3->show();
}

// The three paths are filled in even for rows that are switched off; secondImage and onClickImage
// tell whether the second and third count. The target is the text in the box, which need not be
// one of the list's entries.
Hoverlux::RolloverSettings TForm1::rolloverSettings() const
{
    Hoverlux::RolloverSettings settings;
    settings.imageName = ui->imagename->text();
    settings.upPath = ui->buttonup->FileName();
    settings.downPath = ui->buttondown->FileName();
    settings.clickPath = ui->buttonclick->FileName();
    settings.secondImage = ui->secondimagecheck->isChecked();
    settings.onClickImage = ui->onclickimagecheck->isChecked();
    settings.linkToUrl = ui->linktourl->isChecked();
    settings.url = ui->url->text();
    settings.target = ui->frameselect->text();
    return settings;
}

Hoverlux::AppearanceSettings TForm1::appearanceSettings() const
{
    // Without the dialog the default values are used, so callers need no check of their own.
    return ImageAppeareance ? ImageAppeareance->appearanceSettings() : Hoverlux::AppearanceSettings{};
}

QString TForm1::scriptFileName() const
{
    return rollscript->FileName();
}

// ProjectMenu writes this snapshot to the file and compares two of them to find unsaved changes,
// so a setting left out here would be neither stored nor noticed as changed.
Hoverlux::Project TForm1::currentProject() const
{
    return { rolloverSettings(), appearanceSettings() };
}

void TForm1::applyProject(const Hoverlux::Project &project)
{
    const Hoverlux::RolloverSettings &settings = project.rollover;
    ui->imagename->setText(settings.imageName);
    ui->buttonup->setFileName(settings.upPath);
    ui->buttondown->setFileName(settings.downPath);
    ui->buttonclick->setFileName(settings.clickPath);
    ui->secondimagecheck->setChecked(settings.secondImage);
    // Its handler locks or frees the link before the link is set.
    ui->onclickimagecheck->setChecked(settings.onClickImage);
    // Must follow the on-click switch, whose handler can tick the link; set earlier, a stored
    // value could be overwritten.
    ui->linktourl->setChecked(settings.linkToUrl);
    ui->url->setText(settings.url);
    // findText gives -1 for a target that is not in the list, and the text is then entered as if
    // typed.
    if (const int item = ui->frameselect->findText(settings.target, Qt::MatchExactly); item >= 0)
        ui->frameselect->setCurrentIndex(item);
    else
        ui->frameselect->setEditText(settings.target);
    // ProjectMenu::open reads the settings back after this, so what it keeps is what the controls
    // really took, even when the appearance part is skipped here.
    if (ImageAppeareance)
        ImageAppeareance->setAppearanceSettings(project.appearance);
    // The primary picture is always announced, the others only when switched on: with secondImage
    // set and onClickImage not, two paths are passed on.
    QStringList chosen { settings.upPath };
    if (settings.secondImage)
        chosen << settings.downPath;
    if (settings.onClickImage)
        chosen << settings.clickPath;
    pictureChosen(chosen);
}

void TForm1::openProjectFromOutside(const QString &path)
{
    // guard returns a callable and the last parentheses run it at once, so a file that cannot be
    // read is treated as in a menu command. The question about unsaved changes is not asked on
    // this way in.
    guard([this, path] { projects->open(path); })();
}

// None keeps the window open after Cancel or a failed save; otherwise the action stays as the
// caller set it.
void TForm1::FormClose(CloseAction &action)
{
    if (!projects->mayEnd())
        action = CloseAction::None;
}

void TForm1::previewIfImagesChosen()
{
    // One snapshot goes through both the check and the preview, so what is written is what was
    // confirmed.
    const Hoverlux::RolloverSettings settings = rolloverSettings();
    if (Hoverlux::confirmGeneration(this, settings))
        Preview(settings);
}

void TForm1::Preview(const Hoverlux::RolloverSettings &settings)
{
    // Of the appearance settings only the border goes into the preview. Files that failed are
    // reported, but the page is still opened with what was written.
    const Hoverlux::PreviewResult preview = Hoverlux::writePreview(
        settings, appearanceSettings().border, Hoverlux::privateTempFolder(), scriptFileName());
    // Said before the page opens: the browser's window would cover a box shown
    // after it, leaving this window blocked by a box out of sight.
    if (!preview.failures.isEmpty())
        Hoverlux::showMessage(this, Hoverlux::previewFailuresMessage(preview.failures));
    openPage(Hoverlux::ServedPage::Preview, preview.pagePath, preview.files);
}

void TForm1::openPage(Hoverlux::ServedPage kind, const QString &pagePath, const QStringList &fileNames)
{
    const Hoverlux::PageAddress page = Hoverlux::browserPageAddress(kind, pagePath, fileNames);
    // A problem is shown first and does not stop the page: the address is opened in either case.
    if (!page.problem.isEmpty())
        Hoverlux::showMessage(this, page.problem);
    Hoverlux::desktopOpen(page.address, this);
}

void TForm1::Guardar1Click()
{
    Hoverlux::runSaveCommand(this, rolloverSettings(), scriptFileName());
}

void TForm1::Exportar1Click()
{
    // Takes the full appearance settings as well, which the save command above is not given.
    Hoverlux::runExportCommand(this, rolloverSettings(), appearanceSettings(), scriptFileName());
}

void TForm1::FlatButton2Click()
{
    previewIfImagesChosen();
}

void TForm1::Vistaprevia1Click()
{
    previewIfImagesChosen();
}

void TForm1::Contenidos1Click()
{
    // The list of file names holds just the help page itself, while a preview passes the files it
    // wrote.
    openPage(Hoverlux::ServedPage::Help, executableFolder() + QStringLiteral("help.html"),
             {QStringLiteral("help.html")});
}

void TForm1::Soporteonline1Click()
{
    Hoverlux::desktopOpen(WebAddresses::support(), this);
}

void TForm1::Exit1Click()
{
    // terminate is reached only after mayEnd has agreed, so Cancel or a failed save keeps the
    // program running. Salir1Click on the menu bar must ask in the same way.
    if (projects->mayEnd())
        Hoverlux::Application::terminate();
}

void TForm1::Salir1Click()
{
    if (projects->mayEnd())
        Hoverlux::Application::terminate();
}
