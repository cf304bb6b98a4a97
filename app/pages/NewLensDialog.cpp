/*
 * Wraps CDlgNewLens in an adapter, so that callers deal with INewLensDialog alone.
 */
#include "app/pages/NewLensDialog.h"

#include "app/dialogs/DlgNewLens.h"

namespace {

class CNewLensDialog : public INewLensDialog {
public:
    CNewLensDialog(Vantor::CProject& project, QWidget* parent) : m_dialog(project, parent) {}

    QDialog& GetDialog() override { return m_dialog; }
    QString GetName() const override { return m_dialog.GetName(); }
    QString GetDescription() const override { return m_dialog.GetDescription(); }

private:
    // Held by value: the reference from GetDialog is valid only while the adapter lives.
    CDlgNewLens m_dialog;
};

} // namespace

std::unique_ptr<INewLensDialog> MakeNewLensDialog(Vantor::CProject& project, QWidget* parent)
{
    return std::make_unique<CNewLensDialog>(project, parent);
}
