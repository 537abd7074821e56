#pragma once
// Regional settings of the user's default locale and the conversions that go
// through them. The settings come from tables of our own, chosen by the POSIX
// locale name, because a new machine has no compiled system locales.
#include <string>
#include <string_view>

namespace kv {

struct FormatSettings {
    std::string Name; // e.g. "de_AT"
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "MM/dd/yyyy"; // d, M, y letters with the separator '/'
    std::string LongTimeFormat = "hh:mm:ss";
};

// Settings for a POSIX locale name such as "de_AT.UTF-8@euro"; unknown names give "C" settings.
FormatSettings LocaleSettings(std::string_view posixName);
// The settings in force (by default those of LC_ALL, else LC_NUMERIC/LC_TIME, else LANG).
const FormatSettings& CurrentFormat();
void SetUserLocale(std::string_view posixName);
void SetUserLocale(const FormatSettings& settings);
void UseEnvironmentLocale();

// Whole numbers: optional blanks, sign and digits (or $hex), as the classic RTL accepts them.
bool TryStrToInt(std::string_view text, int& value);
int StrToInt(std::string_view text); // throws kv::Error "'x' ist kein gültiger Integerwert"
std::string IntToStr(long long value);

// Floating point in the regional format (decimal separator of the locale).
bool TryStrToFloat(std::string_view text, double& value);
double StrToFloat(std::string_view text);
std::string FloatToStr(double value); // 15 significant digits, like the classic RTL

// Dates and times as automation dates: days since 30 December 1899, time as the fraction.
bool TryEncodeDate(int year, int month, int day, double& date);
void DecodeDate(double date, int& year, int& month, int& day);
bool TryStrToDate(std::string_view text, double& date); // regional short date format
bool TryStrToTime(std::string_view text, double& time); // h:m[:s] with the regional separator
double StrToDate(std::string_view text);
std::string DateToStr(double date);
std::string TimeToStr(double time);
std::string DateTimeToStr(double dateTime);

} // namespace kv
