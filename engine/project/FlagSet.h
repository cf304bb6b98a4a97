// CFlagSet: a project's flags, one per key, in key order. Locations name their images by serial
// number and keys by image number; the set keeps the two in step through the project's
// IImageNumberInformation: binding (ResolveAllImageSerials) records each key's image serial while
// the numbering holds, and UpdateKeys later re-keys the flags after the images were renumbered.
//
// Re-keying never loses a flag: a flag whose new key is already held by another flag takes the
// lowest free flag number of that image above its own (counting on from 0 after the largest).
//
// No lock: the set belongs to one project (main thread, or the run's private clone).
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/project/Flag.h"
#include "engine/project/FlagID.h"
#include "engine/project/ImageNumberInformation.h"

#include <map>
#include <vector>

namespace Vantor {

class CFlagSet {
public:
    using FlagMap = std::map<CFlagID, CSmartPtr<CFlag>>;

    CFlagSet() = default;
    explicit CFlagSet(const IImageNumberInformation* information) : m_information(information) {}
    // Sets are copied only with Assign, which keeps the target's binding to its project.
    CFlagSet(const CFlagSet&) = delete;
    CFlagSet& operator=(const CFlagSet&) = delete;

    void SetImageNumberInformation(const IImageNumberInformation* information) { m_information = information; }
    bool IsBound() const { return m_bound; }
    const FlagMap& GetFlags() const { return m_flags; }
    size_t GetFlagCount() const { return m_flags.size(); }

    CFlag* FindFlag(const CFlagID& key) const;
    CFlagLocation* FindLocation(const CFlagID& key, CSerialNumber image) const;
    // The flag of the key, made and inserted when absent (its key's serial resolved when bound).
    CFlag* GetOrAddFlag(const CFlagID& key);
    // Removes the flag of the key; false when there is none.
    bool RemoveFlag(const CFlagID& key);

    // The key's image serial becomes that of the image with the key's number (none: no image).
    void ResolveImageSerial(CFlag& flag) const;
    void ResolveAllImageSerials();
    // Re-keys the flags after the images were renumbered: a flag follows the image its key's serial
    // names to that image's number (the flag number stays unless it is taken there, see above); a
    // flag whose image has gone is dropped when its number lies outside the grid, kept otherwise.
    void UpdateKeys();

    // Empties this set and inserts a copy of every flag of the other (new flag and location
    // objects); this set's binding and image number information stay.
    void Assign(const CFlagSet& other);
    void MarkAllLocations();

    void GetAllFlagIDs(std::vector<CFlagID>& keys) const;
    void GetFlagsWithLocationIn(CSerialNumber image, std::vector<CSmartPtr<CFlag>>& flags) const;
    void GetFlagsOfImage(CSerialNumber image, FlagLocationList& list) const;

    // While it lives, GetFlagsOfImage answers from the locations as they were when it was made:
    // one pass over the flags instead of one per image. For passes that visit each image once and
    // change, besides positions, only the locations of the image being visited.
    class CImageIndex {
    public:
        explicit CImageIndex(CFlagSet& set);
        ~CImageIndex();
        CImageIndex(const CImageIndex&) = delete;
        CImageIndex& operator=(const CImageIndex&) = delete;

    private:
        CFlagSet& m_set;
        std::map<CSerialNumber, FlagLocationList> m_locations;
    };
    // Entry i of both lists belongs to one flag.
    void GetCommonFlags(CSerialNumber a, CSerialNumber b, FlagLocationList& listA, FlagLocationList& listB) const;
    // Every flag with a location in a and in b or c; the location in b or c may be null.
    void GetFlagsOfThreeImages(CSerialNumber a, CSerialNumber b, CSerialNumber c, FlagLocationList& listA,
                               FlagLocationList& listB, FlagLocationList& listC) const;
    void GetLocationsOfFlag(CFlag& flag, FlagLocationList& list) const;

private:
    // Inserts under the flag's key, renumbering it within its image when the key is taken.
    void InsertKeepingAll(CSmartPtr<CFlag> flag);

    const IImageNumberInformation* m_information = nullptr;
    bool m_bound = false;
    FlagMap m_flags;
    const std::map<CSerialNumber, FlagLocationList>* m_imageIndex = nullptr; // see CImageIndex
};

} // namespace Vantor
