// Internals of the crash record shared by the handler and the fatal-signal handlers: creating a
// record file, writing numbers and the memory map, and starting the reporter program. Everything
// here is async-signal-safe unless it says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform::CrashRecord {

// Creates folder/stem.txt, else folder/stem-2.txt ... -99: new files only (O_EXCL), mode 0600,
// links not followed. The path goes to path (size bytes); the descriptor, or -1.
int CreateFile(const char* folder, const char* stem, char* path, size_t size);

// Appends the decimal text of the value to the C string text of capacity size.
void AppendDecimal(char* text, size_t size, long value);

void Write(int fd, const char* text);
void WriteDecimal(int fd, long value);
void WriteHex(int fd, uintptr_t value); // "0x..." lower case
// "gui: 0|1\n" as set by SetCrashRecordUserInterface.
void WriteUserInterface(int fd);
// "\nmodules:\n" and the process's memory map.
void WriteModules(int fd);

// Starts the reporter program on the record from a signal handler (no fork handlers, an empty
// signal mask in the child); nothing when no program is set.
void StartReporterFromSignal(const char* record);

} // namespace Platform::CrashRecord
