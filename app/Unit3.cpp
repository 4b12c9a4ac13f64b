#include "Unit3.h"

#include "ui_Unit3.h"

#include "Application.h"
#include "ProUrl.h"
#include "WebAddresses.h"

#include <QUrl>

TForm3 *Form3 = nullptr;

using Hoverlux::Application::guard;

TForm3::TForm3(QWidget *parent)
    : TForm(parent)
    , ui(std::make_unique<Ui::TForm3>())
{
    setWindowTitle(QStringLiteral("About Hoverlux"));
    setBorderIcons(biSystemMenu);
    setClientSize(192, 123);
    ui->setupUi(client());

    // The label shows the maker's address and links to the product's page;
    // the picture links to the download page.
    ui->ProUrlLabel1->setCaption(QUrl(WebAddresses::home()).host());
    ui->ProUrlLabel1->setURL(WebAddresses::product());
    ui->ProUrlImage1->setURL(WebAddresses::download());
    // Both links are reached by Tab, after OK, and followed by Return or Space.
    ui->ProUrlImage1->setFocusPolicy(Qt::StrongFocus);
    ui->ProUrlLabel1->setFocusPolicy(Qt::StrongFocus);
    ui->ProUrlImage1->setAccessibleName(QStringLiteral("Download Hoverlux"));
    ui->ProUrlImage1->setAccessibleDescription(WebAddresses::download());
    ui->ProUrlLabel1->setAccessibleDescription(WebAddresses::product());
    setTabOrder(ui->FlatButton1, ui->ProUrlLabel1);
    setTabOrder(ui->ProUrlLabel1, ui->ProUrlImage1);

    connect(ui->FlatButton1, &QPushButton::clicked, this, guard([this] { FlatButton1Click(); }));
    ui->FlatButton1->setFocus();
}

TForm3::~TForm3() = default;

void TForm3::FlatButton1Click()
{
    // Comes before Close() so the main window is enabled again by the time this one goes.
    // FormClose() makes the same call, so it has to bear being repeated.
    Hoverlux::Application::enableMainForm();
    Close();
}

void TForm3::FormClose(CloseAction &)
{
    Hoverlux::Application::enableMainForm();
}
