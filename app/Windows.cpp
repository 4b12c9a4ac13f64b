#include "Windows.h"

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit5.h"
#include "Unit6.h"

#include "ui_Unit6.h"

namespace Windows {

Hoverlux::AppearanceSettings appearanceSettings()
{
    const auto &ui = *ImageAppeareance->ui;
    Hoverlux::AppearanceSettings settings;
    settings.hSpace = ui.HSpaceValue->text();
    settings.vSpace = ui.VSpaceValue->text();
    settings.border = ui.BorderValue->text();
    settings.alignment = ui.AlignmentValue->text();
    settings.altEnabled = ui.SetAltCheck->isChecked();
    settings.alt = ui.AltTag->text();
    return settings;
}

void createWindows()
{
    Form1 = new TForm1;
    Form3 = new TForm3;
    Form5 = new TForm5;
    Form2 = new TForm2;
    ImageAppeareance = new TImageAppeareance;

    // Kept above their openers without being their children.
    Form3->setOpener(Form1);
    Form5->setOpener(Form1);
    ImageAppeareance->setOpener(Form1);
    Form2->setOpener(Form5);

    Form5->RolloverSource = [] { return Form1->rolloverSettings(); };
    Form5->AppearanceSource = [] { return appearanceSettings(); };
    Form5->ScriptFileSource = [] { return Form1->scriptFileName(); };
}

void destroyWindows()
{
    delete ImageAppeareance;
    ImageAppeareance = nullptr;
    delete Form2;
    Form2 = nullptr;
    delete Form5;
    Form5 = nullptr;
    delete Form3;
    Form3 = nullptr;
    delete Form1;
    Form1 = nullptr;
}

} // namespace Windows
