/*
 * Lets the user pick one of the resolutions stored in an image file and shows the memory it needs.
 * The combo box is filled in the order of storedResolutions, so its index is also an index into
 * that vector. OnSelectionChanged keeps the index and GetSelectedSize turns it back into a size.
 * The dialog holds only a reference to the information object, which must outlive it.
 */
#include "app/widgets/DlgKodakDimension.h"

#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "app/widgets/MessageString.h"
#include "engine/foundation/Messages.h"

#include <QComboBox>
#include <QPushButton>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <filesystem>

namespace {

// Items of the template's texts.
constexpr int kTextCaption = 0;
constexpr int kTextFile = 1;
constexpr int kTextSize = 2;
constexpr int kTextMemory = 3;

} // namespace

int64_t StoredSizeKilobytes(Vantor::CIntPoint size, int32_t bitsPerPixel)
{
    // 12288 x 8192 at 24 bits is 2415919104 bits, too many for a signed 32-bit product; the result
    // is 294912.
    return int64_t(size.x) * int64_t(size.y) * int64_t(bitsPerPixel) / 8 / 1024;
}

CDlgKodakDimension::CDlgKodakDimension(const std::string& path, const Vantor::CBitmapFileInformation& information,
                                       QWidget* parent)
    : QDialog(parent), m_information(information)
{
    setObjectName(QStringLiteral("dialog%1").arg(kTemplateStoredResolution));
    setWindowTitle(DialogText(kTemplateStoredResolution, kTextCaption));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* file = new QLabel(QString::fromStdString(std::filesystem::path(path).filename().string()), this);
    SetControlId(file, kControlStoredSizeFile);
    form->addRow(DialogText(kTemplateStoredResolution, kTextFile), file);
    m_sizes = new QComboBox(this);
    SetControlId(m_sizes, kControlStoredSizes);
    for (const Vantor::CIntPoint& size : information.storedResolutions)
        m_sizes->addItem(ToQString(Vantor::CMessageText(kMessageStoredSize, size.x, size.y)));
    form->addRow(DialogText(kTemplateStoredResolution, kTextSize), m_sizes);
    m_memory = new QLabel(this);
    SetControlId(m_memory, kControlStoredSizeMemory);
    form->addRow(DialogText(kTemplateStoredResolution, kTextMemory), m_memory);
    layout->addLayout(form);
    layout->addWidget(CreateOkCancelButtons(this));

    // Adding the first item makes index 0 current. Connecting only now keeps that signal from
    // reaching the handler before m_memory is set.
    connect(m_sizes, &QComboBox::currentIndexChanged, this, [this](int index) { OnSelectionChanged(index); });
    m_sizes->setCurrentIndex(0);
    // Index 0 is already current, so the line above emits no signal and this call fills the memory
    // label.
    OnSelectionChanged(0);
}

void CDlgKodakDimension::OnSelectionChanged(int index)
{
    const std::vector<Vantor::CIntPoint>& sizes = m_information.storedResolutions;
    // A combo box reports -1 when nothing is selected; the last valid choice then stays.
    if (index < 0 || size_t(index) >= sizes.size()) return;
    m_selected = index;
    const int64_t kilobytes = StoredSizeKilobytes(sizes[size_t(index)], m_information.bitsPerPixel);
    m_memory->setText(ToQString(Vantor::CMessageText(kMessageStoredSizeMemory, kilobytes)));
}

Vantor::CIntPoint CDlgKodakDimension::GetSelectedSize() const
{
    const std::vector<Vantor::CIntPoint>& sizes = m_information.storedResolutions;
    // With no stored sizes, the initial index 0 fails this test and a default point is returned.
    return size_t(m_selected) < sizes.size() ? sizes[size_t(m_selected)] : Vantor::CIntPoint();
}
