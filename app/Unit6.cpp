/*
 * Fills the image appearance dialog's window and moves AppearanceSettings values in and out of it.
 * The controls themselves hold the settings: appearanceSettings() reads them afresh at each call
 * and setAppearanceSettings() overwrites them, so there is no second copy to keep in step. The
 * button only asks the form to close, and enabling the main window again is left to FormClose().
 */
#include "Unit6.h"

#include "ui_Unit6.h"

#include "Accessibility.h"
#include "Application.h"
#include "EditFilters.h"

TImageAppeareance *ImageAppeareance = nullptr;

using Hoverlux::Application::guard;

TImageAppeareance::TImageAppeareance(QWidget *parent)
    : TForm(parent)
    , ui(std::make_unique<Ui::TImageAppeareance>())
{
    setWindowTitle(QStringLiteral("Image Appeareance"));
    setBorderIcons(biSystemMenu | biMinimize);
    setClientSize(339, 188);
    // Creates the controls, so it has to come before every line that reaches through ui.
    ui->setupUi(client());
    // Adding the items selected the first; the alignment starts unchosen.
    ui->AlignmentValue->setCurrentIndex(-1);
    Hoverlux::keepToOneLine(ui->AltTag);

    using Hoverlux::nameAfter;
    nameAfter(ui->HSpace, ui->HSpaceValue);
    nameAfter(ui->VSpace, ui->VSpaceValue);
    nameAfter(ui->Borderlabel, ui->BorderValue);
    nameAfter(ui->alignmentlabel, ui->AlignmentValue);
    Hoverlux::announceValueChanges(ui->AlignmentValue);
    // The check box above it is its only caption; it says what the edit holds.
    ui->AltTag->setAccessibleName(QStringLiteral("Alternative text"));
    Hoverlux::nameCheckBoxes(this);

    connect(ui->SetAltCheck, &TFlatCheckBox::Click, this, guard([this] { SetAltCheckClick(); }));
    connect(ui->FlatButton1, &QPushButton::clicked, this, guard([this] { FlatButton1Click(); }));
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
TImageAppeareance::~TImageAppeareance() = default;

Hoverlux::AppearanceSettings TImageAppeareance::appearanceSettings() const
{
    Hoverlux::AppearanceSettings settings;
    settings.hSpace = ui->HSpaceValue->text();
    settings.vSpace = ui->VSpaceValue->text();
    settings.border = ui->BorderValue->text();
    settings.alignment = ui->AlignmentValue->text();
    settings.altEnabled = ui->SetAltCheck->isChecked();
    settings.alt = ui->AltTag->text();
    return settings;
}

// An alignment that matches no item exactly makes findText() return -1, so it ends up unchosen,
// just as an empty one does.
void TImageAppeareance::setAppearanceSettings(const Hoverlux::AppearanceSettings &settings)
{
    ui->HSpaceValue->setText(settings.hSpace);
    ui->VSpaceValue->setText(settings.vSpace);
    ui->BorderValue->setText(settings.border);
    // A project may keep the alignment unchosen, as it starts.
    ui->AlignmentValue->setCurrentIndex(
        settings.alignment.isEmpty() ? -1 : ui->AlignmentValue->findText(settings.alignment, Qt::MatchExactly));
    ui->SetAltCheck->setChecked(settings.altEnabled);
    // Set even when the switch is off: the text stays in the edit, and appearanceSettings()
    // returns it along with altEnabled false.
    ui->AltTag->setText(settings.alt);
}

void TImageAppeareance::SetAltCheckClick()
{
    ui->AltTag->setEnabled(ui->SetAltCheck->isChecked());
}

void TImageAppeareance::FlatButton1Click()
{
    Close();
}

void TImageAppeareance::FormClose(CloseAction &)
{
    Hoverlux::Application::enableMainForm();
}
