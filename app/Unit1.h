#pragma once

#include "Dialogs.h"
#include "PreviewAddress.h"
#include "SettingsSource.h"
#include "TForm.h"

#include <memory>

namespace Ui {
class TForm1;
}
class TFileLabel;
class TFileSource;
class QAction;
class QMenu;
namespace Hoverlux {
struct PicturePlacement;
struct Project;
class PictureDescriptions;
class ProjectMenu;
}

// The main window: holds the rollover settings and opens everything else.
class TForm1 : public TForm, public Hoverlux::SettingsSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The controls, by their names.
    std::unique_ptr<Ui::TForm1> ui;
    TFileSource *rollscript = nullptr;
    TOpenDialog OpenDialog1;

    QMenu *Archivo1 = nullptr;
    QAction *Guardar1 = nullptr;
    QAction *Vistaprevia1 = nullptr;
    QAction *Exportar1 = nullptr;
    // The three "Open" buttons from the keyboard.
    QAction *OpenPrimary1 = nullptr;
    QAction *OpenSecondary1 = nullptr;
    QAction *OpenOnClick1 = nullptr;
    QAction *Exit1 = nullptr;
    // The project items of the File menu, before "Exit".
    Hoverlux::ProjectMenu *projects = nullptr;
    // The pictures' facts where a screen reader finds them.
    Hoverlux::PictureDescriptions *descriptions = nullptr;
    QMenu *Ayuda1 = nullptr;
    QAction *Contenidos1 = nullptr;
    QAction *Soporteonline1 = nullptr;
    QAction *Acercade1 = nullptr;
    QAction *Salir1 = nullptr;

    // The executable's folder, ending in "/".
    static QString executableFolder();

    // Writes and opens the preview of settings, which have passed confirmGeneration.
    void Preview(const Hoverlux::RolloverSettings &settings);

    // The rollover settings as the controls hold them right now.
    Hoverlux::RolloverSettings rolloverSettings() const override;
    // The image appearance dialog's settings, which the main window opens.
    Hoverlux::AppearanceSettings appearanceSettings() const override;
    // The rollover script's temporary file, empty when it has gone.
    QString scriptFileName() const override;

    // Every setting of this window and the image appearance dialog.
    Hoverlux::Project currentProject() const;
    // Sets the controls as if by hand, so that their handlers run.
    void applyProject(const Hoverlux::Project &project);
    // Opens a project named on the command line; a refusal is shown.
    void openProjectFromOutside(const QString &path);

    void FormCreate();
    void imagenameKeyPress(QChar &key);
    void FlatSpeedButton1Click();
    void FlatSpeedButton2Click();
    void FlatButton5Click();
    void onclickimagecheckClick();
    void FlatButton4Click();
    void FlatButton1Click();
    void FlatButton2Click();
    void Acercade1Click();
    void Vistaprevia1Click();
    void Guardar1Click();
    void Exportar1Click();
    void Contenidos1Click();
    void Soporteonline1Click();
    void Exit1Click();
    void Salir1Click();

protected:
    // Closing asks about a changed project first (see ProjectMenu::mayEnd).
    void FormClose(CloseAction &action) override;

private:
    void openPictureInto(TFileLabel *label);
    void previewIfImagesChosen();
    void createMenu();
    void nameControls();
    void watchPictureRows();
    void placeDroppedPictures(const QList<Hoverlux::PicturePlacement> &placements);
    // The pictures' descriptions follow, and the new ones are announced.
    void pictureChosen(const QStringList &paths);
    // Opens the page, through a loopback server for a sandboxed browser.
    void openPage(Hoverlux::ServedPage kind, const QString &pagePath, const QStringList &fileNames);
};

extern TForm1 *Form1;
