#pragma once
// Facts about other processes of this machine.

namespace tovo::sys {

/// Identifier of the running process.
unsigned long CurrentProcessId();

/// True when a process with this identifier is running (or cannot be ruled out, such as one of
/// another user). False for 0 and for identifiers no process of this platform can have.
bool ProcessRunning(unsigned long pid);

}  // namespace tovo::sys
