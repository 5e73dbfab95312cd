// The user's regional settings read again when they change: the reader the toolkit installs.
#include "platform/SystemLocale.h"

#include <utility>

namespace pendrel {

namespace {
std::function<TLocaleSettings()>& Reader()
{
    static std::function<TLocaleSettings()> reader;
    return reader;
}
} // namespace

void SetSystemLocaleReader(std::function<TLocaleSettings()> Value) { Reader() = std::move(Value); }

void RereadSystemCurrency()
{
    if (!Reader())
        return;
    const TLocaleSettings fresh = Reader()();
    TLocaleSettings s = Locale();
    s.CurrencyString = fresh.CurrencyString;
    s.CurrencyFormat = fresh.CurrencyFormat;
    s.NegCurrFormat = fresh.NegCurrFormat;
    s.CurrencyDecimals = fresh.CurrencyDecimals;
    SetLocale(s);
}

} // namespace pendrel
