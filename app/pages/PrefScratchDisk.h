// CPrefScratchDisk: the preferences page of the scratch folders (template 241), where the image
// store swaps its tiles at the next start: three combo boxes (1426, 1427, 1428) of the candidate
// scratch disks, each with its free space (1318, 1425, 1429), the total free space 1327, the largest
// panorama it allows 1320 and the warning 1328, red below 500 MB.
//
// The second and third combo offer "none" first; a folder chosen in one combo is not offered in the
// others. The combos keep each folder's path with its entry (the default scratch disk shows as
// 10125); paths compare exactly. Apply stores the chosen folders that are still candidates when
// they differ from the stored list.
#pragma once

#include "app/pages/PreferencePage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;

namespace Vantor {
class CApplicationConfiguration;
struct CScratchDisk;
} // namespace Vantor

namespace PrefScratchControl {
inline constexpr int kFirstFree = 1318;
inline constexpr int kEstimate = 1320;
inline constexpr int kSecondFree = 1425;
inline constexpr int kThirdFree = 1429;
inline constexpr int kFirst = 1426;
inline constexpr int kSecond = 1427;
inline constexpr int kThird = 1428;
inline constexpr int kTotalFree = 1327;
inline constexpr int kWarning = 1328;
inline constexpr int kSeparator = 1268;
} // namespace PrefScratchControl

inline constexpr int kTemplatePrefScratchDisk = 241;
inline constexpr int32_t kMessageDefaultScratchFolder = 10125;
inline constexpr int32_t kMessageNoScratchFolder = 10146;
inline constexpr int32_t kMessageLargestPanorama = 11300;
inline constexpr uint64_t kLowScratchSpaceMB = 500;

// Free space of a folder in MB (0: unknown).
using FreeSpaceFunction = std::function<uint32_t(const std::string& folder)>;

class CPrefScratchDisk : public CPreferencePage {
public:
    CPrefScratchDisk(Vantor::CApplicationConfiguration& configuration, FreeSpaceFunction freeSpaceMB,
                     QWidget* parent = nullptr);
    ~CPrefScratchDisk() override;

    // The folders chosen (at least three; empty: none).
    const std::vector<std::string>& GetChosenFolders() const { return m_chosen; }
    uint64_t GetTotalFreeMB() const { return m_totalMB; }
    bool IsLowOnSpace() const { return m_lowSpace; }

    void OnApply() override;

private:
    void BuildLayout();
    void OnSelectionChanged();
    void FillCombo(size_t index);
    void UpdateEstimate();

    Vantor::CApplicationConfiguration& m_configuration;
    FreeSpaceFunction m_freeSpaceMB;
    std::vector<Vantor::CScratchDisk> m_candidates;
    std::string m_defaultPath;
    std::vector<std::string> m_chosen;
    uint64_t m_totalMB = 0;
    bool m_lowSpace = false;
    bool m_filling = false;

    QComboBox* m_combos[3] = {};
    QLabel* m_free[3] = {};
};
