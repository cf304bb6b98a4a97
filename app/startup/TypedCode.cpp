/*
 * Holds the typed letters as a terminated string whose length doubles as the state: -1 is closed,
 * 0 to 14 accepts letters, 15 is full.
 */
#include "app/startup/TypedCode.h"

namespace {

bool IsLetter(int key)
{
    return key >= 'A' && key <= 'Z';
}

} // namespace

bool KeyGoesToProjectWindow(int key, bool projectWindowActive)
{
    return projectWindowActive && IsLetter(key) && key != 'C' && key != 'V' && key != 'X';
}

void CTypedCodeBuffer::OnKeyDown(int key, bool controlF1, const Matcher& match)
{
    if (controlF1) {
        m_length = 0;
        m_text[0] = '\0';
        return;
    }
    // This returns before the letter test, so a full buffer stays open even when a non-letter key
    // follows.
    if (m_length < 0 || m_length >= kMaxLetters) return;
    if (!IsLetter(key)) {
        m_length = -1;
        return;
    }
    m_text[m_length++] = static_cast<char>(key);
    m_text[m_length] = '\0';
    if (match) match(m_text);
}
