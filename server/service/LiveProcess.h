#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <unistd.h>

// Processes of this machine that share a data folder, told apart by their ids.
namespace LiveProcess
{
inline juce::int64 ownId() { return (juce::int64) getpid(); }

// True when no process has this id (a signal 0 reaches every live one, even another
// user's, which answers EPERM).
inline bool isGone (juce::int64 pid) { return pid <= 0 || (kill ((pid_t) pid, 0) != 0 && errno == ESRCH); }
} // namespace LiveProcess
