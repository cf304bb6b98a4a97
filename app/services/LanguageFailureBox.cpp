#include "app/services/LanguageFailureBox.h"

#include "app/services/UserInterface.h"

void ShowLanguageFailureBox(const std::string& text)
{
    SMessageBox box;
    box.text = QString::fromStdString(text);
    box.icon = EBoxIcon::Critical;
    GetUserInterface().MessageBox(box);
}
