// CDlgAbout (dialog 100): the About box: picture 190, the notice (message 10271), the maker's and
// the product's names with the program's version (and the language bundle's when it differs), the
// product identification, a link to the maker's web site (string 10624), a separator, and buttons
// for the system information report (shown in the report window) and the credits (CDlgCredits).
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

inline constexpr int32_t kDlgAboutTitle = 110000;
inline constexpr int32_t kDlgAboutOk = 110001;
inline constexpr int32_t kDlgAboutSystemInfo = 110002;
inline constexpr int32_t kDlgAboutCredits = 110003;
inline constexpr int32_t kBitmapAbout = 190;
inline constexpr int32_t kMessageVersion = 10211;
inline constexpr int32_t kMessageAboutNotice = 10271;
inline constexpr int32_t kMessageLanguageVersion = 10316;
inline constexpr int32_t kStringWebAddress = 10624;
inline constexpr int32_t kMessageSystemInformationCaption = 11070;

namespace AboutControl {
inline constexpr int kNotice = 1189;
inline constexpr int kVersion = 1156;
inline constexpr int kProductId = 1052;
inline constexpr int kLink = 1267;
inline constexpr int kSeparator = 1268;
inline constexpr int kSystemInfo = 1266;
inline constexpr int kCredits = 1422;
inline constexpr int kOk = 1;
} // namespace AboutControl

inline constexpr int kAboutPictureWidth = 412;
inline constexpr int kAboutPictureHeight = 188;

// The maker and the product, each on a line, then message 10211 and the program's version; when
// the language bundle's version is known and differs, a line with message 10316 and that version.
std::string MakeVersionText(const std::string& programVersion, const std::string& languageVersion);

class CDlgAbout : public QDialog {
public:
    explicit CDlgAbout(QWidget* parent = nullptr);

    // MakeVersionText with the versions of the program and of the bundle in use.
    static std::string GetVersionText();

    void OnSystemInfo();
    void OnCredits();
};
