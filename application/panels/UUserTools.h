// User tools: their definitions in the store, the argument split and the macros of the active document's name.
#pragma once

#include <string>
#include <vector>

#include "platform/ProcessRunner.h"

namespace pendrel {

// One user tool as the store keeps it under the program's key + "\User Tools\Tool k".
struct TUserToolItem {
    std::string Name;
    std::string Command;
    std::string Arguments;
    std::string InitialDirectory;
    std::string SaveFile;
    std::string Image;  // a BMP file image; empty for no picture
};

inline constexpr int MaxUserToolButtons = 20;

// The tools under Root + "\User Tools" ("Tool 1" ... "Tool N"), in order; Tool k missing reads empty.
std::vector<TUserToolItem> ReadUserTools(const std::string& Root);
// Replaces every tool under Root + "\User Tools" in one store batch ("SaveFile" empty -> "False").
void WriteUserTools(const std::string& Root, const std::vector<TUserToolItem>& Tools);

// Splits an argument text: blanks separate, double quotes group (and are dropped), "" is an empty argument.
std::vector<std::string> SplitToolArguments(const std::string& Text);

// The values of the file macros for a document.
struct TToolMacros {
    std::string FileNameFull;  // "$(FileNameFull)"
    std::string FileName;      // "$(FileName)": without the folder
    std::string FilePath;      // "$(FilePath)": the folder with its final "/"
    std::string CommandPath;   // "$(CommandPath)": the command's folder with its final "/"
};
TToolMacros ToolMacrosFor(const std::string& DocumentFileName, const std::string& Command);
// Replaces every file macro (and, with Command, "$(CommandPath)") in Text by its bare value.
std::string ReplaceToolMacros(const std::string& Text, const TToolMacros& Macros, bool Command);
// True when Text uses a file macro (and so needs a document with a name).
bool UsesFileMacros(const std::string& Text);

// The message of a failed start: not found, folder missing, not executable, else out of resources.
std::string ToolStartMessage(TProcessError Error);

} // namespace pendrel
