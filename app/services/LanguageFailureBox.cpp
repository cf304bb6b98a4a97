#include "app/services/LanguageFailureBox.h"

#include <QApplication>
#include <QMessageBox>

void ShowLanguageFailureBox(const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
