#include "platform/colour/ColorManagement.h"

#include <lcms2.h>

#include <algorithm>
#include <limits>

namespace Platform {

namespace {

constexpr size_t kMaxLength = std::numeric_limits<cmsUInt32Number>::max();

size_t BytesPerPixel(EColorPixelFormat format)
{
    switch (format) {
    case EColorPixelFormat::Gray8: return 1;
    case EColorPixelFormat::Bgrx8: return 4;
    case EColorPixelFormat::Gray16: return 2;
    case EColorPixelFormat::Bgr16: return 6;
    }
    return 0;
}

} // namespace

void CIccProfile::SCloser::operator()(void* profile) const
{
    cmsCloseProfile(profile);
}

CIccProfile CIccProfile::OpenFile(const std::string& path)
{
    CIccProfile p;
    if (!path.empty()) p.m_profile.reset(cmsOpenProfileFromFile(path.c_str(), "r"));
    return p;
}

CIccProfile CIccProfile::OpenMemory(std::span<const uint8_t> bytes)
{
    CIccProfile p;
    if (!bytes.empty() && bytes.size() <= kMaxLength)
        p.m_profile.reset(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
    return p;
}

CIccProfile CIccProfile::OpenSRGB()
{
    CIccProfile p;
    p.m_profile.reset(cmsCreate_sRGBProfile());
    return p;
}

bool CIccProfile::Close()
{
    void* profile = m_profile.release();
    return profile && cmsCloseProfile(profile);
}

size_t CIccProfile::ReadElement(uint32_t signature, std::span<uint8_t> buffer) const
{
    if (!m_profile || buffer.empty()) return 0;
    const auto capacity = cmsUInt32Number(std::min(buffer.size(), kMaxLength));
    return cmsReadRawTag(m_profile.get(), cmsTagSignature(signature), buffer.data(), capacity);
}

void CIccTransform::SDeleter::operator()(void* transform) const
{
    cmsDeleteTransform(transform);
}

CIccTransform CIccTransform::Create(const CIccProfile& source, const CIccProfile& destination, bool grey)
{
    CIccTransform t;
    if (!source || !destination) return t;
    const cmsUInt32Number input8 = grey ? TYPE_GRAY_8 : TYPE_BGRA_8;
    const cmsUInt32Number input16 = grey ? TYPE_GRAY_16 : TYPE_BGR_16;
    const cmsUInt32Number copyAlpha = grey ? 0 : cmsFLAGS_COPY_ALPHA;
    t.m_eightBit.reset(cmsCreateTransform(source.GetNative(), input8, destination.GetNative(), TYPE_BGRA_8,
                                          INTENT_PERCEPTUAL, copyAlpha));
    if (t.m_eightBit)
        t.m_sixteenBit.reset(cmsCreateTransform(source.GetNative(), input16, destination.GetNative(), TYPE_BGRA_8,
                                                INTENT_PERCEPTUAL, 0));
    if (!t.m_sixteenBit) return CIccTransform();
    t.m_grey = grey;
    return t;
}

bool CIccTransform::Translate(EColorPixelFormat format, const void* input, uint32_t width, uint32_t height,
                              size_t inputRowBytes, uint8_t* output, size_t outputRowBytes) const
{
    if (!m_eightBit || !input || !output || width == 0 || height == 0) return false;
    const bool greyInput = format == EColorPixelFormat::Gray8 || format == EColorPixelFormat::Gray16;
    if (greyInput != m_grey) return false;
    if (outputRowBytes == 0) outputRowBytes = size_t(width) * 4;
    if (inputRowBytes < width * BytesPerPixel(format) || outputRowBytes < size_t(width) * 4 ||
        inputRowBytes > kMaxLength || outputRowBytes > kMaxLength)
        return false;
    const bool eightBit = format == EColorPixelFormat::Gray8 || format == EColorPixelFormat::Bgrx8;
    cmsDoTransformLineStride(eightBit ? m_eightBit.get() : m_sixteenBit.get(), input, output, width, height,
                             cmsUInt32Number(inputRowBytes), cmsUInt32Number(outputRowBytes), 0, 0);
    return true;
}

} // namespace Platform
