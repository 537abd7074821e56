#pragma once
// Small helpers shared by the search windows: placing a control, and the text
// of a field value as a cell or list entry shows it.
#include "platform/automation/Variant.h"
#include "platform/ui/Controls.h"

#include <string>

namespace kv {

// A control owned by `owner`, shown on `parent` at the given position; a width or
// height of 0 keeps the control's own.
template <class T>
T* NewControl(ui::TComponent* owner, ui::TWinControl* parent, const char* name, int left,
              int top, int width = 0, int height = 0) {
    auto* c = new T(owner);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width ? width : c->Width(), height ? height : c->Height());
    return c;
}

// A field value as text in the user's regional format: numbers with the regional
// decimal separator, dates in the short date format (with the time only when it is
// not midnight), Booleans as "True"/"False". Empty, null and error values give
// the empty text, unless `strict` is set: then they are a conversion error.
std::string FieldText(const ole::Variant& value, bool strict);

// Leaves a result grid with its header row and one empty row below it.
void ResetGrid(ui::TStringGrid* grid);

} // namespace kv
