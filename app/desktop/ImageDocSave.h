// The steps of saving an image window's image that stand apart from the document: choosing the
// file and its format, and the warnings about very large images.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace Vantor {
class CBitmapFileFormat;
class CBitmapFileSaveArguments;
} // namespace Vantor

inline constexpr int32_t kMessageFatTooLarge = 10346;
inline constexpr int32_t kMessageFatTooLargeCaption = 10347;
inline constexpr int32_t kMessageLargeNonTiff = 10601;
inline constexpr int32_t kMessageLargeNonTiffCaption = 10602;
inline constexpr int32_t kMessageSavedUnreadable = 10604;
inline constexpr int32_t kMessageSavedUnreadableCaption = 10605;
inline constexpr char kOptOutFatWarning[] = "CheckSavingLargeImagesOnFAT";
inline constexpr char kOptOutLargeNonTiff[] = "CheckSaveLargesImagesAsNonTiff";
inline constexpr char kOptOutUnreadable[] = "WarnIfResultingImageCouldNotBeRead";

// Bytes of the largest image a FAT volume is trusted with (8 bytes a pixel).
inline constexpr uint64_t kFatLargestImageBytes = 0xFFFE0000ULL;
inline constexpr int32_t kLargeImageSide = 16383;

// The file and format question of a save: proposes the arguments' file in the folder, and on OK
// puts the chosen path into the arguments with the format its extension names. False when the
// user cancelled. (The save-as dialog with its options replaces this step.)
bool ChooseImageSaveFile(Vantor::CBitmapFileSaveArguments& arguments, const std::string& folder);

// The format an extension (with or without the dot, any case) is saved in: the first whose
// default extension it is, a format the program reads back before one it cannot; null when none.
const Vantor::CBitmapFileFormat* FindSaveFormatForExtension(std::string extension);

// The warnings before a save of a width x height image in the format to the path: a FAT volume
// cannot hold it (unless switched off), a side of 16383 pixels or more outside TIFF (only when
// the user switched it on). The save goes on whatever the answers.
void WarnAboutLargeImage(int64_t width, int64_t height, const std::string& formatName,
                         const std::filesystem::path& path,
                         const std::function<std::string(const std::filesystem::path&)>& fileSystemName);
