/*
 * Builds the boxes from one table, and reads and stores their values through the same table. The
 * constructor loads each value with IsShown, and OnApply writes them all back with StoreShown,
 * changed or not.
 */
#include "app/pages/PrefOptOut.h"

#include "app/desktop/ImageDocSave.h"
#include "app/services/BugReport.h"
#include "app/services/OptOutMessageBox.h"
#include "app/services/StartupCheckNames.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "engine/foundation/Configuration.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace PrefOptOutControl;

// defaultValue is the raw stored value, not the tick: a default of 1 leaves the box unticked until
// something else is stored.
struct SOptOut {
    int id;
    const char* name;
    int32_t defaultValue;
    bool marksModified;
};

// In the page's order.
constexpr SOptOut kOptOuts[] = {
    {kCheckHardware, kHardwareCheckName, 0, true},
    {kCheckPhysicalMemory, "CheckPhysicalMemoryAtStartup", 0, true},
    {kSendBugReport, kSendBugReportName, 0, true},
    {kCheckDisplay, kDisplayCheckName, 0, false},
    {kCheckLargeNonTiff, kOptOutLargeNonTiff, 1, false},
    {kWarnUnreadable, kOptOutUnreadable, 0, false},
};
constexpr int kTextIntroduction = 1;

// Only 0 counts as shown. StoreShown writes 0 or 1, so a stored 5 reads as not shown and goes back
// as 1.
bool IsShown(Vantor::IConfiguration& store, const char* name, int32_t defaultValue)
{
    return store.ReadInt(Vantor::kConfigCurrentUser, kOptOutSection, name, defaultValue) == 0;
}

void StoreShown(Vantor::IConfiguration& store, const char* name, bool shown)
{
    store.WriteInt(Vantor::kConfigCurrentUser, kOptOutSection, name, shown ? 0 : 1);
}

} // namespace

CPrefOptOut::CPrefOptOut(Vantor::IConfiguration& store, QWidget* parent) : CPreferencePage(parent), m_store(store)
{
    setObjectName(QStringLiteral("page%1").arg(kTemplatePrefOptOut));
    setWindowTitle(DialogText(kTemplatePrefOptOut, 0));
    auto* layout = new QVBoxLayout(this);
    auto* introduction = new QLabel(DialogText(kTemplatePrefOptOut, kTextIntroduction), this);
    introduction->setWordWrap(true);
    layout->addWidget(introduction);
    int item = kTextIntroduction;
    for (const SOptOut& o : kOptOuts) {
        // The text items follow the table's order, starting at 2, so reordering kOptOuts also
        // moves the labels.
        auto* box = Numbered(new QCheckBox(DialogText(kTemplatePrefOptOut, ++item), this), o.id);
        box->setChecked(IsShown(m_store, o.name, o.defaultValue));
        if (o.marksModified) connect(box, &QCheckBox::clicked, this, [this] { SetModified(); });
        layout->addWidget(box);
    }
    layout->addStretch(1);
    // Read once here; apply writes this copy, whatever the store holds by then.
    m_keepUnsentBugReport = IsShown(m_store, kSaveUnsentBugReportName, 0);
}

void CPrefOptOut::OnApply()
{
    for (const SOptOut& o : kOptOuts) StoreShown(m_store, o.name, FindControlAs<QCheckBox>(this, o.id)->isChecked());
    StoreShown(m_store, kSaveUnsentBugReportName, m_keepUnsentBugReport);
}
