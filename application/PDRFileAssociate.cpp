// File-type association on the desktop: our desktop entry, MIME types for extensions and the user's default applications.
#include "application/PDRFileAssociate.h"

#include <algorithm>
#include <filesystem>

#include "platform/Freedesktop.h"
#include "platform/KeyFile.h"
#include "platform/ProcessRunner.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

namespace pendrel {

namespace {

// Group of mimeapps.list that maps a MIME type to its default desktop ids; Associate, Unassociate
// and AssociatedList all read it.
constexpr const char* DefaultGroup = "Default Applications";
constexpr const char* EntryGroup = "Desktop Entry";
// Each update tool run is given up to 60000 ms, one minute.
constexpr int ToolTimeoutMs = 60000;

// A desktop-file value: backslash, line breaks and tabs escaped.
std::string EscapeValue(const std::string& Text)
{
    // Example: a name holding a tab, "A\tB", is stored as the five characters A, backslash, t, B.
    // Name, Comment and the Exec line all pass through here.
    std::string out;
    for (char c : Text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

// The Exec line: the program quoted (its reserved characters escaped), then the files.
std::string ExecLine(const std::string& Program)
{
    std::string quoted = "\"";
    for (char c : Program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    quoted += "\"";
    return EscapeValue(quoted) + " %F";
}

// Our own MIME type for an extension no glob knows: letters folded, anything outside the
// characters of a type name made "_".
std::string OwnMimeType(const std::string& Bare)
{
    // Example: "Md#1" gives application/x-pendrel-md_1. Each byte of 128 or more, such as each
    // byte of a UTF-8 letter, becomes its own "_".
    std::string name = "application/x-pendrel-";
    for (char c : Bare) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) && u < 128)
            name += static_cast<char>(std::tolower(u));
        else if (c == '+' || c == '-' || c == '.' || c == '_')
            name += c;
        else
            name += '_';
    }
    return name;
}

// The first desktop id of a default-applications value.
std::string FirstEntry(const std::optional<std::string>& Value)
{
    // A missing value gives "", which never equals DesktopId, so "no default" counts as "not us"
    // for every caller.
    if (!Value)
        return "";
    const std::vector<std::string> items = SplitKeyFileList(*Value);
    return items.empty() ? std::string() : items.front();
}

// A desktop update tool on a folder; a missing tool is skipped (the files are written anyway).
void RunUpdateTool(const std::string& Tool, const std::string& Folder)
{
    // The result of Run is not checked, so a failing tool never undoes the files already written.
    TProcessRunOptions options;
    options.TimeoutMs = ToolTimeoutMs;
    ProcessRunner().Run({Tool, {Folder}, ""}, options);
}

// Drops the first character, which DottedExtension always makes the dot: ".txt" gives "txt".
std::string BareOf(const std::string& Dotted) { return Dotted.substr(1); }

} // namespace

TPDRFileAssociate::TPDRFileAssociate(TComponent* Owner) : TComponent(Owner) {}

const TPropertyTable* TPDRFileAssociate::PropertyTable() const
{
    // Built once, on the first call. The Default values match the field initializers in the header
    // (FIcon 0, both flags false).
    static const TPropertyTable Table =
        TPropertyTable::Of<TPDRFileAssociate>("TPDRFileAssociate", TComponent::PropertyTable())
            .String("About", &TPDRFileAssociate::About, &TPDRFileAssociate::SetAbout)
            .Integer("Icon", &TPDRFileAssociate::Icon, &TPDRFileAssociate::SetIcon)
            .Default(0)
            .String("IconPath", &TPDRFileAssociate::IconPath, &TPDRFileAssociate::SetIconPath)
            .String("KeyName", &TPDRFileAssociate::KeyName, &TPDRFileAssociate::SetKeyName)
            .String("PathToApp", &TPDRFileAssociate::PathToApp, &TPDRFileAssociate::SetPathToApp)
            .Boolean("QuickView", &TPDRFileAssociate::QuickView, &TPDRFileAssociate::SetQuickView)
            .Default(false)
            .String("Shell", &TPDRFileAssociate::Shell, &TPDRFileAssociate::SetShell)
            .String("ShellCmd", &TPDRFileAssociate::ShellCmd, &TPDRFileAssociate::SetShellCmd)
            .Boolean("ShowInNew", &TPDRFileAssociate::ShowInNew, &TPDRFileAssociate::SetShowInNew)
            .Default(false)
            .String("TypeName", &TPDRFileAssociate::TypeName, &TPDRFileAssociate::SetTypeName)
            .Build();
    return &Table;
}

std::string TPDRFileAssociate::DottedExtension(const std::string& Extension)
{
    // The search starts at index 1, so a leading dot is not taken as the separator. "file.txt"
    // gives ".txt", "a.tar.gz" gives ".tar.gz", ".txt" stays as it is, "txt" gives ".txt" and ""
    // gives ".".
    const size_t dot = Extension.find('.', 1);
    if (dot != std::string::npos)
        return Extension.substr(dot);
    return !Extension.empty() && Extension.front() == '.' ? Extension : "." + Extension;
}

bool TPDRFileAssociate::ValidExtension(const std::string& Extension)
{
    const std::string dotted = DottedExtension(Extension);
    // Rejects "" and "." (both give "."), and also "file.", which gives ".".
    if (dotted.size() < 2)
        return false;
    return std::none_of(dotted.begin(), dotted.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Dots are allowed, so a compound extension such as ".tar.gz" passes.
        return u < 32 || u == 127 || std::string_view(" /\\*?[]<>&").find(c) != std::string_view::npos;
    });
}

std::string TPDRFileAssociate::DesktopFileName() { return XdgDataHome() + "/applications/" + DesktopId; }
std::string TPDRFileAssociate::MimePackageFileName() { return XdgDataHome() + "/mime/packages/pendrel-editor.xml"; }
std::string TPDRFileAssociate::MimeAppsFileName() { return XdgConfigHome() + "/mimeapps.list"; }
// The record holds one group per MIME type we took, with keys Extensions, Created and an optional
// Previous.
std::string TPDRFileAssociate::RecordFileName() { return XdgConfigHome() + "/pendrel-editor/FileTypes.list"; }

void TPDRFileAssociate::WriteDesktopEntry(const TKeyFile& Record)
{
    // The existing entry is loaded first, so keys this method does not set survive the rewrite. An
    // empty KeyName falls back to "Pendrel Editor".
    TKeyFile entry;
    entry.LoadFromFile(DesktopFileName());
    entry.SetValue(EntryGroup, "Type", "Application");
    entry.SetValue(EntryGroup, "Name", EscapeValue(FKeyName.empty() ? std::string("Pendrel Editor") : FKeyName));
    entry.SetValue(EntryGroup, "Comment", EscapeValue(FTypeName));
    entry.SetValue(EntryGroup, "Exec", ExecLine(FPathToApp));
    entry.SetValue(EntryGroup, "Icon", "accessories-text-editor");
    entry.SetValue(EntryGroup, "Categories", "Utility;TextEditor;");
    // MimeType lists every type group of the record. With no types the key is removed rather than
    // left empty.
    std::vector<std::string> types = Record.Groups();
    if (types.empty())
        entry.RemoveKey(EntryGroup, "MimeType");
    else
        entry.SetValue(EntryGroup, "MimeType", JoinKeyFileList(types));
    entry.SaveToFile(DesktopFileName());
    RunUpdateTool("update-desktop-database", XdgDataHome() + "/applications");
}

void TPDRFileAssociate::WriteMimePackage(const TKeyFile& Record)
{
    // The whole package is rebuilt from the record on each call. Only types marked Created=true
    // are written; types found through a glob are left out.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    bool any = false;
    for (const std::string& type : Record.Groups()) {
        if (Record.Value(type, "Created").value_or("") != "true")
            continue;
        any = true;
        xml += "  <mime-type type=\"" + EscapeMarkup(type) + "\">\n";
        xml += "    <comment>" + EscapeMarkup(FTypeName) + "</comment>\n";
        // Each recorded extension becomes one glob, for example ".md" becomes *.md.
        for (const std::string& ext : SplitKeyFileList(Record.Value(type, "Extensions").value_or("")))
            xml += "    <glob pattern=\"" + EscapeMarkup("*" + ext) + "\"/>\n";
        xml += "  </mime-type>\n";
    }
    xml += "</mime-info>\n";
    std::error_code ec;
    // There are three cases. If any type is ours, the file is written. If none is ours but the
    // file exists, it is deleted. If neither, the method returns without running the tool.
    // Filesystem errors go to ec and are ignored.
    if (any) {
        std::filesystem::create_directories(std::filesystem::path(MimePackageFileName()).parent_path(), ec);
        SafeSaveFile(MimePackageFileName(), xml);
    } else if (std::filesystem::exists(MimePackageFileName(), ec)) {
        std::filesystem::remove(MimePackageFileName(), ec);
    } else {
        return;
    }
    RunUpdateTool("update-mime-database", XdgDataHome() + "/mime");
}

void TPDRFileAssociate::RegisterType()
{
    TKeyFile record;
    // Reads the record, so MimeType reflects the current associations.
    record.LoadFromFile(RecordFileName());
    WriteDesktopEntry(record);
}

void TPDRFileAssociate::Associate(const std::string& Extension)
{
    // Throws before any file is read, so nothing changes.
    if (!ValidExtension(Extension))
        throw Exception("Invalid extension !");
    const std::string dotted = DottedExtension(Extension);
    // Every file is read before anything is written: a file we may not touch stops it all.
    TKeyFile record, apps;
    record.LoadFromFile(RecordFileName());
    apps.LoadFromFile(MimeAppsFileName());
    TKeyFile entry;
    entry.LoadFromFile(DesktopFileName());

    // An extension already recorded keeps its type, so a type of our own stays ours.
    std::string type;
    // The loop does not stop at the first match; if two groups listed the extension, the last one
    // wins.
    for (const std::string& t : record.Groups()) {
        const auto exts = SplitKeyFileList(record.Value(t, "Extensions").value_or(""));
        if (std::find(exts.begin(), exts.end(), dotted) != exts.end())
            type = t;
    }
    bool created = false;
    if (type.empty()) {
        // Asks the MIME database which type a made-up file name with this extension has. A result
        // with our own prefix is still treated as ours and marked created, so it goes back into
        // our package.
        type = MimeTypeByGlob("file" + dotted);
        if (type.empty() || type.rfind("application/x-pendrel-", 0) == 0) {
            type = OwnMimeType(BareOf(dotted));
            created = true;
        }
    }
    // Only when a type is taken for the first time; later extensions of the same type keep the
    // original Previous and Created.
    if (!record.HasGroup(type)) {
        // The user's own default is recorded once, when we first take the type.
        const std::optional<std::string> previous = apps.Value(DefaultGroup, type);
        // The full previous value is stored, but only when one exists and does not already start
        // with us. Without Previous, undoing removes the key instead.
        if (previous && FirstEntry(previous) != DesktopId)
            record.SetValue(type, "Previous", *previous);
        record.SetValue(type, "Created", created ? "true" : "false");
    }
    // The extension is appended only once, so associating twice leaves one entry.
    std::vector<std::string> exts = SplitKeyFileList(record.Value(type, "Extensions").value_or(""));
    if (std::find(exts.begin(), exts.end(), dotted) == exts.end())
        exts.push_back(dotted);
    record.SetValue(type, "Extensions", JoinKeyFileList(exts));

    // Order: the package is written first, then mimeapps.list, the record, and last the desktop
    // entry, which needs the updated record for its MimeType.
    if (record.Value(type, "Created").value_or("") == "true")
        WriteMimePackage(record);
    // Replaces the whole value with our id alone; other programs listed there are dropped.
    apps.SetValue(DefaultGroup, type, DesktopId);
    apps.SaveToFile(MimeAppsFileName());
    record.SaveToFile(RecordFileName());
    WriteDesktopEntry(record);
}

void TPDRFileAssociate::Unassociate(const std::string& Extension)
{
    // Unlike Associate, an invalid extension is ignored silently.
    if (!ValidExtension(Extension))
        return;
    const std::string dotted = DottedExtension(Extension);
    TKeyFile record, apps;
    record.LoadFromFile(RecordFileName());
    apps.LoadFromFile(MimeAppsFileName());
    // Only the first type holding the extension is changed; each branch below returns.
    for (const std::string& type : record.Groups()) {
        std::vector<std::string> exts = SplitKeyFileList(record.Value(type, "Extensions").value_or(""));
        const auto at = std::find(exts.begin(), exts.end(), dotted);
        if (at == exts.end())
            continue;
        exts.erase(at);
        // Other extensions remain, so the default stays ours and the desktop entry is unchanged.
        // Only the glob of this extension leaves our package.
        if (!exts.empty()) {
            record.SetValue(type, "Extensions", JoinKeyFileList(exts));
            record.SaveToFile(RecordFileName());
            if (record.Value(type, "Created").value_or("") == "true")
                WriteMimePackage(record);
            return;
        }
        // The last extension of the type: the user's previous default comes back, unless
        // the user has chosen another program since.
        const bool created = record.Value(type, "Created").value_or("") == "true";
        // The default is restored only while we are still first. Previous comes back if recorded;
        // otherwise the key is removed.
        if (FirstEntry(apps.Value(DefaultGroup, type)) == DesktopId) {
            if (const auto previous = record.Value(type, "Previous"))
                apps.SetValue(DefaultGroup, type, *previous);
            else
                apps.RemoveKey(DefaultGroup, type);
            apps.SaveToFile(MimeAppsFileName());
        }
        // With the group gone, the package loses the type (or is deleted when no type of ours is
        // left) and the desktop entry's MimeType drops it.
        record.RemoveGroup(type);
        record.SaveToFile(RecordFileName());
        if (created)
            WriteMimePackage(record);
        WriteDesktopEntry(record);
        return;
    }
}

// Lists only types whose current default starts with us. Extensions of a type the user has since
// given to another program are left out, though still recorded.
std::unique_ptr<TStringList> TPDRFileAssociate::AssociatedList()
{
    auto list = std::make_unique<TStringList>();
    TKeyFile record, apps;
    record.LoadFromFile(RecordFileName());
    apps.LoadFromFile(MimeAppsFileName());
    for (const std::string& type : record.Groups()) {
        if (FirstEntry(apps.Value(DefaultGroup, type)) != DesktopId)
            continue;
        for (const std::string& ext : SplitKeyFileList(record.Value(type, "Extensions").value_or("")))
            list->Add(ext);
    }
    return list;
}

} // namespace pendrel
