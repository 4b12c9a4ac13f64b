#pragma once

#include "TForm.h"

#include <memory>

namespace Ui {
class TForm3;
}

// The About window: the product, its version and its web links.
class TForm3 : public TForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm3)

public:
    explicit TForm3(QWidget *parent = nullptr);
    ~TForm3() override;

    std::unique_ptr<Ui::TForm3> ui;
    void FlatButton1Click();

protected:
    void FormClose(CloseAction &action) override;
};

extern TForm3 *Form3;
