#include "Unit2.h"

#include "ui_Unit2.h"

#include "Accessibility.h"
#include "Application.h"

TForm2 *Form2 = nullptr;

using Hoverlux::Application::guard;

TForm2::TForm2(QWidget *parent)
    : TForm(parent)
    , ui(std::make_unique<Ui::TForm2>())
{
    setWindowTitle(QStringLiteral("Code"));
    // No title-bar buttons: OK is the only way out.
    setBorderIcons(0);
    setClientSize(492, 284);
    ui->setupUi(client());
    m_scriptsCaption = ui->Label3->text();
    // The one-line labels fit their text in whatever font stands in for the
    // one asked for.
    ui->Label1->adjustSize();
    ui->Label2->adjustSize();
    Hoverlux::nameAfter(ui->Label1, ui->FlatMemo1);
    Hoverlux::nameAfter(ui->Label2, ui->FlatMemo2);
    connect(ui->FlatButton1, &QPushButton::clicked, this, guard([this] { FlatButton1Click(); }));
}

TForm2::~TForm2() = default;

void TForm2::showCode(
    TForm *opener, Hoverlux::CodeStyle style, const QStringList &headLines, const QStringList &bodyLines)
{
    setOpener(opener);
    // The modern code has no script to put beside the page, only its stylesheet.
    ui->Label3->setText(style == Hoverlux::CodeStyle::Modern
            ? QStringLiteral("Insert this code in your *.htm file and put "
                             "the *.css style sheet and the images on its same folder:")
            : m_scriptsCaption);
    fitCaptionsToFont();
    show();
    for (const QString &line : headLines)
        ui->FlatMemo1->appendLine(line);
    ui->Label2->setText(
        QStringLiteral("Add this code to your .htm file where you want your image to appear"));
    ui->Label2->adjustSize();
    Hoverlux::nameAfter(ui->Label2, ui->FlatMemo2);
    for (const QString &line : bodyLines)
        ui->FlatMemo2->appendLine(line);
}

void TForm2::FlatButton1Click()
{
    Hoverlux::Application::enableMainForm();
    ui->FlatMemo1->clear();
    ui->FlatMemo2->clear();
    Close();
    if (TForm *dialog = opener()) {
        dialog->setEnabled(true);
        dialog->Close();
    }
}

void TForm2::CloseRequest()
{
    FlatButton1Click();
}
