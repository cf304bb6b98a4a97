// The error report: two ordered lists (errors, warnings) of numbered messages.
//
// An entry's text is set when it is added (formatted messages, system texts) or loaded from the
// message table when first asked for. Message number 0 means the text stands alone, so "has an
// error" is HasErrors(), never GetErrorId() != 0. Not thread-safe: one owner at a time.
//
// A system reason (AddSystemError, or a run-time library code without a message of its own) is
// the cause of the error added next: that error takes it into its text (message 10951) and the
// two are one entry with the error's number. A reason that nothing follows stays an entry alone.
#pragma once

#include "engine/foundation/Messages.h"
#include "engine/foundation/RefCount.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vantor {

class CError : public CRefCount {
public:
    static constexpr uint32_t kAll = static_cast<uint32_t>(-1);

    CError() = default;
    CError(const CError&) = default;
    CError& operator=(const CError&) = default;

    bool HasErrors() const { return !m_errors.empty(); }
    bool HasWarnings() const { return !m_warnings.empty(); }
    size_t GetErrorCount() const { return m_errors.size(); }
    size_t GetWarningCount() const { return m_warnings.size(); }

    // Message number of the first error; 0 when there is none (or when it has no number).
    int32_t GetErrorId() const { return m_errors.empty() ? 0 : m_errors.front().id; }
    int32_t GetErrorIdAt(size_t index) const { return index < m_errors.size() ? m_errors[index].id : 0; }
    int32_t GetWarningIdAt(size_t index) const { return index < m_warnings.size() ? m_warnings[index].id : 0; }

    // One entry's text, or with kAll every text joined by "\n". Valid until the report changes.
    const char* GetErrorText(uint32_t index = kAll) const { return m_errors.Text(index); }
    const char* GetWarningText(uint32_t index = kAll) const { return m_warnings.Text(index); }

    void Clear();
    void AddError(int32_t id) { m_errors.Add(id, std::string(), false); }
    void AddWarning(int32_t id) { m_warnings.Add(id, std::string(), false); }
    void AddErrorText(int32_t id, std::string text) { m_errors.Add(id, std::move(text), true); }
    void AddWarningText(int32_t id, std::string text) { m_warnings.Add(id, std::move(text), true); }
    // A system's text that explains the error added next (see above).
    void AddErrorReason(std::string text) { m_errors.Add(0, std::move(text), true, true); }

    template <class... A>
    void AddErrorFormatted(int32_t id, const A&... args)
    {
        std::string text;
        FormatMessageText(text, id, args...);
        AddErrorText(id, std::move(text));
    }
    template <class... A>
    void AddWarningFormatted(int32_t id, const A&... args)
    {
        std::string text;
        FormatMessageText(text, id, args...);
        AddWarningText(id, std::move(text));
    }

    // Appends the message an image-library or run-time library (errno) error code maps to.
    void AddLibraryError(int32_t code);

    // Appends every error and warning of another report.
    void Append(const CError& other);
    // Appends every error and then every warning of another report, each as a warning.
    void AppendAsWarnings(const CError& other);

private:
    struct SEntry {
        int32_t id;
        mutable std::string text;
        mutable bool hasText;
        bool reason; // waits for the error it explains
    };
    class CList : public std::vector<SEntry> {
    public:
        void Add(int32_t id, std::string text, bool hasText, bool reason = false);
        void Copy(const SEntry& entry);
        const char* Text(uint32_t index) const;
        void Reset() { clear(); m_joined.clear(); }
        void Invalidate() { m_joined.clear(); }

    private:
        mutable std::string m_joined;
    };

    CList m_errors;
    CList m_warnings;
};

// The system's text for an error number (errno); "unknown system error N" when it has none.
std::string GetSystemErrorText(int32_t code);

// Adds GetSystemErrorText(code) as the reason of the error added next (an error of number 0
// when none follows).
void AddSystemError(CError& report, int32_t code);

// Appends 10173 with the context text as argument 1, or 10109 without one.
void AddUnexpectedError(CError& report, const char* context);

// AddUnexpectedError unless the report already holds an error, so that every failed step leaves
// at least one message.
void AddUnexpectedErrorIfNone(CError& report, const char* context);

// Inside a catch block: adds the message of the exception being handled: an engine exception its
// own number, memory exhaustion 10041, another standard exception 10574 with its text (at most
// 511 bytes, cut on a character boundary). False for an exception of unknown kind, which adds
// nothing.
bool AddCurrentException(CError& report);

} // namespace Vantor
