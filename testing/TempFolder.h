// A fresh folder under the test run's private temporary root, removed with its contents at the end.
#pragma once

#include <filesystem>
#include <string>

namespace Testing {

class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// The root that TestMain made for this run (HOME and the XDG and QUILVANT folders lie inside it).
const std::filesystem::path& TestRoot();

// The project's source folder (for test data).
std::filesystem::path SourceFolder();

// Copies the files of the example project examples/<name> into folder, where a test may change
// them; the copied project file, folder/<name>.xqv.
std::filesystem::path CopyExample(const std::string& name, const std::filesystem::path& folder);

} // namespace Testing
