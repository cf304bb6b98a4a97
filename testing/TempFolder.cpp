/*
 * Gives each CTempFolder its own numbered folder, t1, t2 and so on, under one root that the first
 * TestRoot call creates and later calls share.
 */
#include "testing/TempFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Testing {

namespace fs = std::filesystem;

const fs::path& TestRoot()
{
    static const fs::path root = [] {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/quilvant-test-XXXXXX";
        // mkdtemp replaces the X's in place, so templ holds the real name afterwards.
        if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        return fs::path(templ);
    }();
    return root;
}

CTempFolder::CTempFolder()
{
    static int serial = 0;
    m_path = TestRoot() / ("t" + std::to_string(++serial));
    fs::create_directories(m_path);
}

CTempFolder::~CTempFolder()
{
    // With an error code, remove_all reports failure without a filesystem_error leaving the
    // destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

fs::path SourceFolder()
{
    const char* dir = std::getenv("QUILVANT_TEST_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

fs::path CopyExample(const std::string& name, const fs::path& folder)
{
    fs::copy(SourceFolder() / "examples" / name, folder, fs::copy_options::recursive);
    return folder / (name + ".xqv");
}

} // namespace Testing
