#include "Unit5.h"

#include "ui_Unit5.h"

#include "Application.h"
#include "Dialogs.h"
#include "GenerationGate.h"
#include "SaveCommand.h"
#include "Unit2.h"

TForm5 *Form5 = nullptr;

using Hoverlux::Application::guard;

TForm5::TForm5(const Hoverlux::SettingsSource &source, QWidget *parent)
    : TForm(parent)
    , ui(std::make_unique<Ui::TForm5>())
    , m_source(source)
{
    setWindowTitle(QStringLiteral("Generate code"));
    setBorderIcons(biSystemMenu);
    setClientSize(291, 183);
    ui->setupUi(client());
    // The explanation beside each button says what it does.
    ui->FlatButton1->setAccessibleDescription(ui->Label1->text());
    ui->FlatButton2->setAccessibleDescription(ui->Label2->text());
    connect(ui->FlatButton1, &QPushButton::clicked, this, guard([this] { FlatButton1Click(); }));
    connect(ui->FlatButton2, &QPushButton::clicked, this, guard([this] { FlatButton2Click(); }));
    connect(ui->FlatButton3, &QPushButton::clicked, this, guard([this] { FlatButton3Click(); }));
}

TForm5::~TForm5() = default;

void TForm5::FlatButton1Click()
{
    Hoverlux::runSaveCommand(this, m_source.rolloverSettings(), m_source.scriptFileName());
}

void TForm5::FlatButton2Click()
{
    const Hoverlux::RolloverSettings settings = m_source.rolloverSettings();
    if (!Hoverlux::confirmGeneration(this, settings))
        return;
    // Everything is read before anything changes, so that a failure leaves
    // the windows as they were.
    const QStringList bodyLines = Hoverlux::codeBodyLines(settings, m_source.appearanceSettings());

    setEnabled(false);
    Form2->showCode(this, Hoverlux::codeHeadLine(), bodyLines);
}

void TForm5::FlatButton3Click()
{
    Close();
}

void TForm5::FormClose(CloseAction &)
{
    Hoverlux::Application::enableMainForm();
}
