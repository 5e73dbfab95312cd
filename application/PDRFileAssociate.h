// File-type association on the desktop: our desktop entry, MIME types for extensions and the user's default applications.
#pragma once

#include <memory>
#include <string>

#include "platform/Classes.h"

namespace pendrel {

class TKeyFile;

// Associations are per user and live in the desktop's own files: our desktop entry in
// $XDG_DATA_HOME/applications, the types we add in $XDG_DATA_HOME/mime/packages and the
// default applications in $XDG_CONFIG_HOME/mimeapps.list. What an association replaced is
// recorded once per MIME type in our own list, so that undoing the last extension of a type
// puts back exactly the user's previous default.
class TPDRFileAssociate : public TComponent {
public:
    explicit TPDRFileAssociate(TComponent* Owner = nullptr);
    std::string ClassName() const override { return "TPDRFileAssociate"; }
    const TPropertyTable* PropertyTable() const override;

    static constexpr const char* DesktopId = "pendrel-editor.desktop";

    const std::string& KeyName() const { return FKeyName; }
    void SetKeyName(const std::string& Value) { Store(FKeyName, Value); }
    const std::string& PathToApp() const { return FPathToApp; }
    void SetPathToApp(const std::string& Value) { Store(FPathToApp, Value); }
    const std::string& IconPath() const { return FIconPath; }
    void SetIconPath(const std::string& Value) { Store(FIconPath, Value); }
    int Icon() const { return FIcon; }
    void SetIcon(int Value) { Store(FIcon, Value); }
    const std::string& ShellCmd() const { return FShellCmd; }
    void SetShellCmd(const std::string& Value) { Store(FShellCmd, Value); }
    const std::string& Shell() const { return FShell; }
    void SetShell(const std::string& Value) { Store(FShell, Value); }
    const std::string& TypeName() const { return FTypeName; }
    void SetTypeName(const std::string& Value) { Store(FTypeName, Value); }
    bool ShowInNew() const { return FShowInNew; }
    void SetShowInNew(bool Value) { Store(FShowInNew, Value); }
    bool QuickView() const { return FQuickView; }
    void SetQuickView(bool Value) { Store(FQuickView, Value); }
    const std::string& About() const { return FAbout; }
    void SetAbout(const std::string& Value) { Store(FAbout, Value); }

    // Writes our desktop entry and refreshes the desktop's cache of entries.
    void RegisterType();
    // Makes the program the user's default for the extension's MIME type (a type of our own
    // when no glob knows the extension). Raises "Invalid extension !" for a name that cannot
    // be an extension, and EKeyFileError for a desktop file over 1 MB (nothing is written).
    void Associate(const std::string& Extension);
    // Undoes Associate; the last extension of a type puts back the user's previous default.
    void Unassociate(const std::string& Extension);
    // The dotted extensions that open with the program now (the caller owns the list).
    std::unique_ptr<TStringList> AssociatedList();

    // ".txt" for "txt", ".txt" and "file.txt".
    static std::string DottedExtension(const std::string& Extension);
    // False for an empty extension or one holding a blank, "/", "\", "*", "?", "[", "]", "<",
    // ">", "&" or a control character.
    static bool ValidExtension(const std::string& Extension);
    // Where the files live.
    static std::string DesktopFileName();
    static std::string MimePackageFileName();
    static std::string MimeAppsFileName();
    static std::string RecordFileName();

private:
    template <class T>
    void Store(T& Field, const T& Value)
    {
        if (Field != Value)
            Field = Value;
    }
    void WriteDesktopEntry(const TKeyFile& Record);
    void WriteMimePackage(const TKeyFile& Record);

    std::string FKeyName, FPathToApp, FIconPath, FShellCmd = "Open", FShell, FTypeName, FAbout;
    int FIcon = 0;
    bool FShowInNew = false, FQuickView = false;
};

} // namespace pendrel
