// Published-property persistence: objects to registry keys and back, and whole objects as hex lines of a text file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Classes.h"
#include "platform/Registry.h"
#include "platform/Variants.h"

namespace pendrel {

// One save or load pass of an object under a registry key (relative to the store's root).
// Each stored published property becomes one value named after it, in name order:
// ordinals (integer, char, enumeration, set as bit mask) a DWORD, floats a float, texts a
// string, 64-bit integers a decimal string, string lists one string of the lines joined
// by CR LF, collections a binary value holding their object text, and any other object a
// subkey of its own. Component references are neither saved nor loaded.
class TEasyPropsReaderWriter {
public:
    TEasyPropsReaderWriter(TRegistryStore& Store, std::string Key) : FStore(Store), FKey(std::move(Key)) {}
    void SaveProps(const TPersistent& Obj, int Depth = 0);
    // A missing key leaves Obj unchanged; a value that is missing, of a kind that does not
    // fit, out of range or unreadable leaves its property unchanged.
    void LoadProps(TPersistent& Obj, int Depth = 0);

private:
    TRegistryStore& FStore;
    std::string FKey;
};

// Through the current user's store.
void SaveProperties(const TPersistent& Obj, const std::string& Key);
void LoadProperties(TPersistent& Obj, const std::string& Key);

// The binary value as a stream at position 0, or nullptr when the key or value is missing.
std::unique_ptr<TMemoryStream> ReadBinaryStream(const std::string& Key, const std::string& Name);
// The stream's whole content, from its start.
void WriteBinaryStream(const std::string& Key, const std::string& Name, TStream& Stream);
// A string, DWORD (varInteger) or float (varDouble) value; Default when missing or binary.
TVariant ReadVariantValue(const std::string& Key, const std::string& Name, const TVariant& Default);
// Strings as strings; Booleans, small and 32-bit integers as DWORD; floats, currency and
// dates as floats. Anything else raises EEasyEditError "Unknown Registry Type".
void WriteVariantValue(const std::string& Key, const std::string& Name, const TVariant& Value);

// A plain text file of Name=Value lines. Loaded when it exists; a WriteString that changes
// a line saves the file at once (safe save, CR LF); freeing it writes nothing.
class TEasyIniFile : public TObject {
public:
    explicit TEasyIniFile(std::string FileName);
    std::string ClassName() const override { return "TEasyIniFile"; }
    const std::string& FileName() const { return FFileName; }
    const TStringList& Lines() const { return FLines; }

    // The text after the first "=" of the first line whose name equals Name (case ignored).
    std::string ReadString(std::string_view Name, std::string_view Default) const;
    // Replaces that line with Name=Value or appends one; line breaks in Value become blanks.
    void WriteString(std::string_view Name, std::string_view Value);

private:
    int IndexOfName(std::string_view Name) const;
    std::string FFileName;
    TStringList FLines;
};

// Obj's object text in hexadecimal as the value of Name in the file, and back. Loading an
// empty or missing value does nothing; text that does not fit raises and changes nothing.
void SaveObjectToIniFile(const TPersistent& Obj, const std::string& FileName, const std::string& Name);
void LoadObjectFromIniFile(TPersistent& Obj, const std::string& FileName, const std::string& Name);

} // namespace pendrel
