#include "Unit3.h"

#include "ui_Unit3.h"

#include "Application.h"

TForm3 *Form3 = nullptr;

using Hoverlux::Application::guard;

TForm3::TForm3(QWidget *parent)
    : TForm(parent)
    , ui(std::make_unique<Ui::TForm3>())
{
    setWindowTitle(QStringLiteral("About Hoverlux"));
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setPointSize(8);
    setFont(formFont);
    setBorderIcons(biSystemMenu);
    setClientSize(192, 123);
    ui->setupUi(client());
    connect(ui->FlatButton1, &QPushButton::clicked, this, guard([this] { FlatButton1Click(); }));
}

TForm3::~TForm3() = default;

void TForm3::FlatButton1Click()
{
    if (TForm *main = Hoverlux::Application::mainForm())
        main->setEnabled(true);
    Close();
}

void TForm3::FormClose(CloseAction &)
{
    if (TForm *main = Hoverlux::Application::mainForm())
        main->setEnabled(true);
}
