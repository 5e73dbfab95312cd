// Variant values: one tagged value of the kinds a published variant property can hold.
#pragma once

#include <cstdint>
#include <string>

#include "platform/SysUtils.h"

namespace pendrel {

enum class TVarType { varEmpty, varNull, varSmallint, varInteger, varSingle, varDouble, varCurrency, varDate, varBoolean, varInt64, varString };

class EVariantError : public Exception {
public:
    using Exception::Exception;
};

class TVariant {
public:
    TVariant() = default;
    TVariant(int Value) : FType(TVarType::varInteger), FInt(Value) {}
    TVariant(int64_t Value) : FType(TVarType::varInt64), FInt(Value) {}
    TVariant(double Value) : FType(TVarType::varDouble), FFloat(Value) {}
    TVariant(bool Value) : FType(TVarType::varBoolean), FInt(Value ? 1 : 0) {}
    TVariant(std::string Value) : FType(TVarType::varString), FStr(std::move(Value)) {}
    TVariant(const char* Value) : FType(TVarType::varString), FStr(Value) {}

    static TVariant Null();
    static TVariant Smallint(int16_t Value);
    static TVariant Single(float Value);
    static TVariant Currency(double Value);
    // Days since 30 December 1899, the fraction being the time of day.
    static TVariant Date(double Value);

    TVarType VarType() const { return FType; }
    bool IsEmpty() const { return FType == TVarType::varEmpty; }
    bool IsNull() const { return FType == TVarType::varNull; }
    bool IsOrdinal() const;
    bool IsFloat() const;
    bool IsString() const { return FType == TVarType::varString; }

    // Conversions raise EVariantError "Could not convert variant of type (%s) into type (%s)".
    int64_t AsInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;
    // Empty and null give ""; Booleans "True"/"False"; numbers as FloatToStr/IntToStr give them.
    std::string AsString() const;

    friend bool operator==(const TVariant& A, const TVariant& B);

private:
    TVarType FType = TVarType::varEmpty;
    int64_t FInt = 0;
    double FFloat = 0;
    std::string FStr;
};

// "Empty", "Null", "Integer", "String"...: the name of a variant type, for messages.
std::string VarTypeName(TVarType Type);

} // namespace pendrel
