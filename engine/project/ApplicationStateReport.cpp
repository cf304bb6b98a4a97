// The application-state part of a bug report.
#include "engine/project/Application.h"

#include "engine/foundation/DesktopFrameServices.h"
#include "engine/foundation/xml/XmlText.h"
#include "engine/project/FrameCloseExceptions.h"

namespace Vantor {

namespace {

const char* Flag(bool value) { return value ? "1" : "0"; }

// Types without a case here are written as their number, so kApplicationMovieChild appears as "5",
// while type 3 appears as "CommandLine".
std::string ApplicationTypeWord(int32_t type)
{
    switch (type) {
    case kApplicationRegister: return "Register";
    case kApplicationGUI: return "GUI";
    case kApplicationCommandLine: return "CommandLine";
    case kApplicationOleAutomation: return "OleAutomation";
    default: return std::to_string(type);
    }
}

// The content goes in unchanged, so the caller must already have escaped any text that could hold
// markup characters.
void AppendElement(std::string& xml, const char* name, const std::string& content)
{
    xml.append("<").append(name).append(">").append(content).append("</").append(name).append(">");
}

} // namespace

void CApplication::GetStateReport(std::string& text, std::string& xml) const
{
    const std::string& language = m_configuration.GetLanguageCode();
    const std::string percentage = std::to_string(m_configuration.GetImageBufferPercentage());
    // Read once, so that the text and the XML form show the same value even if the flag changes in
    // between.
    const bool mustQuit = MustQuit();

    text.append("languageCode: ").append(language).append("\r\n");
    text.append("percentageOfRAMUsedForImageBuffer: ").append(percentage).append("\r\n");
    text.append("mustQuit: ").append(Flag(mustQuit)).append("\r\n");
    text.append("couldUseGUI: ").append(Flag(m_couldUseGUI)).append("\r\n");

    const SFrameCloseExceptions& closing = FrameCloseExceptions();
    // Assignment drops whatever xml held, whereas the text above was appended to the caller's. The
    // XML form also carries the application type and the frame counters, which the text form
    // leaves out.
    xml = "<applicationState>\r\n";
    // The language code is the one value here that comes from outside the code, so it is escaped;
    // the others are digits or fixed words.
    AppendElement(xml, "languageCode", MakeXmlText(language));
    AppendElement(xml, "percentageOfRAMUsedForImageBuffer", percentage);
    AppendElement(xml, "mustQuit", Flag(mustQuit));
    AppendElement(xml, "couldUseGUI", Flag(m_couldUseGUI));
    AppendElement(xml, "applicationType", ApplicationTypeWord(m_applicationType));
    AppendElement(xml, "CMainFrameOnCloseExceptions", std::to_string(closing.mainFrame.load()));
    AppendElement(xml, "CProjectChildFrameOnCloseExceptions", std::to_string(closing.projectChildFrame.load()));
    AppendElement(xml, "CImageChildFrameOnCloseExceptions", std::to_string(closing.imageChildFrame.load()));
    xml += "</applicationState>\r\n";
}

} // namespace Vantor
