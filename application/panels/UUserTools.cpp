// User tools: their definitions in the store, the argument split and the macros of the active document's name.
#include "application/panels/UUserTools.h"

#include "platform/Registry.h"
#include "platform/SysUtils.h"

namespace pendrel {

namespace {

// Each tool lives in a subkey "Tool k" under this key, numbered from 1.
std::string UserToolsKey(const std::string& Root) { return Root + "\\User Tools"; }

// An empty folder stays empty rather than becoming "/", so a document or command without a folder
// gives an empty macro value.
std::string WithSlash(std::string Folder)
{
    if (!Folder.empty() && Folder.back() != '/')
        Folder += '/';
    return Folder;
}

} // namespace

std::vector<TUserToolItem> ReadUserTools(const std::string& Root)
{
    TRegistryStore& reg = CurrentUserStore();
    const std::string key = UserToolsKey(Root);
    std::vector<TUserToolItem> tools;
    if (!reg.KeyExists(key))
        return tools;
    // The number of subkeys sets how many tools are read, but they are fetched by number ("Tool 1"
    // … "Tool n"), not by the subkeys' own names, and a missing value reads as empty.
    const size_t n = reg.GetKeyNames(key).size();
    for (size_t k = 1; k <= n; ++k) {
        const std::string sub = key + "\\Tool " + std::to_string(k);
        TUserToolItem t;
        t.Name = reg.ReadString(sub, "Name").value_or("");
        t.Command = reg.ReadString(sub, "Command").value_or("");
        t.Arguments = reg.ReadString(sub, "Arguments").value_or("");
        t.InitialDirectory = reg.ReadString(sub, "InitialDirectory").value_or("");
        t.SaveFile = reg.ReadString(sub, "SaveFile").value_or("");
        t.Image = reg.ReadBinary(sub, "Image").value_or("");
        tools.push_back(std::move(t));
    }
    return tools;
}

void WriteUserTools(const std::string& Root, const std::vector<TUserToolItem>& Tools)
{
    TRegistryStore& reg = CurrentUserStore();
    // The batch is held for the whole function, so the delete and every write below are grouped in
    // it.
    TRegistryStore::TBatch batch(reg);
    const std::string key = UserToolsKey(Root);
    // Dropping the whole key first removes tools beyond the new count and renumbers the rest from
    // "Tool 1".
    reg.DeleteKey(key);
    reg.CreateKey(key);
    for (size_t i = 0; i < Tools.size(); ++i) {
        const TUserToolItem& t = Tools[i];
        const std::string sub = key + "\\Tool " + std::to_string(i + 1);
        reg.WriteString(sub, "Name", t.Name);
        reg.WriteString(sub, "Command", t.Command);
        reg.WriteString(sub, "Arguments", t.Arguments);
        reg.WriteString(sub, "InitialDirectory", t.InitialDirectory);
        reg.WriteString(sub, "SaveFile", t.SaveFile.empty() ? std::string("False") : t.SaveFile);
        reg.WriteBinary(sub, "Image", t.Image);
    }
}

// For example, a "b c" "" gives three arguments, "a", "b c" and an empty one, because a quote
// marks an argument as started even with no characters. A quote inside a word only toggles
// grouping: ab"c d" gives "abc d".
std::vector<std::string> SplitToolArguments(const std::string& Text)
{
    std::vector<std::string> args;
    std::string current;
    bool inArg = false, quoted = false;
    for (char c : Text) {
        if (c == '"') {
            quoted = !quoted;
            inArg = true;
            continue;
        }
        // A blank ends an argument only if one was started, so runs of blanks never add empty
        // arguments.
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArg)
                args.push_back(std::move(current));
            current.clear();
            inArg = false;
            continue;
        }
        current += c;
        inArg = true;
    }
    // An unclosed quote runs to the end of Text, and everything after it goes into the last
    // argument.
    if (inArg)
        args.push_back(std::move(current));
    return args;
}

TToolMacros ToolMacrosFor(const std::string& DocumentFileName, const std::string& Command)
{
    TToolMacros m;
    m.FileNameFull = DocumentFileName;
    m.FileName = ExtractFileName(DocumentFileName);
    m.FilePath = WithSlash(ExtractFilePath(DocumentFileName));
    m.CommandPath = WithSlash(ExtractFilePath(Command));
    return m;
}

// Any "$(File" prefix counts, even one that is not a known macro name; "$(CommandPath)" alone does
// not count.
bool UsesFileMacros(const std::string& Text) { return Text.find("$(File") != std::string::npos; }

// At each position the known names are tried; on a match the value is copied and scanning resumes
// after the name. For example, "$(FilePath)x.txt" with FilePath "/doc/" gives "/doc/x.txt".
std::string ReplaceToolMacros(const std::string& Text, const TToolMacros& Macros, bool Command)
{
    // One pass, so a value that happens to hold a macro name is never replaced again.
    static const std::string Names[] = {"$(FileNameFull)", "$(FileName)", "$(FilePath)", "$(CommandPath)"};
    const std::string* values[] = {&Macros.FileNameFull, &Macros.FileName, &Macros.FilePath, &Macros.CommandPath};
    std::string out;
    size_t i = 0;
    while (i < Text.size()) {
        bool replaced = false;
        // Without Command only the first three names are tried, so "$(CommandPath)" is copied
        // through as literal text.
        for (int n = 0; n < (Command ? 4 : 3); ++n)
            if (Text.compare(i, Names[n].size(), Names[n]) == 0) {
                out += *values[n];
                i += Names[n].size();
                replaced = true;
                break;
            }
        if (!replaced)
            out += Text[i++];
    }
    return out;
}

// Any error other than the three named ones, including any other enum value, gets the
// out-of-resources text.
std::string ToolStartMessage(TProcessError Error)
{
    switch (Error) {
    case TProcessError::peNotFound: return "The specified file was not found.";
    case TProcessError::peFolderMissing: return "The specified path was not found.";
    case TProcessError::peNotExecutable: return "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
    default: return "The system is out of memory or resources !";
    }
}

} // namespace pendrel
