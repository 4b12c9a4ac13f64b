#include "Unit5.h"

#include "ui_Unit2.h"
#include "ui_Unit5.h"

#include "Application.h"
#include "Dialogs.h"
#include "Exception.h"
#include "SaveCommand.h"
#include "Unit2.h"

TForm5 *Form5 = nullptr;

using Hoverlux::Application::guard;

namespace {

template <typename Source> auto read(const Source &source, const char *what)
{
    if (!source)
        throw Hoverlux::Exception(
            QStringLiteral("The Generate dialog has no %1 to read").arg(QLatin1String(what)));
    return source();
}

} // namespace

TForm5::TForm5(QWidget *parent)
    : TForm(parent)
    , ui(std::make_unique<Ui::TForm5>())
{
    setWindowTitle(QStringLiteral("Generate code"));
    setBorderIcons(biSystemMenu);
    setClientSize(291, 183);
    ui->setupUi(client());
    connect(ui->FlatButton1, &QPushButton::clicked, this, guard([this] { FlatButton1Click(); }));
    connect(ui->FlatButton2, &QPushButton::clicked, this, guard([this] { FlatButton2Click(); }));
    connect(ui->FlatButton3, &QPushButton::clicked, this, guard([this] { FlatButton3Click(); }));
}

TForm5::~TForm5() = default;

Hoverlux::RolloverSettings TForm5::rolloverSettings() const
{
    return read(RolloverSource, "rollover settings");
}

void TForm5::FlatButton1Click()
{
    Hoverlux::runSaveCommand(this, rolloverSettings(), read(ScriptFileSource, "rollover script"));
}

void TForm5::FlatButton2Click()
{
    const Hoverlux::RolloverSettings settings = rolloverSettings();
    if (Hoverlux::generationRefused(settings)) {
        Hoverlux::showMessage(QString(Hoverlux::chooseImagesFirstMessage));
        return;
    }
    // Everything is read before anything changes, so that a failure leaves
    // the windows as they were.
    const QStringList bodyLines
        = Hoverlux::codeBodyLines(settings, read(AppearanceSource, "appearance settings"));

    setEnabled(false);
    Form2->setOpener(this);
    Form2->show();
    Form2->ui->FlatMemo1->appendLine(Hoverlux::codeHeadLine());
    Form2->ui->Label2->setText(
        QStringLiteral("Add this code to your .htm file where you want your image to appear"));
    Form2->ui->Label2->adjustSize();
    for (const QString &line : bodyLines)
        Form2->ui->FlatMemo2->appendLine(line);
}

void TForm5::FlatButton3Click()
{
    Close();
}

void TForm5::FormClose(CloseAction &)
{
    Hoverlux::Application::enableMainForm();
}
