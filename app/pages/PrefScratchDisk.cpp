/*
 * Lets the user pick up to three scratch folders and shows the free space they give. m_chosen is
 * the state behind the page: UpdateEstimate refills the combos from it and derives the totals, and
 * OnSelectionChanged reads the combos back into it. m_filling keeps the refill from being taken
 * for a user's choice. OnApply turns m_chosen into scratch disks for the configuration.
 */
#include "app/pages/PrefScratchDisk.h"

#include "app/services/DlgOptOutMessage.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "app/widgets/MessageString.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/project/ApplicationConfiguration.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using namespace PrefScratchControl;

enum EText {
    kTextFirst = 1,
    kTextSecond,
    kTextThird,
    kTextFreeSpace,
    kTextTotal,
    kTextWarning,
};

// These three arrays run in parallel: index k is the same row in each, and also in m_combos,
// m_free and m_chosen.
constexpr int kComboIds[] = {kFirst, kSecond, kThird};
constexpr int kFreeIds[] = {kFirstFree, kSecondFree, kThirdFree};
constexpr int kComboItems[] = {kTextFirst, kTextSecond, kTextThird};
constexpr size_t kCombos = 3;

QString Text(int item)
{
    return DialogText(kTemplatePrefScratchDisk, item);
}

std::vector<std::string> FolderPaths(const std::vector<Vantor::CScratchDisk>& disks)
{
    std::vector<std::string> paths;
    for (const Vantor::CScratchDisk& disk : disks) paths.push_back(disk.folderPath);
    return paths;
}

} // namespace

CPrefScratchDisk::CPrefScratchDisk(Vantor::CApplicationConfiguration& configuration, FreeSpaceFunction freeSpaceMB,
                                   QWidget* parent)
    : CPreferencePage(parent), m_configuration(configuration), m_freeSpaceMB(std::move(freeSpaceMB)),
      m_defaultPath(Vantor::GetDefaultScratchDisk().folderPath),
      m_chosen(FolderPaths(configuration.GetScratchDisks()))
{
    Vantor::ListScratchDiskCandidates(m_candidates);
    // Only grows the list, with empty strings for "none", so that indexes 0 to 2 exist before the
    // combos are filled.
    if (m_chosen.size() < kCombos) m_chosen.resize(kCombos);
    setObjectName(QStringLiteral("page%1").arg(kTemplatePrefScratchDisk));
    setWindowTitle(Text(0));
    BuildLayout();
    UpdateEstimate();
}

// Defined here because the header only declares CScratchDisk, and destroying m_candidates needs
// the complete type.
CPrefScratchDisk::~CPrefScratchDisk() = default;

void CPrefScratchDisk::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(Text(kTextFreeSpace), this), 0, 2, Qt::AlignRight);
    for (size_t k = 0; k < kCombos; ++k) {
        m_combos[k] = Numbered(new QComboBox(this), kComboIds[k]);
        m_combos[k]->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        m_combos[k]->setMinimumContentsLength(24);
        auto* label = new QLabel(Text(kComboItems[k]), this);
        label->setBuddy(m_combos[k]);
        m_free[k] = Numbered(new QLabel(this), kFreeIds[k]);
        m_free[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, int(k) + 1, 0);
        grid->addWidget(m_combos[k], int(k) + 1, 1);
        grid->addWidget(m_free[k], int(k) + 1, 2);
        connect(m_combos[k], &QComboBox::currentIndexChanged, this, [this] { OnSelectionChanged(); });
    }
    auto* line = Numbered(new QFrame(this), kSeparator);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 4, 0, 1, 3);
    grid->addWidget(new QLabel(Text(kTextTotal), this), 5, 0);
    auto* total = Numbered(new QLabel(this), kTotalFree);
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(total, 5, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto* estimate = Numbered(new QLabel(this), kEstimate);
    estimate->setWordWrap(true);
    layout->addWidget(estimate);
    auto* warning = Numbered(new QLabel(Text(kTextWarning), this), kWarning);
    warning->setWordWrap(true);
    layout->addWidget(warning);
    layout->addStretch(1);
}

// Rebuilds one combo from the candidates. The path is kept as the entry's data because the shown
// text may be the default folder's message instead.
void CPrefScratchDisk::FillCombo(size_t k)
{
    QComboBox* combo = m_combos[k];
    combo->clear();
    if (k > 0) combo->addItem(LoadResourceString(kMessageNoScratchFolder), QString());
    // Entry 0 is the fallback when the chosen path is not offered; in the second and third combo
    // that is "none".
    int selection = 0;
    for (const Vantor::CScratchDisk& candidate : m_candidates) {
        const std::string& path = candidate.folderPath;
        bool chosenElsewhere = false;
        // Skips a folder held by another combo but keeps this combo's own: with A in the first and
        // B in the second, the third offers neither, while the first still lists A.
        for (size_t other = 0; other < kCombos; ++other)
            chosenElsewhere = chosenElsewhere || (other != k && m_chosen[other] == path);
        if (chosenElsewhere) continue;
        const QString shown = path == m_defaultPath ? LoadResourceString(kMessageDefaultScratchFolder)
                                                    : QString::fromStdString(path);
        combo->addItem(shown, QString::fromStdString(path));
        if (path == m_chosen[k]) selection = combo->count() - 1;
    }
    combo->setCurrentIndex(selection);
}

void CPrefScratchDisk::OnSelectionChanged()
{
    // clear, addItem and setCurrentIndex emit currentIndexChanged during a refill; without this
    // return, half-filled combos would overwrite m_chosen.
    if (m_filling) return;
    // The "none" entry carries an empty string, which becomes the empty path.
    for (size_t k = 0; k < kCombos; ++k) m_chosen[k] = m_combos[k]->currentData().toString().toStdString();
    UpdateEstimate();
    SetModified();
}

void CPrefScratchDisk::UpdateEstimate()
{
    m_filling = true;
    // All three are refilled, because a choice in one takes that folder from the others and gives
    // them back the one it replaced.
    for (size_t k = 0; k < kCombos; ++k) FillCombo(k);
    m_filling = false;

    m_totalMB = 0;
    for (size_t k = 0; k < kCombos; ++k) {
        // An unknown space of 0 shows as blank and adds nothing to the total.
        const uint32_t space = m_chosen[k].empty() ? 0 : m_freeSpaceMB(m_chosen[k]);
        m_free[k]->setText(space == 0 ? QString() : ToQString(Vantor::CMessageText(kMessageMegabytes, space)));
        m_totalMB += space;
    }
    // Negative dimensions count as 0, and widening before the multiplication avoids 32-bit
    // overflow. The shift applies to the whole product: 100000 by 50000 gives 5000000000 >> 20 =
    // 4768.
    const uint64_t limit = uint64_t(std::max(m_configuration.GetMaximumImageWidth(), 0)) *
                           uint64_t(std::max(m_configuration.GetMaximumImageHeight(), 0)) >> 20;
    // The smaller bound wins: 1700 MB free gives 100, well under a limit of 4768.
    const uint64_t largest = std::min(m_totalMB / 17, limit);
    SetControlText(FindControl(this, kEstimate), ToQString(Vantor::CMessageText(kMessageLargestPanorama, largest)));
    SetControlText(FindControl(this, kTotalFree), ToQString(Vantor::CMessageText(kMessageMegabytes, m_totalMB)));
    m_lowSpace = m_totalMB < kLowScratchSpaceMB;
    SetRedText(FindControl(this, kWarning), m_lowSpace);
}

void CPrefScratchDisk::OnApply()
{
    const std::vector<Vantor::CScratchDisk> disks = Vantor::SelectScratchDisks(m_chosen);
    // Compares the selected disks rather than m_chosen, whose empty entries would make the lists
    // differ. Order counts too, as the vectors are compared element by element.
    if (FolderPaths(disks) == FolderPaths(m_configuration.GetScratchDisks())) return;
    m_configuration.SetScratchDisks(disks);
    NoteChangedStartSettings();
}
