// The addresses of the program's web services: string values of the section "Settings\Services",
// shipped empty. The user's value wins; without one, the machine's; without either, "".
//   ImportURL           base address of the bug-report import service ("https://host[:port]"),
//                       the fixed path "/services/eImport.asmx" is appended
//   ImportNamespace     the import service's XML namespace (also forms its SOAPAction)
//   BugReportMailbox    the mailboxes the import service forwards bug reports and crash reports to
//   CrashReportMailbox  (crash reports go to the bug-report mailbox when this one is not set)
//   SuggestionMailbox   where reports of the problem type "suggestion" go
//   UpdateURL           base address of the update service; "/services/update/<id>.xml" is appended
//   ExtraCAFile         a PEM file of certificates trusted besides the system's
#pragma once

#include <string>

inline constexpr char kServicesSection[] = "Settings\\Services";
inline constexpr char kImportUrlValue[] = "ImportURL";
inline constexpr char kImportNamespaceValue[] = "ImportNamespace";
inline constexpr char kBugReportMailboxValue[] = "BugReportMailbox";
inline constexpr char kCrashReportMailboxValue[] = "CrashReportMailbox";
inline constexpr char kSuggestionMailboxValue[] = "SuggestionMailbox";
inline constexpr char kUpdateUrlValue[] = "UpdateURL";
inline constexpr char kExtraCaFileValue[] = "ExtraCAFile";

std::string ReadServiceSetting(const char* name);
