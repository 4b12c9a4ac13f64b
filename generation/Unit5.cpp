/*
 * Lets the user save the rollover's file or fetch the lines for the page. No settings are kept
 * here: each command reads them afresh through a reference, so the source must outlive the dialog.
 * Saving goes through saveFromWindow, while the code lines come back through a callback that opens
 * the code window above this one. Closing the dialog enables the main window again.
 */
#include "Unit5.h"

#include "ui_Unit5.h"

#include "Application.h"
#include "Dialogs.h"
#include "Unit2.h"
#include "WindowCommands.h"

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
    // Kept before explainSteps can overwrite them; going back to the classic style needs the
    // form's own texts.
    m_saveScriptCaption = ui->Label1->text();
    m_includeScriptCaption = ui->Label2->text();
    connect(ui->FlatButton1, &QPushButton::clicked, this, guard([this] { FlatButton1Click(); }));
    connect(ui->FlatButton2, &QPushButton::clicked, this, guard([this] { FlatButton2Click(); }));
    connect(ui->FlatButton3, &QPushButton::clicked, this, guard([this] { FlatButton3Click(); }));
}

TForm5::~TForm5() = default;

Hoverlux::Project TForm5::settings() const
{
    return { m_source.rolloverSettings(), m_source.appearanceSettings(), m_source.codeStyle(),
        m_source.picturesFolder() };
}

void TForm5::explainSteps()
{
    const bool modern = m_source.codeStyle() == Hoverlux::CodeStyle::Modern;
    ui->Label1->setText(modern ? QStringLiteral("Save the rollover style sheet to a *.css file "
                                                "which will be included into your html page.")
                               : m_saveScriptCaption);
    ui->Label2->setText(modern ? QStringLiteral("Get the code needed to include the *.css file "
                                                "into your html page and activate the rollover.")
                               : m_includeScriptCaption);
    // The explanation beside each button says what it does.
    ui->FlatButton1->setAccessibleDescription(ui->Label1->text());
    ui->FlatButton2->setAccessibleDescription(ui->Label2->text());
    // Comes after both setText calls, since the captions to fit have just changed.
    fitCaptionsToFont();
}

void TForm5::FlatButton1Click()
{
    Hoverlux::saveFromWindow(this, settings(), m_source.scriptFileName());
}

void TForm5::FlatButton2Click()
{
    // The lines are built before anything changes, so that a failure leaves
    // the windows as they were.
    const Hoverlux::Project project = settings();
    // The callback holds project by reference, which works because project is declared first and
    // lives until runShowCode has returned.
    Hoverlux::WindowCommandHost host(this, m_source.scriptFileName(),
        [this, &project](const QStringList &headLines, const QStringList &bodyLines) {
            // Stays disabled until the code window's OK, which enables this dialog again and
            // closes it.
            setEnabled(false);
            Form2->showCode(this, project.codeStyle, headLines, bodyLines);
        });
    Hoverlux::runShowCode(project, host);
}

void TForm5::FlatButton3Click()
{
    Close();
}

void TForm5::FormClose(CloseAction &)
{
    Hoverlux::Application::enableMainForm();
}

// The style may have changed since the last showing.
void TForm5::showEvent(QShowEvent *event)
{
    explainSteps();
    TForm::showEvent(event);
}
