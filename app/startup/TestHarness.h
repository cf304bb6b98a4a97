// The outside test harness of the "-test" run (TestHarnessInterface.h): a shared library at a
// fixed place under the program's folder, never looked for anywhere else.
//
// CreateTestHarness loads it, asks for the interface version this program speaks and hands it the
// arguments and the command-line record, which it may change. When it accepts, the changes are
// taken back into the command line (each value checked as the command line's own parser would)
// and the harness log comes back: an ILog that passes every text to the harness and ends the
// harness when its last reference goes. Without a harness file, or when the harness refuses, the
// result is null and nothing is reported; a harness file that cannot be loaded, speaks another
// version or hands back a record that cannot be used gives a warning and null.
#pragma once

#include "app/startup/CommandLineInfo.h"
#include "app/startup/TestHarnessInterface.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/RefCount.h"
#include "engine/project/Log.h"

#include <filesystem>
#include <span>
#include <string>

inline constexpr const char* kTestHarnessRelativePath = "test-harness/libquilvant-test-harness.so";
inline constexpr int32_t kMessageHarnessNotLoaded = 10893;  // "%1" the library, "%2" the reason
inline constexpr int32_t kMessageHarnessUnusable = 10896;   // "%1" the library

Vantor::CSmartPtr<Vantor::ILog> CreateTestHarness(const std::filesystem::path& programFolder,
                                                  std::span<const std::string> args,
                                                  CStandardCommandLineInfo& commandLine, Vantor::CError& report);

// The record handed to the harness, and the taking back of what the harness wrote into it; false
// (nothing changed) when a text field is not terminated inside its field.
void FillCommandLineRecord(const CStandardCommandLineInfo& commandLine, QuilvantCommandLineRecord& record);
bool TakeCommandLineRecord(const QuilvantCommandLineRecord& record, CStandardCommandLineInfo& commandLine);
