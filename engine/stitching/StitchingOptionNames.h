// Names of the values the stitching projects keep under their options key of the user's settings
// (panorama and mosaic each under their own key).
#pragma once

namespace Vantor::StitchingOptionNames {

inline constexpr char kStitchingOption[] = "stitching option";
inline constexpr char kBlending[] = "blending";
inline constexpr char kAdjustColors[] = "adjust colors";
inline constexpr char kAntiAliasing[] = "anti-aliasing";
inline constexpr char kAutoCrop[] = "auto crop";
inline constexpr char kActiveStockLens[] = "active stock lens";

} // namespace Vantor::StitchingOptionNames
