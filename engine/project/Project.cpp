/*
 * Implements the option setters, the type change and the settings copy that projects share. The
 * flag count and the 360 degree wrapping are stored first and the virtual flag check is called
 * afterwards, so the check sees the new setting. An unknown flag count is replaced when it is
 * stored, while the automatic one is kept and resolved on reading, so it follows later changes of
 * the alignment option.
 */
#include "engine/project/Project.h"

#include "engine/project/Application.h"
#include "engine/project/ProjectType.h"

#include <cmath>
#include <ctime>

namespace Vantor {

int64_t GetDefaultStartTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 0;
    // The value from localtime_r belongs to the present moment. On a day when the clocks go
    // forward, a call before the change would carry 0 into an evening that has summer time, and
    // the result would be an hour off.
    local.tm_isdst = -1; // let the library decide for that time of day
    return int64_t(std::mktime(&local));
}

IProject::IProject(uint32_t projectType, CApplication* application)
    : m_application(application), m_projectType(projectType), m_startTime(GetDefaultStartTime())
{
}

CApplication& IProject::GetApplication() const
{
    // The fallback is looked up on every call and not stored, so a null pointer stays null and is
    // copied as null.
    return m_application ? *m_application : CApplication::GetInstance();
}

bool IProject::SetProjectType(uint32_t type, CError&)
{
    if (type == m_projectType) return true;
    const bool oneColumnToRow = (m_projectType == PT_LENS_WIZARD_1_COL_2_IMAGES && type == PT_LENS_WIZARD_1_ROW_2_IMAGES) ||
                                (m_projectType == PT_LENS_WIZARD_1_COL_3_IMAGES && type == PT_LENS_WIZARD_1_ROW_3_IMAGES) ||
                                (m_projectType == PT_PANORAMA_STITCHING_1_COL && type == PT_PANORAMA_STITCHING_1_ROW);
    if (!oneColumnToRow) return false;
    // Runs while the old type is still stored, so an override that asks for the type sees the
    // one-column one.
    SwapRowsAndColumns();
    m_projectType = type;
    return true;
}

bool IProject::SetNumberOfFlagsToUse(uint32_t count)
{
    switch (count) {
    case 0: case 1: case 2: case 3: case 5: case 6: case 8: case 100: case 101:
        m_numberOfFlagsToUse = count;
        break;
    default:
        // The return value does not tell of this replacement: a count of 4 is stored as 0 and the
        // result is still that of the flag check.
        m_numberOfFlagsToUse = 0;
        break;
    }
    return CheckFlagsNoReport(kCheckFlagsDefault);
}

uint32_t IProject::GetEffectiveNumberOfFlagsToUse() const
{
    if (m_numberOfFlagsToUse == 100) return m_alignImages ? 1 : 2;
    return m_numberOfFlagsToUse;
}

void IProject::SetWrapping360(bool value)
{
    m_wrapping360 = value;
    CheckFlagsNoReport(kCheckFlagsDefault);
}

void IProject::SetImageBlending(double value)
{
    // Written so that a NaN fails every comparison and ends at 0.
    m_imageBlending = value > 1.0 ? 1.0 : (value >= 0.0 ? value : 0.0);
}

void IProject::CopySettingsFrom(const IProject& other)
{
    // Members are assigned directly, so no flag is checked or turned here, even when the rotation
    // changes. The target keeps its own log and execution state. A new option has to be added to
    // this list, or the target keeps its old value.
    if (&other == this) return;
    m_result = other.m_result;
    m_application = other.m_application;
    m_projectPath = other.m_projectPath;
    m_loadSettings = other.m_loadSettings;
    m_antiAliasing = other.m_antiAliasing;
    m_adjustColors = other.m_adjustColors;
    m_alignImages = other.m_alignImages;
    m_alignRowsHorizontally = other.m_alignRowsHorizontally;
    m_tiltRollOverwriteStockLens = other.m_tiltRollOverwriteStockLens;
    m_useCorrectionLens = other.m_useCorrectionLens;
    m_wrapping360 = other.m_wrapping360;
    m_sharpenResultingImage = other.m_sharpenResultingImage;
    m_autoCrop = other.m_autoCrop;
    m_imageBlending = other.m_imageBlending;
    m_lockFlags = other.m_lockFlags;
    m_timer = other.m_timer;
    m_startTime = other.m_startTime;
    m_sourceImageRotation = other.m_sourceImageRotation;
    m_numberOfFlagsToUse = other.m_numberOfFlagsToUse;
    m_mainRow = other.m_mainRow;
    m_previewSize = other.m_previewSize;
    m_previewWidthOrHeight = other.m_previewWidthOrHeight;
    m_overwriteFirstImagePosition = other.m_overwriteFirstImagePosition;
    m_workInternallyIn16Bits = other.m_workInternallyIn16Bits;
}

} // namespace Vantor
