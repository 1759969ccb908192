#pragma once

// Processes of the system, as far as the program needs them: its own
// number, and whether another one is still running.

// The number of the running program.
int CurrentProcessId();

// Whether a process with that number is running (also one of another user);
// false for numbers that cannot be one (0 and below).
bool ProcessIsRunning(int processId);
