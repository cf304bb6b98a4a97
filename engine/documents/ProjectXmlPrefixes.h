// The comments written before some elements of a project document, shared by the project writer
// and the converter of the older binary projects.
#pragma once

#include <string_view>

namespace Vantor::ProjectXmlPrefixes {

// Each prefix is the element's comment with its indentation and the element's own indentation; it
// is written only when the element is.
inline constexpr std::string_view kProjectTypePrefix =
    "\t<!-- 0:no project; 1:Lens Wizard 2 images in 1 column; 2:Lens Wizard 2 images in 1 row; 3:Lens Wizard 3 "
    "images in 1 column; 4:Lens Wizard 3 images in 1 row; 5:Mosaic Stitching; 6:Panorama Stitching 1 column; "
    "7:Panorama Stitching 1 row; 9:Batch Cropping  -->\n\t";
// The text ends with a line end and one tab, so the element must follow directly, without
// indentation of its own. At 0 the project writer leaves out element and comment together.
inline constexpr std::string_view kRotationPrefix = "\t<!-- 0, 90, 180, or 270 -->\n\t";
// Adjacent literals join with nothing between them, so each piece carries its own trailing space
// and the comment stays on one line of the document. Text added here must not contain a double
// hyphen, which XML forbids inside a comment.
inline constexpr std::string_view kFlagsToUsePrefix =
    "\t<!-- 0, 2: for Mosaic Stitching; 0, 1, 3, 5: for Panorama Stitching with more than 2 images in the "
    "project; 0, 1, 6, 8 for Panorama Stitching with exactly 2 images in the project; 0 means auto-stitch, a "
    "positive number means the actual number of flags to use per junction-->\n\t";
// The project writer always writes the blending element, so this comment appears even for a factor
// of 0.
inline constexpr std::string_view kBlendingPrefix = "\t<!-- blending factor (between 0.0 and 1.0) -->\n\t";
// Two tabs instead of one: the element sits a level deeper, inside a group element, and the
// comment is indented to match.
inline constexpr std::string_view kPreviewSizePrefix =
    "\t\t<!-- 0:default preview size, 1:10 percent size, 2:25 percent size, 3:50 percent size, 4:fixed preview "
    "width, 5:fixed preview height  -->\n\t\t";
// One comment speaks for two elements but ends with the indentation of one, so the element after
// the first must bring its own.
inline constexpr std::string_view kFinalWidthPrefix = "\t<!-- Width and Height of Final Image -->\n\t";
// The project writer drops a 0, so in its files this comment accompanies locked flags; unlocked
// ones leave no trace.
inline constexpr std::string_view kLockFlagsPrefix = "\t<!-- 0:flags are not locked, 1:all flags are locked -->\n\t";
inline constexpr std::string_view kTiltRollOverwritePrefix =
    "\t<!-- Project tilt and roll overwrite Stock Lens tilt and roll -->\n\t";
inline constexpr std::string_view kOverwriteFirstPositionPrefix =
    "\t<!-- 1 if the first image position is given by ProjectRoll and ProjectTilt, 0 otherwise -->\n\t";
// Start of the range searched along a row; the maximum below is its end. With 10 and 40, the
// search runs from 10 to 40 percent overlap.
inline constexpr std::string_view kMinimumHorizontalPrefix =
    "\t\t<!-- When stitching a row of images, search for automatic positionning will begin the left-right search "
    "with this percentage of horizontal overlap -->\n\t\t";
inline constexpr std::string_view kMaximumHorizontalPrefix =
    "\t\t<!-- When stitching a row of images, search for automatic positionning will end the left-right search "
    "with this percentage of horizontal overlap -->\n\t\t";
// The same pair for a column, where images overlap vertically and the search runs up and down.
inline constexpr std::string_view kMinimumVerticalPrefix =
    "\t\t<!-- When stitching a column of images, search for automatic positionning will begin the up-down search "
    "with this percentage of vertical overlap -->\n\t\t";
inline constexpr std::string_view kMaximumVerticalPrefix =
    "\t\t<!-- When stitching a column of images, search for automatic positionning will end the up-down search "
    "with this percentage of vertical overlap -->\n\t\t";
// Across the row rather than along it, and a single value serves both directions: 5 means 5
// percent up, then 5 percent down. The project writer writes the perpendicular overlaps even when
// they are 0.
inline constexpr std::string_view kHorizontalPerpendicularPrefix =
    "\t\t<!-- When stitching a row of images, search for automatic positionning will do up-down search with this "
    "percentage of vertical overlap applied up, then down-->\n\t\t";
inline constexpr std::string_view kVerticalPerpendicularPrefix =
    "\t\t<!-- When stitching a column of images, search for automatic positionning will do left-right search with "
    "this percentage of horizontal overlap applied right, then left-->\n\t\t";
// Also written at 0, unlike most numbers, so a search without rotation is stated in the file.
inline constexpr std::string_view kRotationalSearchPrefix = "\t\t<!-- maximum rotation in degres -->\n\t\t";
// Rectilinear is 0 and therefore left out by the project writer, so a missing lens type has to be
// read as rectilinear.
inline constexpr std::string_view kLensTypePrefix =
    "\t\t<!-- 0: rectilinear lens type, 1: full-frame fisheye lens type-->\n\t\t";

} // namespace Vantor::ProjectXmlPrefixes
