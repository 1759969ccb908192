#pragma once

// What a command-line program asks of the operating system beyond files:
// where its own program file is, starting another program in its place,
// how signals end it, standard input and output. The tools go through
// these, so that a port to another system touches support/ alone.

#include "support/FileDescriptor.h"

#include <string>
#include <vector>

// A write beyond the file size limit (ulimit -f) fails with EFBIG, as a
// full disk does, instead of ending the program part-way.
void FailWritesBeyondSizeLimit();

// The full path of the running program; "" (errno set) when the system
// cannot tell.
std::string RunningProgramPath();

// Runs the program at path in place of this one with args (args[0] the
// name it goes by). Returns only when it could not be started: the errno.
int ReplaceProgram(const std::string& path, const std::vector<std::string>& args);

// From now on SIGINT and SIGTERM do not end the program: StopRequested()
// turns true, and a PauseSeconds under way ends at once.
void CatchStopSignals();
bool StopRequested();
// Waits for seconds, or until a stop is requested.
void PauseSeconds(double seconds);

// Whether standard output is a terminal (not a file or a pipe).
bool StandardOutputIsTerminal();

// Standard input, or a file named by a path, opened for reading as a
// stream: a descriptor of its own either way.
TFileDescriptor OpenStreamForReading(const std::string& name, bool standardInput);
// Whether name is a stream that can be read only once: a pipe, a FIFO, a
// character device or a socket.
bool IsStreamFile(const std::string& name);
// Reads what is there, up to size bytes, going on after an interruption:
// the bytes read, 0 at the end, -1 (errno set) on failure.
long ReadSome(int fd, char* buffer, std::size_t size);
// The same from standard input.
long ReadStandardInput(char* buffer, std::size_t size);

// An unnamed temporary file, for reading and writing, that goes when it
// is closed and never shows in a folder; in TMPDIR, or else /tmp. Not open
// (errno set) when none can be made.
TFileDescriptor UnnamedTemporaryFile();
// A path by which the open file fd can be opened again while it is open.
std::string OpenFilePath(int fd);

// Sends what is written to standard output on its way. A failure is
// remembered, with its cause, for CloseStandardOutput.
void FlushStandardOutput();
// Whether anything written to standard output was lost so far.
bool StandardOutputFailed();
// Flushes and closes standard output. False when anything written to it
// was lost (a full disk, /dev/full, the file size limit); error is then
// the system's error number, 0 when it is not known.
bool CloseStandardOutput(int& error);
