#include "WriterFixture.h"

#include <dlfcn.h>

namespace QtvrTest {

void* CWriterTest::s_library = nullptr;
VRPanoFunction CWriterTest::s_export = nullptr;

void CWriterTest::SetUpTestSuite()
{
    if (s_library) return;
    s_library = ::dlopen(QUILVANT_DRAVIK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(s_library, nullptr) << ::dlerror();
    s_export = reinterpret_cast<VRPanoFunction>(::dlsym(s_library, "VRPano_Vantor"));
    ASSERT_NE(s_export, nullptr);
}

int CWriterTest::Write(const SCall& c, const std::string& movie)
{
    return s_export(Path("image.bmp").c_str(), c.hotSpotImage.empty() ? nullptr : c.hotSpotImage.c_str(),
                    Path("tiles.mov").c_str(), Path(movie).c_str(), c.quality, c.codec, 1, c.panRange, c.startOffset,
                    c.viewWidth, c.viewHeight, 0);
}

std::set<std::string> CWriterTest::Names() const
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace QtvrTest
