// Scratch disks: the mounted file systems on which temporary files are made, the process-wide
// list of those in use, the choice of one for each new file and the clean-up of files that runs
// of the program left behind.
//
// A disk is identified by its mount point (folderPath), where its free space is measured. Files
// are made in its product folder, which belongs to this user alone (mode 0700): on the default
// scratch disk $QUILVANT_CACHE_HOME/scratch (by default $XDG_CACHE_HOME/Quilvant/scratch), on any
// other disk "Quilvant-scratch-<uid>" at its mount point. Product folders are registered as
// owned folders (FolderTree.h). The list is set at start-up on the main thread and read from any
// thread afterwards.
#pragma once

#include "platform/fileio/MountTable.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Vantor {

struct CScratchDisk {
    std::string folderPath;        // the mount point
    std::string productFolderPath; // where files are made; empty until prepared (but see default)
    bool prepared = false;         // the product folder has been set up

    bool operator==(const CScratchDisk&) const = default;
};

// The disk of the user's cache folder, made once per process: its product folder is the cache
// folder until it is prepared (which adds "scratch"). Not prepared.
const CScratchDisk& GetDefaultScratchDisk();

// The disks that may serve: the default first, then every other mounted local-disk file system
// that is writable for this user and mounted read-write, once per device (a second mount of a
// device already listed is left out, as is a bind mount, which shows a folder of a file system
// again).
void ListScratchDiskCandidates(std::vector<CScratchDisk>& candidates);

// True for a bind mount: a folder of a file system shown again at another place.
bool IsSubstDrive(const Platform::SMountEntry& mount);

// For each absolute folder name in order, a copy of the candidate mounted there; names of no
// candidate (and relative ones) are skipped, a name given twice gives two entries.
std::vector<CScratchDisk> SelectScratchDisks(const std::vector<std::string>& folders);

// Replaces the list: entries whose disk is still a candidate are kept as given, the default is
// used when none is left; then the product folders are prepared.
void SetScratchDisks(const std::vector<CScratchDisk>& disks);
// A copy of the list; the default is installed first when the list is empty.
std::vector<CScratchDisk> GetScratchDisks();
// Appends the default scratch disk (for an empty list).
void UseDefaultScratchDisk();
// Makes the product folder of every entry that is not prepared yet; failures leave the entry
// prepared but unusable (files on it cannot be made).
void PrepareScratchDisks();

// The start of the names of this run's files and work folders in the product folders: the default
// prefix "ZEB", this process's id and '-'.
std::string ScratchRunPrefix();

// Deletes the files and work folders named with the default prefix "ZEB" that runs of the program
// left in the product folders: only regular files and folders (with what they hold) of this user,
// never links, never in a folder that is not an owned product folder, and never one of another
// run that is still running.
void CleanUpScratchDisks();

// The entry for a new file of the expected size: round-robin over the disks with at least
// size / 1 MiB + 500 MiB free, else the one with most free space (the first of equals). A list
// that is still empty gets the default first.
CScratchDisk ChooseScratchDisk(uint64_t expectedSize);

// For tests: while it lives, discovery and choice see this mount table, free space and writable
// test instead of the system's. Empty members keep the system's.
struct SScratchDiskProbes {
    std::function<std::vector<Platform::SMountEntry>()> mountTable;
    std::function<uint32_t(const std::string& folder)> freeSpaceMB;
    std::function<bool(const std::string& folder)> writable;
};

class CScratchDiskProbeOverride {
public:
    explicit CScratchDiskProbeOverride(SScratchDiskProbes probes);
    ~CScratchDiskProbeOverride();
    CScratchDiskProbeOverride(const CScratchDiskProbeOverride&) = delete;
    CScratchDiskProbeOverride& operator=(const CScratchDiskProbeOverride&) = delete;

private:
    SScratchDiskProbes m_saved;
};

} // namespace Vantor
