// CProjectBatchCropping: construction, options and the corner flag checks.
#include "engine/stitching/batchcropping/BatchCroppingProject.h"

#include "engine/foundation/Configuration.h"
#include "engine/project/ProjectFactory.h"
#include "engine/project/ProjectType.h"

#include <vector>

namespace Vantor {

namespace {

constexpr char kOptionsKey[] = "Settings\\Options\\Batch Cropping";
constexpr char kDefaultSuffix[] = " cropped";
constexpr uint32_t kCornerCount = 4;

// Kind and marker code of corner flag n (the table of the corners; beyond it kind 0, code 0).
void SetCornerKind(CFlag& flag, uint32_t n)
{
    // Indexed by flag number; flag 2, the top left, is the only corner of kind 1.
    static constexpr int32_t kKinds[kCornerCount] = {3, 3, 1, 3};
    // n can lie beyond the table, since CheckImageFlagLocations passes a place in the image's
    // location list; the test keeps the read within bounds.
    flag.SetKind(n < kCornerCount ? kKinds[n] : 0);
    flag.SetMarkerCode(n < kCornerCount ? int32_t(n) : 0);
}

} // namespace

void RegisterBatchCroppingProjectType()
{
    // The type number handed to the maker is ignored because this class serves a single type.
    RegisterBuiltInProjectType(PT_BATCH_CROPPING,
                               [](uint32_t) -> CSmartPtr<IProject> { return MakeCounted<CProjectBatchCropping>(); });
}

CProjectBatchCropping::CProjectBatchCropping(CApplication* application)
    : CProject(PT_BATCH_CROPPING, application)
{
    // Qualified because a virtual call in a constructor does not reach a derived class; it gives
    // the suffix its first value.
    CProjectBatchCropping::SetDefaults();
}

CProjectBatchCropping::~CProjectBatchCropping() = default;

void CProjectBatchCropping::SetDefaults()
{
    CProject::SetDefaults();
    m_fileSuffix = kDefaultSuffix;
    m_outputFolder.clear();
}

// LoadOptions reads the same four keys, so a key changed or added here must be changed there too.
void CProjectBatchCropping::SaveOptions()
{
    IConfiguration& store = GetConfiguration();
    store.WriteString(kConfigCurrentUser, kOptionsKey, "suffix", m_fileSuffix.c_str());
    store.WriteString(kConfigCurrentUser, kOptionsKey, "folder", m_outputFolder.c_str());
    store.WriteInt(kConfigCurrentUser, kOptionsKey, "anti-aliasing", GetAntiAliasing() ? 1 : 0);
    store.WriteInt(kConfigCurrentUser, kOptionsKey, "flag lock", GetLockFlags() ? 1 : 0);
}

// Each current value is passed as the fallback, so an option that was never stored keeps its
// present setting.
void CProjectBatchCropping::LoadOptions(CError&)
{
    IConfiguration& store = GetConfiguration();
    m_fileSuffix = store.ReadString(kConfigCurrentUser, kOptionsKey, "suffix", m_fileSuffix.c_str());
    m_outputFolder = store.ReadString(kConfigCurrentUser, kOptionsKey, "folder", m_outputFolder.c_str());
    SetAntiAliasing(store.ReadInt(kConfigCurrentUser, kOptionsKey, "anti-aliasing", GetAntiAliasing() ? 1 : 0) != 0);
    SetLockFlags(store.ReadInt(kConfigCurrentUser, kOptionsKey, "flag lock", GetLockFlags() ? 1 : 0) != 0);
}

// The base's CopyFrom knows nothing of the suffix and the folder, so they are copied by hand; a
// new member of this class needs its own line here.
CSmartPtr<CProject> CProjectBatchCropping::Clone() const
{
    CSmartPtr<CProjectBatchCropping> copy = MakeCounted<CProjectBatchCropping>(&GetApplication());
    copy->CopyFrom(*this);
    copy->m_fileSuffix = m_fileSuffix;
    copy->m_outputFolder = m_outputFolder;
    return copy;
}

// Works in three steps: sort the image's locations into corners and strays, remove what the mode
// asks for, then supply or report missing corners. Strays make the result false even when bit 2
// removes them; a missing corner does so only when it is not created.
bool CProjectBatchCropping::CheckImageFlagLocations(int32_t mode, CError& report, CImage& image)
{
    CProject::CheckImageFlagLocations(mode, report, image);
    bool result = true;
    const CImageNumber number = image.GetImageNumber();

    FlagLocationList locations;
    image.GetFlagLocations(locations);
    bool present[kCornerCount] = {};
    // Removal waits until the loop is done, so flags are not changed while their locations are
    // still being examined.
    std::vector<CFlagLocationRef> removals;
    for (size_t i = 0; i < locations.size(); ++i) {
        const CFlagLocationRef& ref = locations[i];
        const CFlagID& key = ref.flag->GetKey();
        // With bit 4 no corner is marked present, so the last loop places all four anew, without
        // messages.
        if (mode & 4) {
            removals.push_back(ref);
        } else if (key.GetImageNumber() == number && key.GetFlagNumber() < kCornerCount) {
            present[key.GetFlagNumber()] = true;
            // The kind follows the location's place in the image's list (the two agree for an
            // image holding just its own corners in order).
            SetCornerKind(*ref.flag, uint32_t(i));
        } else {
            // The label carries the place in the list, not the flag's own key: a stray in third
            // place is reported as flag 2 of this image.
            const CFlagID label(number, uint32_t(i));
            report.AddErrorFormatted(kMessageStrayCornerFlag, label.GetText(), number.GetText());
            if (mode & 2) removals.push_back(ref);
            result = false;
        }
    }
    for (const CFlagLocationRef& ref : removals) ref.flag->RemoveLocation(ref.location.Get());

    for (uint32_t n = 0; n < kCornerCount; ++n) {
        if (present[n]) continue;
        const CFlagID key(number, n);
        // With flag 2 missing, mode 0 reports an error and returns false; mode 1 creates the flag,
        // adds a warning and still returns true.
        if (!(mode & (1 | 4))) {
            report.AddErrorFormatted(kMessageCornerFlagMissing, key.GetText(), number.GetText());
            result = false;
            continue;
        }
        // The flag may exist without a location in this image, for instance after the removals
        // above, and is then reused.
        CFlag* flag = GetFlags().FindFlag(key);
        if (!flag) flag = GetFlags().GetOrAddFlag(key);
        SetCornerKind(*flag, n);
        // Uses the rotated size, since flags are placed on the turned image: in one of 800 x 600
        // corner 0 goes to (100, 525).
        flag->AddLocation(image.GetSerialNumber(), GetDefaultCornerFlagPoint(n, image.GetRotatedSize()));
        if (!(mode & 4)) report.AddWarningFormatted(kMessageCornerFlagMissing, key.GetText(), number.GetText());
    }
    return result;
}

} // namespace Vantor
