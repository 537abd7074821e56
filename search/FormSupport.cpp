/*
 * Implements the shared dialog frame, the text of field values and the grid reset used by the
 * search windows.
 */
#include "search/FormSupport.h"

#include "platform/automation/ComError.h"
#include "platform/locale/Locale.h"

namespace kv {

std::string FieldText(const ole::Variant& value, bool strict) {
    // Integer kinds go through IntToStr, dates through DateTimeToStr, and floating-point and
    // currency kinds through FloatToStr, which is where the regional format comes from. Text
    // values are returned as they are.
    switch (value.ValueType()) {
    case ole::VT_EMPTY:
    case ole::VT_NULL:
    case ole::VT_ERROR:
        if (strict) value.ToText(); // throws the conversion error with the value's kind
        return {};
    case ole::VT_BSTR: return value.ToText();
    case ole::VT_BOOL: return value.ToBool() ? "True" : "False";
    case ole::VT_UI1:
    case ole::VT_I2:
    case ole::VT_I4: return IntToStr(value.ToInt());
    case ole::VT_DATE: return DateTimeToStr(value.ToDate());
    case ole::VT_R4:
    case ole::VT_R8:
    case ole::VT_CY: return FloatToStr(value.ToDouble());
    default: return value.ToText(); // objects and arrays have no text: the conversion error
    }
}

void InitDialog(ui::TForm& form, const char* name, const char* caption, ui::TPosition position) {
    form.SetName(name);
    form.SetCaption(caption);
    form.BorderStyle = ui::TFormBorderStyle::bsDialog;
    form.BorderIcons = ui::biSystemMenu;
    form.SetBorderWidth(4);
    form.AutoSize = true;
    form.Position = position;
}

void ResetGrid(ui::TStringGrid* grid) {
    // Shrinking to two rows keeps the header and drops the rows of earlier results; the remaining
    // data row is then blanked cell by cell.
    grid->SetRowCount(2);
    for (int col = 0; col < grid->ColCount(); ++col) grid->SetCells(col, 1, "");
}

} // namespace kv
