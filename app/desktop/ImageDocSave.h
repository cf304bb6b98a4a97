// The steps of saving an image window's image that stand apart from the document: the warnings
// about very large images. The file, format and options are asked by the save-image-as dialog
// (app/dialogs/SaveImageAsDialog.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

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

// The warnings before a save of a width x height image in the format to the path: a FAT volume
// cannot hold it (unless switched off), a side of 16383 pixels or more outside TIFF (only when
// the user switched it on). The save goes on whatever the answers.
void WarnAboutLargeImage(int64_t width, int64_t height, const std::string& formatName,
                         const std::filesystem::path& path,
                         const std::function<std::string(const std::filesystem::path&)>& fileSystemName);
