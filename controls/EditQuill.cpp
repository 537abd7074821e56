/*
 * Filters each typed character by the edit's kind and checks a non-empty text when the focus
 * leaves the box. KeyPress may first rewrite the key (a to z to upper case, the decimal separator
 * to the date or time separator) and then accepts or drops it. DoExit parses the whole text with
 * the matching Try conversion and, on failure, reports it and keeps the user in the box.
 */
#include "controls/EditQuill.h"

#include "platform/locale/Locale.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

namespace kv {

namespace {

bool Digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
bool Upper(char32_t c) {
    return c >= U'A' && c <= U'Z';
}

// Only a to z: umlauts and other letters keep their case (and are then refused).
char32_t UpperAscii(char32_t c) {
    return c >= U'a' && c <= U'z' ? c - (U'a' - U'A') : c;
}

bool OneOf(char32_t c, std::u32string_view set) {
    return set.find(c) != std::u32string_view::npos;
}

} // namespace

TEditQuill::TEditQuill(ui::TComponent* AOwner) : ui::TEdit(AOwner) {
    FKind = edkDefault;
}

void TEditQuill::KeyPress(char32_t& Key) {
    ui::TEdit::KeyPress(Key);
    // This also lets through a key of 0 that the base handler may already have cleared.
    if (Key < 32) return; // control keys (backspace, clipboard shortcuts, ...) pass
    const FormatSettings& fs = CurrentFormat();
    // The separators are single chars; the cast through unsigned char turns a byte above 127 into
    // the code point 128 to 255 instead of a negative value.
    const char32_t dec = static_cast<unsigned char>(fs.DecimalSeparator);
    const char32_t dateSep = static_cast<unsigned char>(fs.DateSeparator);
    const char32_t timeSep = static_cast<unsigned char>(fs.TimeSeparator);
    bool ok = true;
    switch (FKind) {
    case edkDefault:
    case edkTableAccess: break;
    // Signs are accepted at any position; whether the whole text is a valid number is only checked
    // in DoExit.
    case edkInteger: ok = Digit(Key) || Key == U'+' || Key == U'-'; break;
    case edkReal: ok = Digit(Key) || Key == U'+' || Key == U'-' || Key == dec; break;
    case edkTableOracle:
        Key = UpperAscii(Key);
        ok = Digit(Key) || Upper(Key) || OneOf(Key, U"._");
        break;
    case edkDate:
        // A typed decimal separator becomes the date separator, so the decimal key enters it.
        if (Key == dec) Key = dateSep;
        ok = Digit(Key) || Key == dateSep;
        break;
    case edkTime:
        if (Key == dec) Key = timeSep;
        ok = Digit(Key) || Key == timeSep;
        break;
    // Printable characters are all refused, but control keys such as backspace still pass the
    // early return above.
    case edkNoEdit: ok = false; break;
    case edkHostOracle:
        Key = UpperAscii(Key);
        ok = Digit(Key) || Upper(Key) || OneOf(Key, U"-./:\\_");
        break;
    case edkUserOracle:
        Key = UpperAscii(Key);
        ok = Digit(Key) || Upper(Key) || OneOf(Key, U":\\_");
        break;
    }
    if (!ok) {
        // Setting the key to 0 drops the character.
        Key = 0;
        ui::Beep();
    }
}

void TEditQuill::DoExit() {
    ui::TEdit::DoExit();
    // An empty text is never checked, so an empty box can be left in every kind.
    if (Text().empty()) return;
    const char* message = nullptr;
    switch (FKind) {
    case edkInteger: {
        int v;
        // The parsed value is discarded; only whether the parse succeeds matters.
        if (!TryStrToInt(Text(), v)) message = "Ungültiger Integer-Wert!";
        break;
    }
    case edkReal: {
        double v;
        if (!TryStrToFloat(Text(), v)) message = "Ungültige Zahl!";
        break;
    }
    case edkDate: {
        double v;
        if (!TryStrToDate(Text(), v)) message = "Ungültiger Datums-Wert!";
        break;
    }
    case edkTime: {
        double v;
        if (!TryStrToTime(Text(), v)) message = "Ungültiger Zeit-Wert!";
        break;
    }
    default: break;
    }
    if (!message) return;
    ui::MessageDlg(message, ui::TMsgDlgType::mtError, ui::mbOK);
    SetFocus();
}

} // namespace kv
