// The names of the automation service on the session bus, its error names and its own messages.
#pragma once

#include <cstdint>

namespace Automation {

inline constexpr char kServiceName[] = "Quilvant.Application";
inline constexpr char kApplicationPath[] = "/Application";
inline constexpr char kProjectPathPrefix[] = "/Project/";
inline constexpr char kApplicationInterface[] = "Quilvant.IApplication";
inline constexpr char kProjectInterface[] = "Quilvant.IProject";
inline constexpr char kProgressInterface[] = "Quilvant.Progress";

// An engine failure: the message is the joined texts of the errors.
inline constexpr char kErrorFailed[] = "Quilvant.Error.Failed";
// A required argument is missing (the empty string stands for the null string).
inline constexpr char kErrorInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";

// ExecutionState values.
inline constexpr int32_t kNeverExecuted = 0;
inline constexpr int32_t kQueuedForExecution = 1;
inline constexpr int32_t kExecuting = 2;
inline constexpr int32_t kTerminated = 3;

inline constexpr int32_t kMessageProjectBusy = 10599;     // start or save while queued or executing
inline constexpr int32_t kMessageNoResultingImage = 10175;
inline constexpr int32_t kMessageRunCrashed = 10282;
inline constexpr int32_t kMessageServiceUnavailable = 10781; // "%1" the name, "%2" the bus's reason
inline constexpr int32_t kMessageArgumentTooLong = 10923;    // "%1" its length, "%2" the longest

// The longest name or options text a call takes, in characters; longer ones are refused before
// anything is done with them (a reply that quotes them stays small).
inline constexpr int kMaxArgumentLength = 4096;

} // namespace Automation
