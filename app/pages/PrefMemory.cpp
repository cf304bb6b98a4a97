/*
 * Shows the computer's memory and lets the user set the image store's share of it as a percentage.
 * CollectMemoryFigures reads the figures once and the page works on that copy, so they do not
 * change while it is open. Typing, the arrows and the default button all end in a clamped
 * m_percentage, from which UpdateFigures derives the megabytes, the wanted memory and the red
 * texts. The page writes the configuration in OnApply.
 */
#include "app/pages/PrefMemory.h"

#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "app/widgets/FieldChecks.h"
#include "app/widgets/MessageString.h"
#include "app/widgets/UpDownCtrl.h"
#include "engine/foundation/Messages.h"
#include "engine/project/ApplicationConfiguration.h"
#include "platform/sysinfo/SystemInfo.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using namespace PrefMemoryControl;

enum EText {
    kTextComputer = 1,
    kTextPhysical,
    kTextUsable,
    kTextPageFile,
    kTextFreePageFile,
    kTextImageMemory,
    kTextPercentage,
    kTextDefault,
    kTextBuffer,
};

// Signed 64-bit like the values they bound, because std::clamp needs one type for all three
// arguments.
constexpr int64_t kMinimumPercentage = 10;
constexpr int64_t kMaximumPercentage = 100;

QString Text(int item)
{
    return DialogText(kTemplatePrefMemory, item);
}

QLabel* Figure(QWidget* parent, int id)
{
    auto* label = Numbered(new QLabel(parent), id);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLabel* Note(QWidget* parent, int id)
{
    auto* label = Numbered(new QLabel(parent), id);
    label->setWordWrap(true);
    return label;
}

} // namespace

// One ReadMemoryInfo result supplies both the swap size and the free memory. With 16384 MB
// physical, 4096 MB swap and 8192 MB of address space, usable is 8192 and memory and swap is
// 20480.
SMemoryFigures CollectMemoryFigures(const Vantor::CApplicationConfiguration& configuration)
{
    SMemoryFigures f;
    const Platform::SMemoryInfo memory = Platform::ReadMemoryInfo();
    f.physicalMB = Platform::GetTotalPhysicalMemoryMB();
    f.addressSpaceMB = Platform::GetTotalVirtualMemoryMB();
    f.usableMB = std::min(f.physicalMB, f.addressSpaceMB);
    f.committedMB = Platform::GetCommittedAddressSpaceMB();
    f.memoryAndSwapMB = f.physicalMB + memory.swapTotalMB;
    f.freeMemoryMB = Platform::GetFreeMemoryForProcessMB(memory);
    f.minimumBufferMB = configuration.GetMinimumImageBufferMB();
    f.systemReserveMB = configuration.GetSystemMemoryReserveMB();
    f.defaultPercentage = configuration.GetDefaultImageBufferPercentage();
    return f;
}

CPrefMemory::CPrefMemory(Vantor::CApplicationConfiguration& configuration, const SMemoryFigures& figures,
                         QWidget* parent)
    : CPreferencePage(parent), m_configuration(configuration), m_figures(figures),
      m_percentage(configuration.GetImageBufferPercentage())
{
    setObjectName(QStringLiteral("page%1").arg(kTemplatePrefMemory));
    setWindowTitle(Text(0));
    // The controls must exist before the texts below are set: show looks each one up by its
    // number, and so does UpdateFigures.
    BuildLayout();
    using Vantor::CMessageText;
    const auto show = [this](int id, const CMessageText& text) { SetControlText(FindControl(this, id), ToQString(text)); };
    show(kPhysical, CMessageText(kMessageMegabytes, m_figures.physicalMB));
    show(kUsable, CMessageText(kMessageMegabytes, m_figures.usableMB));
    show(kPageFile, CMessageText(kMessageMegabytes, m_figures.memoryAndSwapMB));
    show(kFreePageFile, CMessageText(kMessageMegabytes, m_figures.freeMemoryMB));
    show(kDefaultNote, CMessageText(kMessageDefaultShare, m_figures.defaultPercentage));
    show(kMinimumNote, CMessageText(kMessageLeastImageMemory, m_figures.minimumBufferMB));
    // Clamps the configured percentage too: a stored 5 becomes 10 here. This also fills the edit
    // and the derived figures, without calling SetModified.
    SetPercentage(m_percentage);
}

void CPrefMemory::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    auto* computer = new QGroupBox(Text(kTextComputer), this);
    auto* computerGrid = new QGridLayout(computer);
    const struct {
        int item, id;
    } figures[] = {{kTextPhysical, kPhysical}, {kTextUsable, kUsable}, {kTextPageFile, kPageFile},
                   {kTextFreePageFile, kFreePageFile}};
    int row = 0;
    for (const auto& f : figures) {
        computerGrid->addWidget(new QLabel(Text(f.item), computer), row, 0);
        computerGrid->addWidget(Figure(computer, f.id), row++, 1);
    }
    // row is 4 after the four figures, so the note lies below them, across three columns.
    computerGrid->addWidget(Note(computer, kPageFileNote), row, 0, 1, 3);
    computerGrid->setColumnStretch(2, 1);
    layout->addWidget(computer);

    auto* memory = new QGroupBox(Text(kTextImageMemory), this);
    auto* memoryGrid = new QGridLayout(memory);
    m_percentageEdit = Numbered(new QLineEdit(memory), kPercentage);
    m_percentageEdit->setMaxLength(kNumberFieldLength);
    m_percentageEdit->setFixedWidth(m_percentageEdit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
    auto* arrows = Numbered(new CUpDownCtrl(memory), kPercentageArrows);
    // Steps from m_percentage, not from the edit's text: after typing 5 the share is 10, so one
    // step up gives 11.
    arrows->SetStepHandler([this](int step) { SetPercentage(int64_t(m_percentage) + step); SetModified(); });
    auto* defaultButton = Numbered(new QPushButton(Text(kTextDefault), memory), kDefaultButton);
    connect(defaultButton, &QPushButton::clicked, this, [this] {
        SetPercentage(m_figures.defaultPercentage);
        SetModified();
    });
    auto* percentLabel = new QLabel(Text(kTextPercentage), memory);
    percentLabel->setBuddy(m_percentageEdit);
    auto* percentRow = new QHBoxLayout;
    percentRow->setSpacing(0);
    percentRow->addWidget(m_percentageEdit);
    percentRow->addWidget(arrows);
    percentRow->addSpacing(12);
    percentRow->addWidget(defaultButton);
    percentRow->addStretch(1);
    memoryGrid->addWidget(percentLabel, 0, 0);
    memoryGrid->addLayout(percentRow, 0, 1);
    memoryGrid->addWidget(new QLabel(Text(kTextBuffer), memory), 1, 0);
    m_buffer = Numbered(new QLabel(memory), kImageBuffer);
    memoryGrid->addWidget(m_buffer, 1, 1);
    memoryGrid->addWidget(Note(memory, kDefaultNote), 2, 0, 1, 2);
    memoryGrid->addWidget(Note(memory, kMinimumNote), 3, 0, 1, 2);
    memoryGrid->setColumnStretch(1, 1);
    layout->addWidget(memory);
    layout->addStretch(1);

    // textEdited reports the user's typing but not setText, so SetPercentage can rewrite the edit
    // without coming back through OnPercentageTyped.
    connect(m_percentageEdit, &QLineEdit::textEdited, this, [this](const QString& text) { OnPercentageTyped(text); });
    connect(m_percentageEdit, &QLineEdit::editingFinished, this,
            [this] { m_percentageEdit->setText(QString::number(m_percentage)); });
}

// Leaves the edit alone during typing: on the way to 50 the first 5 already counts as 10, and
// writing that back would spoil the entry. The editingFinished handler puts the clamped number in.
void CPrefMemory::OnPercentageTyped(const QString& text)
{
    // Whatever is typed, the share stays within its bounds; the edit shows it once left.
    m_percentage = uint32_t(std::clamp<int64_t>(LeadingInt(text), kMinimumPercentage, kMaximumPercentage));
    UpdateFigures();
    SetModified();
}

// Callers add SetModified themselves, because the constructor also comes through here when the
// user has changed nothing.
void CPrefMemory::SetPercentage(int64_t percentage)
{
    m_percentage = uint32_t(std::clamp(percentage, kMinimumPercentage, kMaximumPercentage));
    m_percentageEdit->setText(QString::number(m_percentage));
    UpdateFigures();
}

// Must run after each change of m_percentage, since m_bufferMB and the colours are not recomputed
// anywhere else.
void CPrefMemory::UpdateFigures()
{
    // Adding 50 before the division rounds to the nearest megabyte: 50 percent of 8001 is (400050
    // + 50) / 100 = 4001.
    m_bufferMB = (m_figures.usableMB * m_percentage + 50) / 100;
    m_buffer->setText(ToQString(Vantor::CMessageText(kMessageMegabytes, m_bufferMB)));
    // Both tests are strict, so a share exactly at the default or a buffer exactly at the minimum
    // keeps the usual colour.
    const bool bufferTooSmall = m_bufferMB < m_figures.minimumBufferMB;
    const bool aboveDefault = m_figures.defaultPercentage < m_percentage;
    SetRedText(m_buffer, bufferTooSmall || aboveDefault);
    SetRedText(m_percentageEdit, aboveDefault);
    SetRedText(FindControl(this, kDefaultNote), aboveDefault);
    SetRedText(FindControl(this, kMinimumNote), bufferTooSmall);
    // As the start-up judges it: the image memory and the system's reserve within memory and swap,
    // and at least the least image memory and the reserve free now.
    const uint64_t wantedMB = m_bufferMB + m_figures.systemReserveMB;
    QWidget* note = FindControl(this, kPageFileNote);
    SetControlText(note, ToQString(Vantor::CMessageText(kMessageWantedPageFile, wantedMB)));
    const bool memoryShort = m_figures.memoryAndSwapMB < wantedMB;
    // What is already mapped counts as well: with 1000 MB committed, 7500 wanted and 8192 of
    // address space, the sum 8500 is too much although 7500 alone would fit.
    const bool addressSpaceShort = m_figures.committedMB + wantedMB > m_figures.addressSpaceMB;
    SetRedText(FindControl(this, kPageFile), memoryShort);
    SetRedText(FindControl(this, kUsable), addressSpaceShort);
    SetRedText(note, memoryShort || addressSpaceShort);
    // Uses the least image memory, not the chosen one, so this colour does not depend on the
    // percentage.
    SetRedText(FindControl(this, kFreePageFile),
               m_figures.freeMemoryMB < m_figures.minimumBufferMB + m_figures.systemReserveMB);
}

void CPrefMemory::OnApply()
{
    // Compares with the configuration instead of a modified flag, so a share that was changed and
    // then set back does not mark the start settings as changed.
    if (m_percentage == m_configuration.GetImageBufferPercentage()) return;
    m_configuration.SetImageBufferPercentage(m_percentage);
    NoteChangedStartSettings();
}
