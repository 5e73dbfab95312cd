// Variant values: construction, comparison and conversion.
#include "platform/Variants.h"

#include <cmath>

namespace pendrel {

// A default TVariant is varEmpty; Null differs from it only in the tag, so IsEmpty and IsNull can
// tell the two apart.
TVariant TVariant::Null()
{
    TVariant v;
    v.FType = TVarType::varNull;
    return v;
}

TVariant TVariant::Smallint(int16_t Value)
{
    TVariant v;
    v.FType = TVarType::varSmallint;
    // Smallint keeps its value in the same int64_t slot as the other ordinals, so the conversions
    // and operator== handle it exactly like Integer apart from the tag.
    v.FInt = Value;
    return v;
}

TVariant TVariant::Single(float Value)
{
    TVariant v;
    v.FType = TVarType::varSingle;
    v.FFloat = Value;
    return v;
}

TVariant TVariant::Currency(double Value)
{
    TVariant v;
    v.FType = TVarType::varCurrency;
    // Currency and Date keep their value in the same double as Single and Double, and only the tag
    // differs; IsFloat, AsString and operator== all rely on that.
    v.FFloat = Value;
    return v;
}

TVariant TVariant::Date(double Value)
{
    TVariant v;
    v.FType = TVarType::varDate;
    v.FFloat = Value;
    return v;
}

bool TVariant::IsOrdinal() const
{
    return FType == TVarType::varSmallint || FType == TVarType::varInteger || FType == TVarType::varInt64 ||
           FType == TVarType::varBoolean;
}

bool TVariant::IsFloat() const
{
    return FType == TVarType::varSingle || FType == TVarType::varDouble || FType == TVarType::varCurrency ||
           FType == TVarType::varDate;
}

std::string VarTypeName(TVarType Type)
{
    switch (Type) {
    case TVarType::varEmpty: return "Empty";
    case TVarType::varNull: return "Null";
    case TVarType::varSmallint: return "Smallint";
    case TVarType::varInteger: return "Integer";
    case TVarType::varSingle: return "Single";
    case TVarType::varDouble: return "Double";
    case TVarType::varCurrency: return "Currency";
    case TVarType::varDate: return "Date";
    case TVarType::varBoolean: return "Boolean";
    case TVarType::varInt64: return "Int64";
    case TVarType::varString: return "String";
    }
    return "Unknown";
}

static EVariantError CannotConvert(TVarType From, const char* To)
{
    // Builds the message named in the header, e.g. "Could not convert variant of type (Null) into
    // type (Int64)".
    return EVariantError("Could not convert variant of type (" + VarTypeName(From) + ") into type (" + To + ")");
}

int64_t TVariant::AsInt64() const
{
    if (IsOrdinal())
        return FInt;
    if (IsFloat()) {
        // NaN and infinity have no integer value, and a magnitude beyond 9.2e18 would not fit
        // int64_t once rounded, so both raise. llround rounds halves away from zero: 2.5 gives 3,
        // and -2.5 gives -3.
        if (!std::isfinite(FFloat) || std::fabs(FFloat) > 9.2e18)
            throw CannotConvert(FType, "Int64");
        return static_cast<int64_t>(std::llround(FFloat));
    }
    // A string converts only when TryStrToInt64 accepts it, so "12.5" raises here even though
    // AsDouble would take it.
    if (FType == TVarType::varString) {
        int64_t v = 0;
        if (TryStrToInt64(FStr, v))
            return v;
    }
    throw CannotConvert(FType, "Int64");
}

double TVariant::AsDouble() const
{
    if (IsFloat())
        return FFloat;
    if (IsOrdinal())
        return static_cast<double>(FInt);
    if (FType == TVarType::varString) {
        double v = 0;
        if (TryStrToFloat(FStr, v))
            return v;
    }
    throw CannotConvert(FType, "Double");
}

bool TVariant::AsBoolean() const
{
    if (IsOrdinal())
        return FInt != 0;
    if (IsFloat())
        return FFloat != 0;
    // Strings try the words True and False first and then an integer: "0" gives false, "7" gives
    // true, and "0.5" raises.
    if (FType == TVarType::varString) {
        if (SameText(FStr, "True"))
            return true;
        if (SameText(FStr, "False"))
            return false;
        int64_t v = 0;
        if (TryStrToInt64(FStr, v))
            return v != 0;
    }
    throw CannotConvert(FType, "Boolean");
}

std::string TVariant::AsString() const
{
    switch (FType) {
    case TVarType::varEmpty:
    case TVarType::varNull: return "";
    case TVarType::varBoolean: return FInt ? "True" : "False";
    case TVarType::varString: return FStr;
    case TVarType::varSingle:
    case TVarType::varDouble:
    case TVarType::varCurrency:
    case TVarType::varDate: return FloatToStr(FFloat);
    // Only Smallint, Integer and Int64 reach this branch, because every other tag is handled
    // above.
    default: return IntToStr(FInt);
    }
}

bool operator==(const TVariant& A, const TVariant& B)
{
    // Types must match first, so Integer 1 and Int64 1, or Double 1.0 and Currency 1.0, compare
    // unequal. Float tags compare their doubles directly, so a NaN never equals itself.
    if (A.FType != B.FType)
        return false;
    if (A.IsFloat())
        return A.FFloat == B.FFloat;
    if (A.FType == TVarType::varString)
        return A.FStr == B.FStr;
    return A.FInt == B.FInt;
}

} // namespace pendrel
