// Process runner: starting other programs with an argument list (never through a shell), detached or waited for.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace pendrel {

// Why a program could not be started (or, for a waited run, how it ended badly).
enum class TProcessError {
    peNone,
    peNotFound,        // no such file, or no such name on PATH
    peNotExecutable,   // the file exists but cannot be run
    peFolderMissing,   // the working folder does not exist
    peOutOfResources,  // the system refused a new process
    peTimedOut,        // a waited run outlived its time and was killed
    peCrashed          // a waited run ended by a signal
};

// The message a user sees for a failure ("Program not found", ...).
std::string ProcessErrorText(TProcessError Error);

// A program and what it gets. Program is a path or a bare name looked up on PATH; each
// argument reaches the program as it is, one argv entry each. Names are the system's bytes.
struct TProcessCommand {
    std::string Program;
    std::vector<std::string> Arguments;
    std::string Folder;  // working folder; empty = the current one
};

struct TProcessStartResult {
    TProcessError Error = TProcessError::peNone;
    long long Pid = 0;
    bool Ok() const { return Error == TProcessError::peNone; }
};

struct TProcessRunOptions {
    int TimeoutMs = 30000;
    bool CaptureOutput = false;          // otherwise standard output and error are discarded
    std::size_t MaxOutput = 16u << 20;  // bytes kept of each captured stream; the rest is dropped
};

struct TProcessRunResult {
    TProcessError Error = TProcessError::peNone;
    int ExitCode = -1;         // valid when Error is peNone
    std::string Output;        // standard output, when captured
    std::string ErrorOutput;   // standard error, when captured
    bool Ok() const { return Error == TProcessError::peNone && ExitCode == 0; }
};

class IProcessRunner {
public:
    virtual ~IProcessRunner() = default;
    // Starts the program and lets it run on its own; it outlives us.
    virtual TProcessStartResult StartDetached(const TProcessCommand& Command) = 0;
    // Runs the program to its end (or its time limit), standard input closed.
    virtual TProcessRunResult Run(const TProcessCommand& Command, const TProcessRunOptions& Options) = 0;
};

// The runner in force (the real one unless a test installed another), and its replacement
// (returns the previous one; null puts the real one back).
IProcessRunner& ProcessRunner();
std::unique_ptr<IProcessRunner> SetProcessRunner(std::unique_ptr<IProcessRunner> Runner);

// The checks made before any start: the folder, then the program. Returns the resolved
// program path in Resolved when the answer is peNone.
TProcessError CheckProcessCommand(const TProcessCommand& Command, std::string& Resolved);

} // namespace pendrel
