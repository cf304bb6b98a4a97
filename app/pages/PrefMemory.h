// CPrefMemory: the preferences page of the image memory (template 242). It shows the memory of the
// computer (physical 1324, usable by the program 1326, memory and swap space 1322 and what of it
// the program could have now 1329) and the share of the usable memory the image store takes at the
// next start (percent 1325 with its arrows 1332 and the default button 1289; the memory it makes
// 1323), with the notes 1330 (the default share), 1331 (the least image memory) and 1334 (the
// memory and swap space that image memory and the system's reserve want).
//
// Red texts, as the start-up's check judges: the image memory when it is below the least or the
// share is above the default; the share and its note when above the default; note 1334 while the
// image memory and the reserve do not fit in memory and swap space (which turns red too) or in the
// address space left (the usable memory turns red); the free memory when not even the least image
// memory and the reserve fit in it. The share stays within 10..100 whatever is typed; apply stores
// it when it changed.
#pragma once

#include "app/pages/PreferencePage.h"

#include <cstdint>

class QLabel;
class QLineEdit;

namespace Vantor {
class CApplicationConfiguration;
}

namespace PrefMemoryControl {
inline constexpr int kPageFile = 1322;
inline constexpr int kImageBuffer = 1323;
inline constexpr int kPhysical = 1324;
inline constexpr int kPercentage = 1325;
inline constexpr int kUsable = 1326;
inline constexpr int kFreePageFile = 1329;
inline constexpr int kDefaultNote = 1330;
inline constexpr int kMinimumNote = 1331;
inline constexpr int kPercentageArrows = 1332;
inline constexpr int kPageFileNote = 1334;
inline constexpr int kDefaultButton = 1289;
} // namespace PrefMemoryControl

inline constexpr int kTemplatePrefMemory = 242;
inline constexpr int32_t kMessageDefaultShare = 10148;
inline constexpr int32_t kMessageLeastImageMemory = 10193;
inline constexpr int32_t kMessageWantedPageFile = 10218;

// Megabytes.
struct SMemoryFigures {
    uint64_t physicalMB = 0;
    uint64_t usableMB = 0;          // the smaller of physical memory and the address space
    uint64_t addressSpaceMB = 0;    // what the process may map
    uint64_t committedMB = 0;       // what it maps now
    uint64_t memoryAndSwapMB = 0;   // physical memory and swap space
    uint64_t freeMemoryMB = 0;      // the process's own, MemAvailable and free swap
    uint64_t minimumBufferMB = 0;
    uint64_t systemReserveMB = 0;
    uint32_t defaultPercentage = 0;
};

SMemoryFigures CollectMemoryFigures(const Vantor::CApplicationConfiguration& configuration);

class CPrefMemory : public CPreferencePage {
public:
    CPrefMemory(Vantor::CApplicationConfiguration& configuration, const SMemoryFigures& figures,
                QWidget* parent = nullptr);

    uint32_t GetPercentage() const { return m_percentage; }
    uint64_t GetBufferMB() const { return m_bufferMB; }

    void OnApply() override;

private:
    void BuildLayout();
    void OnPercentageTyped(const QString& text);
    void SetPercentage(int64_t percentage);
    void UpdateFigures();

    Vantor::CApplicationConfiguration& m_configuration;
    SMemoryFigures m_figures;
    uint32_t m_percentage = 0;
    uint64_t m_bufferMB = 0;

    QLineEdit* m_percentageEdit = nullptr;
    QLabel* m_buffer = nullptr;
};
