// The keyboard routing of the desktop's key presses (any key but Ctrl itself) before the toolkit
// handles them:
//   - letters A..Z other than C, V and X go to the project window first when it is the active
//     document window (those three stay with the edit shortcuts);
//   - the hidden diagnostic commands are typed after Ctrl+F1: CTypedCodeBuffer collects up to 15
//     letters by key code (so codes are typed without Shift) and hands the text typed so far to
//     the matcher after each letter; any other key closes the buffer. With 15 letters it takes no
//     more keys until Ctrl+F1 opens it again.
// Main thread only.
#pragma once

#include <functional>

bool KeyGoesToProjectWindow(int key, bool projectWindowActive);

class CTypedCodeBuffer {
public:
    static constexpr int kMaxLetters = 15;
    using Matcher = std::function<void(const char* typed)>;

    // key: the key code ('A'..'Z' for letters); controlF1: the key is F1 with Ctrl held.
    void OnKeyDown(int key, bool controlF1, const Matcher& match);
    bool IsOpen() const { return m_length >= 0; }

private:
    char m_text[kMaxLetters + 1] = {};
    int m_length = -1; // -1: closed
};
