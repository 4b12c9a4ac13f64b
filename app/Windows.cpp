#include "Windows.h"

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit5.h"
#include "Unit6.h"

namespace Windows {

void createWindows()
{
    Form1 = new TForm1;
    Form3 = new TForm3;
    Form5 = new TForm5(*Form1);
    Form2 = new TForm2;
    ImageAppeareance = new TImageAppeareance;

    // Kept above their openers without being their children.
    Form3->setOpener(Form1);
    Form5->setOpener(Form1);
    ImageAppeareance->setOpener(Form1);
    Form2->setOpener(Form5);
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
