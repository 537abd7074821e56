/*
 * Maps POSIX locale names to number, date and time separators and a short date pattern, and
 * converts integers, floating point numbers, dates and times between text and values using the
 * settings in force. One process-wide FormatSettings, filled on first use from the environment and
 * replaceable through SetUserLocale, is read by every conversion. Dates are doubles that count
 * days from 30 December 1899, with the time of day as the fraction. They go to and from year,
 * month and day through a civil-calendar day count.
 */
#include "platform/locale/Locale.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kv {

namespace {

// The separators are copied into FormatSettings as they are. In shortDate the row's own date
// separator is turned into '/' by LocaleSettings, so patterns always store '/' as their separator.
struct LocaleRow {
    const char* prefix; // language or language_TERRITORY
    char dec, thou, date, time;
    const char* shortDate;
};

// Most specific entries first; the first row whose prefix matches wins.
const LocaleRow kLocales[] = {
    {"de_CH", '.', '\'', '.', ':', "dd.MM.yyyy"}, {"de", ',', '.', '.', ':', "dd.MM.yyyy"},
    {"en_US", '.', ',', '/', ':', "M/d/yyyy"},    {"en_GB", '.', ',', '/', ':', "dd/MM/yyyy"},
    {"en", '.', ',', '/', ':', "dd/MM/yyyy"},     {"fr", ',', ' ', '/', ':', "dd/MM/yyyy"},
    {"it", ',', '.', '/', ':', "dd/MM/yyyy"},     {"nl", ',', '.', '-', ':', "d-M-yyyy"},
    {"hu", ',', ' ', '.', ':', "yyyy.MM.dd"},     {"cs", ',', ' ', '.', ':', "dd.MM.yyyy"},
    {"sl", ',', '.', '.', ':', "d.M.yyyy"},       {"pl", ',', ' ', '.', ':', "dd.MM.yyyy"},
};

// Filled once, on the first call, from the first non-empty of LC_ALL, LC_NUMERIC and LANG. After
// that it changes only through SetUserLocale or UseEnvironmentLocale. The mutable reference is
// kept inside this file; CurrentFormat hands out a const view.
FormatSettings& Current() {
    static FormatSettings settings = [] {
        const char* names[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
        for (const char* n : names)
            if (const char* v = std::getenv(n); v && *v) return LocaleSettings(v);
        return LocaleSettings("C");
    }();
    return settings;
}

// Removes only ' ' characters. A tab at either end stays in place, so every parser that uses this
// then rejects the text.
std::string_view Blanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Reads at most maxDigits decimal digits and moves s past them. Any further digits are left for
// the caller to see. For example, "2024" read with maxDigits 2 gives 20 and leaves "24". Returns
// false when no digit could be read.
bool ReadNumber(std::string_view& s, int& value, int maxDigits) {
    int digits = 0;
    value = 0;
    while (!s.empty() && s.front() >= '0' && s.front() <= '9' && digits < maxDigits) {
        value = value * 10 + (s.front() - '0');
        s.remove_prefix(1);
        ++digits;
    }
    return digits > 0;
}

// Counts days relative to 1 January 1970, with years taken to begin in March so that a leap day is
// the last day of its year. era counts 400-year cycles of 146097 days, and flooring keeps it
// correct for negative years. doy numbers days from 1 March; for m=3 and d=1 it is 0.
long long DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Works out to -25569, so the automation date 25569 is 1 January 1970.
const long long kAutomationEpoch = DaysFromCivil(1899, 12, 30);

// Pads with zeros to at least width digits and never cuts a number short. Pad(7, 2) gives "07" and
// Pad(2024, 2) gives "2024".
std::string Pad(int v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}

} // namespace

// Drops the encoding and modifier, so "de_AT.UTF-8@euro" becomes "de_AT". That name matches the
// "de" row, because the character after the prefix is '_'. "den" would match no row. A name with
// no matching row keeps the default FormatSettings values but still keeps its own Name. An empty
// name becomes "C".
FormatSettings LocaleSettings(std::string_view posixName) {
    std::string name(posixName.substr(0, posixName.find_first_of(".@")));
    FormatSettings s;
    s.Name = name.empty() ? "C" : name;
    for (const LocaleRow& row : kLocales) {
        const size_t n = std::strlen(row.prefix);
        if (name.compare(0, n, row.prefix) == 0 && (name.size() == n || name[n] == '_')) {
            s.DecimalSeparator = row.dec;
            s.ThousandSeparator = row.thou;
            s.DateSeparator = row.date;
            s.TimeSeparator = row.time;
            s.ShortDateFormat = row.shortDate;
            // Stores the pattern with '/' as its separator. For example, "dd.MM.yyyy" becomes
            // "dd/MM/yyyy"; DateToStr turns '/' back into DateSeparator.
            for (char& c : s.ShortDateFormat)
                if (c == row.date) c = '/';
            break;
        }
    }
    return s;
}

const FormatSettings& CurrentFormat() {
    return Current();
}
// Replaces the settings used by every later conversion in the process.
void SetUserLocale(std::string_view posixName) {
    Current() = LocaleSettings(posixName);
}
void SetUserLocale(const FormatSettings& settings) {
    Current() = settings;
}
// Repeats the lookup that filled the settings on first use, but reads the environment again now.
void UseEnvironmentLocale() {
    const char* names[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    for (const char* n : names)
        if (const char* v = std::getenv(n); v && *v) return SetUserLocale(v);
    SetUserLocale("C");
}

// Accepts an optional sign, then either decimal digits or hexadecimal digits after '$' or "0x".
// The sign comes before the prefix, so "-$10" gives -16.
bool TryStrToInt(std::string_view text, int& value) {
    std::string_view s = Blanks(text);
    bool neg = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    long long v = 0;
    if (s.front() == '$' || (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))) {
        s.remove_prefix(s.front() == '$' ? 1 : 2);
        // At most 8 hexadecimal digits, so the value always fits in 32 bits.
        if (s.empty() || s.size() > 8) return false;
        for (char c : s) {
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return false;
            v = v * 16 + d;
        }
        // Negates in unsigned arithmetic, so the 32-bit pattern carries over: "$FFFFFFFF" gives
        // -1.
        value = static_cast<int>(static_cast<unsigned>(v) * (neg ? -1u : 1u));
        return true;
    }
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Stopping early keeps very long digit strings from overflowing. 2147483648 is let through
        // only so that "-2147483648" can become INT_MIN.
        if (v > 2147483648LL) return false;
    }
    if (neg) v = -v;
    if (v > 2147483647LL) return false;
    value = static_cast<int>(v);
    return true;
}

int StrToInt(std::string_view text) {
    int v = 0;
    if (!TryStrToInt(text, v))
        throw Error("'" + std::string(text) + "' ist kein gültiger Integerwert");
    return v;
}

std::string IntToStr(long long value) {
    return std::to_string(value);
}

// Copies the text into a form strtod accepts: the locale's decimal separator becomes '.'. Thousand
// separators are not accepted. With ',' as the separator, "1,5e3" becomes "1.5e3", which gives
// 1500, while "1.5" is rejected.
bool TryStrToFloat(std::string_view text, double& value) {
    const char dec = CurrentFormat().DecimalSeparator;
    std::string_view s = Blanks(text);
    if (s.empty()) return false;
    std::string c;
    bool digits = false, sepSeen = false, expSeen = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char ch = s[i];
        if (ch >= '0' && ch <= '9') {
            digits = true;
            c += ch;
        } else if (ch == dec && !sepSeen && !expSeen) {
            sepSeen = true;
            c += '.';
        } else if ((ch == '+' || ch == '-') && (i == 0 || s[i - 1] == 'e' || s[i - 1] == 'E')) {
            c += ch;
        } else if ((ch == 'e' || ch == 'E') && digits && !expSeen) {
            expSeen = true;
            c += 'e';
        } else {
            return false;
        }
    }
    // Rejects text with no digits, such as "-", and a dangling exponent such as "1e" or "1e+".
    if (!digits || c.back() == 'e' || c.back() == '+' || c.back() == '-') return false;
    char* end = nullptr;
    const double v = std::strtod(c.c_str(), &end);
    // Rejects anything strtod left unread, and an overflow to infinity such as "1e400".
    if (end != c.c_str() + c.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

double StrToFloat(std::string_view text) {
    double v = 0;
    if (!TryStrToFloat(text, v))
        throw Error("'" + std::string(text) + "' ist kein gültiger Gleitkommawert");
    return v;
}

// Uses at most 15 significant digits with trailing zeros dropped, so 0.1+0.2 prints as "0.3".
std::string FloatToStr(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string s = buf;
    // Exponent as the classic RTL writes it: 1E15, 1E-5.
    if (size_t e = s.find('E'); e != std::string::npos) {
        // Turns "1E+15" into "1E15" and "1E-05" into "1E-5".
        std::string mant = s.substr(0, e), exp = s.substr(e + 1);
        std::string sign = exp[0] == '-' ? "-" : "";
        exp = exp.substr(exp[0] == '-' || exp[0] == '+' ? 1 : 0);
        // Strips leading zeros from the exponent but always leaves at least one digit.
        exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
        s = mant + "E" + sign + exp;
    }
    for (char& c : s)
        if (c == '.') c = CurrentFormat().DecimalSeparator;
    return s;
}

// Accepts years from 1 to 9999 and checks the day against the length of the month.
bool TryEncodeDate(int year, int month, int day, double& date) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    // Gregorian leap years: 2024 and 2000 are leap years, 1900 is not, so 29 February 1900 is
    // rejected.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
    // For example, 1 January 1970 gives 25569 and 30 December 1899 gives 0.
    date = static_cast<double>(DaysFromCivil(year, month, day) - kAutomationEpoch);
    return true;
}

void DecodeDate(double date, int& year, int& month, int& day) {
    // Flooring drops the time of day, so -0.5 falls on 29 December 1899. z then counts days from 1
    // March of year 0, the same base DaysFromCivil uses internally.
    long long z = static_cast<long long>(std::floor(date)) + kAutomationEpoch + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Year of the 400-year era. The three corrections remove the leap days, so the last day of a
    // leap year still maps to the correct year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool TryStrToDate(std::string_view text, double& date) {
    const FormatSettings& fs = CurrentFormat();
    // Order of day, month and year from the short date format.
    std::string order;
    for (char c : fs.ShortDateFormat) {
        // Keeps the first d, M and y in the pattern. "M/d/yyyy" gives the order "MDY".
        const char u = static_cast<char>(c == 'd' ? 'D' : c == 'M' ? 'M' : c == 'y' ? 'Y' : 0);
        if (u && order.find(u) == std::string::npos) order += u;
    }
    // A pattern that lacks one of the three letters falls back to day, month, year.
    if (order.size() != 3) order = "DMY";
    std::string_view s = Blanks(text);
    int parts[3] = {0, 0, 0};
    int yearDigits = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t before = s.size();
        // The year may have up to 4 digits, the day and month up to 2. "123.4.2024" fails because
        // "12" is read and then '3' is found where the separator should be.
        if (!ReadNumber(s, parts[i], order[i] == 'Y' ? 4 : 2)) return false;
        if (order[i] == 'Y') yearDigits = static_cast<int>(before - s.size());
        if (i < 2) {
            // Expects the actual DateSeparator between the parts, not the '/' stored in the
            // pattern.
            if (s.empty() || s.front() != fs.DateSeparator) return false;
            s.remove_prefix(1);
        }
    }
    if (!Blanks(s).empty()) return false;
    int d = 0, m = 0, y = 0;
    for (int i = 0; i < 3; ++i) (order[i] == 'D' ? d : order[i] == 'M' ? m : y) = parts[i];
    // A year of one or two digits gets a century: 49 becomes 2049, 50 becomes 1950, and 5 becomes
    // 2005.
    if (yearDigits <= 2) y += y < 50 ? 2000 : 1900; // two-digit years around the present
    return TryEncodeDate(y, m, d, date);
}

// Hours must be followed by the separator and minutes; seconds are optional. "7:5" is 07:05, while
// "7" alone is rejected.
bool TryStrToTime(std::string_view text, double& time) {
    const char sep = CurrentFormat().TimeSeparator;
    std::string_view s = Blanks(text);
    int h = 0, m = 0, sec = 0;
    if (!ReadNumber(s, h, 2)) return false;
    if (!s.empty() && s.front() == sep) {
        s.remove_prefix(1);
        if (!ReadNumber(s, m, 2)) return false;
        if (!s.empty() && s.front() == sep) {
            s.remove_prefix(1);
            if (!ReadNumber(s, sec, 2)) return false;
        }
    } else {
        return false;
    }
    if (!Blanks(s).empty() || h > 23 || m > 59 || sec > 59) return false;
    // A fraction of a day. For example, 18:00 gives 0.75.
    time = (h * 3600 + m * 60 + sec) / 86400.0;
    return true;
}

double StrToDate(std::string_view text) {
    double d = 0;
    if (!TryStrToDate(text, d)) throw Error("'" + std::string(text) + "' ist kein gültiges Datum");
    return d;
}

// Expands the runs of letters in the short date pattern, so under "de" the date for 3 October 2024
// prints as "03.10.2024".
std::string DateToStr(double date) {
    const FormatSettings& fs = CurrentFormat();
    int y, m, d;
    DecodeDate(date, y, m, d);
    std::string out;
    const std::string& f = fs.ShortDateFormat;
    for (size_t i = 0; i < f.size();) {
        size_t n = 1;
        while (i + n < f.size() && f[i + n] == f[i]) ++n;
        switch (f[i]) {
        case 'd': out += Pad(d, n >= 2 ? 2 : 1); break;
        case 'M': out += Pad(m, n >= 2 ? 2 : 1); break;
        // "yyy" or longer prints four digits, zero-padded (year 5 gives "0005"). Shorter runs
        // print the last two digits.
        case 'y': out += n >= 3 ? Pad(y, 4) : Pad(y % 100, 2); break;
        // Each '/' in the pattern becomes the locale's date separator.
        case '/': out.append(n, fs.DateSeparator); break;
        default: out.append(n, f[i]);
        }
        i += n;
    }
    return out;
}

// Only the fraction counts, and it is taken above floor, so -0.25 prints as 18:00:00.
std::string TimeToStr(double time) {
    const char sep = CurrentFormat().TimeSeparator;
    double frac = time - std::floor(time);
    // Rounds to whole seconds and wraps, so 23:59:59.6 prints as 00:00:00.
    long secs = std::lround(frac * 86400.0) % 86400;
    return Pad(int(secs / 3600), 2) + sep + Pad(int(secs / 60 % 60), 2) + sep +
           Pad(int(secs % 60), 2);
}

std::string DateTimeToStr(double dateTime) {
    std::string s = DateToStr(dateTime);
    // A date with no fraction, that is midnight, prints without a time.
    if (dateTime != std::floor(dateTime)) s += " " + TimeToStr(dateTime);
    return s;
}

} // namespace kv
