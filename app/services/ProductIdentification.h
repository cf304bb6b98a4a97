// The name of this build in bug reports and in the update check, and the file versions.
//
// Product identification: the program's internal name (its version block's "InternalName"); with
// the language, followed by the language code in upper case; with version form 1 or 2, followed
// by "-" and the file version as two or four parts joined by "-". For 3.5.0.37164 and "en":
// internal name + "EN-3-5-0-37164" (bug reports: language, form 2) or + "EN-3-5" (update check:
// language, form 1).
#pragma once

#include "engine/foundation/ModuleVersion.h"

#include <string>
#include <string_view>

// String 10572 of the current language; "en" when it has none.
std::string GetLanguageCode();

std::string MakeProductIdentification(std::string_view internalName, std::string_view languageCode,
                                      const Vantor::CModuleVersion& version, bool withLanguage, int versionForm);

std::string GetProductIdentification(bool withLanguage, int versionForm);

// The four-part file version "a.b.c.d" of the language bundle in use or of the program; "" when
// no language bundle is in use.
std::string GetFileVersionString(bool ofLanguageLibrary);
