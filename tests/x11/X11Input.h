// Helpers of the real-input tests: the display switch and outside tools run while the event loop spins.
#pragma once

#include <string>
#include <vector>

namespace pendrel::x11test {

// True when main made a QApplication on an X display.
bool& DisplayAvailable();
// The full path of a tool on PATH, or "".
std::string FindTool(const std::string& Name);
// Runs a tool to its end while the event loop spins; its standard output, or nullopt-like "" with
// Ok false on failure or timeout.
struct TToolResult {
    bool Ok = false;
    std::string Output;
};
TToolResult RunTool(const std::string& Tool, const std::vector<std::string>& Args, const std::string& Input = {},
                    int TimeoutMs = 20000);
// Spins the event loop for Ms milliseconds.
void Spin(int Ms);

} // namespace pendrel::x11test
