#include "app/services/ShowError.h"

#include "app/services/DlgOptOutMessage.h"
#include "app/services/UserInterface.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/Messages.h"

namespace {

int WarningBox(const QString& text, const QString& caption, EBoxButtons buttons, bool owned)
{
    SMessageBox box;
    box.text = text;
    box.caption = caption;
    box.icon = EBoxIcon::Warning;
    box.buttons = buttons;
    box.ownedByMainWindow = owned;
    return GetUserInterface().MessageBox(box);
}

// Either all messages at once, or (with two or more) the question first, all only on Yes.
void ShowAll(size_t count, const std::string& question, const char* all, const QString& caption, bool owned)
{
    if (count >= 2 &&
        WarningBox(QString::fromStdString(question), caption, EBoxButtons::YesNo, owned) != kAnswerYes)
        return;
    WarningBox(QString::fromUtf8(all), caption, EBoxButtons::Ok, owned);
}

} // namespace

bool ShowError(Vantor::CError* report, bool askToContinue)
{
    if (!GetUserInterface().GetMainWindow()) return false;
    bool result = true;
    if (report && report->HasErrors()) {
        std::string question;
        Vantor::FormatMessageText(question, kMessageShowAllErrors, report->GetErrorText(0));
        ShowAll(report->GetErrorCount(), question, report->GetErrorText(), LoadResourceString(kMessageErrorCaption),
                true);
        result = false;
    } else if (report && report->HasWarnings()) {
        const QString caption = LoadResourceString(kMessageWarningCaption);
        std::string question;
        if (askToContinue) {
            // One box with every warning: the answer is about all of them.
            Vantor::FormatMessageText(question, kMessageAskContinueDespiteWarning, report->GetWarningText());
            result = WarningBox(QString::fromStdString(question), caption, EBoxButtons::YesNo, false) == kAnswerYes;
        } else {
            Vantor::FormatMessageText(question, kMessageShowAllWarnings, report->GetWarningText(0));
            ShowAll(report->GetWarningCount(), question, report->GetWarningText(), caption, false);
        }
    }
    if (report) report->Clear();
    return result;
}
