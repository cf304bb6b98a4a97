// ICC profiles made on the spot with Little CMS for tests, as the bytes an image would embed.
// Colour profiles have the sRGB primaries and a D65 white point with one gamma curve for all three
// channels; grey profiles have a D50 white point and the gamma curve. Version 2 profiles carry
// their description as a 'desc' element, version 4 profiles as 'mluc'.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Testing {

inline std::vector<uint8_t> SaveIccProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    std::vector<uint8_t> bytes;
    if (cmsSaveProfileToMem(profile, nullptr, &size)) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
    }
    cmsCloseProfile(profile);
    return bytes;
}

inline std::vector<uint8_t> MakeIccProfile(const std::string& description, double gamma = 2.2, bool grey = false,
                                           int version = 2)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsHPROFILE profile;
    if (grey) {
        profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    } else {
        const cmsCIExyY white{0.3127, 0.3290, 1.0};
        const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
        cmsToneCurve* curves[3] = {curve, curve, curve};
        profile = cmsCreateRGBProfile(&white, &primaries, curves);
    }
    cmsFreeToneCurve(curve);
    cmsSetProfileVersion(profile, version == 2 ? 2.1 : 4.3);
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", description.c_str());
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    return SaveIccProfile(profile);
}

// Little CMS's own sRGB profile (version 4, described "sRGB built-in").
inline std::vector<uint8_t> MakeBuiltInSRGBProfile()
{
    return SaveIccProfile(cmsCreate_sRGBProfile());
}

} // namespace Testing
