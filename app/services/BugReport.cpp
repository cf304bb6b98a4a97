/*
 * Turns a problem report into text, XML and a mail, and keeps or removes its files on disk. The
 * sections are collected first and handed to the constructor, which fixes the file names; crash
 * data, if there is some, is set before the report is written or sent. Send builds on the text and
 * XML methods and then, if unsent reports are kept, deletes the files or saves the XML depending
 * on the outcome.
 */
#include "app/services/BugReport.h"

#include "app/services/ImportService.h"
#include "app/services/OptOutMessageBox.h"
#include "app/services/ProductIdentification.h"
#include "app/services/ServiceSettings.h"
#include "app/services/SystemInformationReport.h"
#include "app/services/VersionInformation.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/files/PosixFile.h"
#include "engine/foundation/xml/XmlText.h"
#include "engine/project/Application.h"
#include "platform/crash/CrashHandler.h"
#include "platform/xdg/XdgFolders.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <strings.h>
#include <unistd.h>

using Vantor::CError;
using Vantor::CSendMail;

namespace {

const std::string kSeparator = "\r\n" + std::string(150, '-') + "\r\n";

// Counts the reports of this process, while the process id in the name separates processes. It is
// atomic so that reports made on two threads in the same second still get different names.
std::atomic<unsigned> g_serial{0};

std::string MakeBaseName(std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    return "BUG" + std::string(stamp) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++g_serial);
}

// Only the content is escaped; the name is written as it is and must already be a valid element
// name.
void AppendElement(std::string& xml, const char* name, const std::string& content)
{
    xml.append("<").append(name).append(">").append(Vantor::MakeXmlText(content)).append("</").append(name).append(">\r\n");
}

// An empty file counts as success with no bytes, so a caller that needs content must check for
// that itself.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

} // namespace

bool WritePrivateFile(const std::filesystem::path& path, std::string_view bytes)
{
    // A missing file is the normal case and no failure. Should the name appear again before the
    // open below, O_EXCL makes the open fail rather than write into a file made by someone else.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    Vantor::CUniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    // The close is part of the result because some write errors show up only then.
    return fd && Vantor::WriteAll(fd.Get(), bytes) && fd.Close();
}

SBugReportSections CollectBugReportSections(const SScreenFacts& screen)
{
    SBugReportSections sections;
    Vantor::CApplication::GetInstance().GetStateReport(sections.stateText, sections.stateXml);
    GetVersionInformation(sections.versionText, false);
    GetVersionInformation(sections.versionXml, true);
    GetSystemInformation(sections.systemText, false, screen);
    GetSystemInformation(sections.systemXml, true, screen);
    return sections;
}

// The setting is read once, so a later change doesn't affect a report that already exists; without
// a stored value nothing is kept.
CBugReport::CBugReport(SBugReportSections sections, std::time_t now)
    : m_keepUnsent(Vantor::GetConfiguration().ReadInt(Vantor::kConfigCurrentUser, kOptOutSection,
                                                      kSaveUnsentBugReportName, 0) != 0),
      m_folder(Platform::GetCrashRecordFolder()), m_sections(std::move(sections))
{
    const std::string base = MakeBaseName(now);
    m_xmlFileName = base + ".xml";
    m_dumpFileName = base + ".dmp";
}

void CBugReport::SetCrashData(const std::string& activity, const std::string& dumpPath,
                              const std::string& exceptionName, const void* address)
{
    char ip[32];
    std::snprintf(ip, sizeof ip, "%p", address);
    m_ip = ip;
    // Overwrites a type set earlier, so a creator who wants another one must set it after this
    // call.
    problemType = kCrashProblemType;
    m_hasCrashData = !exceptionName.empty();
    m_activity = activity;
    m_dumpPath = dumpPath;
    m_exceptionCode = exceptionName;
    if (!m_keepUnsent || dumpPath.empty()) return;
    std::string bytes;
    const std::filesystem::path copy = m_folder / m_dumpFileName;
    // The original is deleted only after the copy is fully written. If a step fails, m_dumpPath
    // still names the original, and Send can attach it from there.
    if (Platform::PrepareCrashRecordFolder(m_folder) && ReadWholeFile(dumpPath, bytes) && WritePrivateFile(copy, bytes)) {
        ::unlink(dumpPath.c_str());
        m_dumpPath = copy.string();
    }
}

// Send uses the header alone as the mail's body, since the sections travel in the attached XML.
std::string CBugReport::GetText(bool headerOnly) const
{
    std::string text;
    text.append("Full name:\r\n").append(fullName);
    text.append("\r\n\r\nEmail address:\r\n").append(email);
    text.append("\r\n\r\nProblem type:\r\n").append(problemType);
    text.append("\r\n\r\nProductID:\r\n").append(GetProductIdentification(true, 2));
    text.append("\r\n\r\nDescription:\r\n").append(description).append("\r\n");
    if (m_hasCrashData) {
        text.append("\r\nActivity: ").append(m_activity);
        text.append("\r\nExceptionCode: ").append(m_exceptionCode);
        text.append("\r\nIP: ").append(m_ip);
        text.append("\r\nDump filename: ").append(m_dumpFileName).append(" (").append(m_dumpPath).append(")\r\n");
    }
    if (headerOnly) return text;
    text.append(kSeparator).append(m_sections.stateText);
    text.append(kSeparator).append(m_sections.versionText);
    if (includeSystemInformation) text.append(kSeparator).append(m_sections.systemText);
    return text;
}

std::string CBugReport::GetXml(const char* rootName) const
{
    std::string xml;
    if (rootName) {
        xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n";
        xml.append("<").append(rootName).append(">\r\n");
    }
    AppendElement(xml, "fullName", fullName);
    AppendElement(xml, "email", email);
    AppendElement(xml, "bugType", problemType);
    AppendElement(xml, "productID", GetProductIdentification(true, 2));
    xml.append("<bugDescription>\r\n").append(Vantor::MakeXmlText(description)).append("</bugDescription>\r\n");
    if (m_hasCrashData) {
        xml.append("<exception>\n");
        xml.append("\t<activity>").append(Vantor::MakeXmlText(m_activity)).append("</activity>\n");
        xml.append("\t<exceptionCode>").append(Vantor::MakeXmlText(m_exceptionCode)).append("</exceptionCode>\n");
        xml.append("\t<IP>").append(Vantor::MakeXmlText(m_ip)).append("</IP>\n");
        xml.append("</exception>\n");
    }
    // The sections are already XML and go in unescaped; escaping them here would turn their tags
    // into text.
    xml.append(m_sections.stateXml).append(m_sections.versionXml);
    if (includeSystemInformation) xml.append(m_sections.systemXml);
    if (rootName) xml.append("</").append(rootName).append(">\r\n");
    return xml;
}

// False means that no complete file was written, either because the user doesn't keep reports or
// because writing failed.
bool CBugReport::SaveUnsent() const
{
    if (!m_keepUnsent) return false;
    return Platform::PrepareCrashRecordFolder(m_folder) && WritePrivateFile(m_folder / m_xmlFileName, GetXml("bugReport"));
}

// Missing files are ignored. Only the names in the report folder are removed, so a dump that was
// never copied stays where it is.
void CBugReport::DeleteFiles() const
{
    ::unlink((m_folder / m_xmlFileName).c_str());
    ::unlink((m_folder / m_dumpFileName).c_str());
}

std::string CBugReport::GetRecipient() const
{
    // Tested before the crash data, so a report whose type was changed to a suggestion goes to
    // that mailbox even if it has crash data.
    if (strcasecmp(problemType.c_str(), kSuggestionProblemType) == 0) return ReadServiceSetting(kSuggestionMailboxValue);
    // An empty crash mailbox setting falls through to the bug-report mailbox.
    if (m_hasCrashData)
        if (std::string crash = ReadServiceSetting(kCrashReportMailboxValue); !crash.empty()) return crash;
    return ReadServiceSetting(kBugReportMailboxValue);
}

bool CBugReport::Send(CError& error) const
{
    const std::string header = GetText(true);
    const CSendMail::Attachment body("text/plain", "ISO-8859-1", nullptr, false, header.data(),
                                     static_cast<uint32_t>(header.size()), false);
    const std::string xml = GetXml("bugReport");
    CSendMail::AttachmentList attachments;
    attachments.push_back(Vantor::MakeCounted<CSendMail::Attachment>("text/xml", "ISO-8859-1", m_xmlFileName.c_str(),
                                                                      true, xml.data(),
                                                                      static_cast<uint32_t>(xml.size()), true));
    std::string dump;
    // An unreadable or empty dump is left out without an error, so the rest of the report is still
    // sent. The strings behind the attachments live until the method returns, which keeps their
    // data valid during the mail call.
    if (!m_dumpPath.empty() && ReadWholeFile(m_dumpPath, dump) && !dump.empty())
        attachments.push_back(Vantor::MakeCounted<CSendMail::Attachment>(
            "text/xml", "ISO-8859-1", m_dumpFileName.c_str(), true, dump.data(), static_cast<uint32_t>(dump.size()),
            true));
    const std::string subject = problemType + " " + GetProductIdentification(true, 2);
    const bool sent = Vantor::SendMimeMail(error, email, GetRecipient(), subject, body, attachments);
    // After a failed send the XML joins the dump that SetCrashData may have copied earlier. The
    // outcome of saving isn't reported; the caller learns only whether the mail was sent.
    if (m_keepUnsent) {
        if (sent) DeleteFiles();
        else SaveUnsent();
    }
    return sent;
}
