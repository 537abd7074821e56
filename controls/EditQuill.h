#pragma once
// TEditQuill: the single-line edit box of every window, with a Kind that filters the typed
// characters and checks the text when the focus leaves the box.
#include "platform/ui/Controls.h"

namespace kv {

// Ordinal values 0 to 9, in this order.
enum TEditKind {
    edkDefault,
    edkInteger,
    edkReal,
    edkTableOracle,
    edkTableAccess,
    edkDate,
    edkTime,
    edkNoEdit,
    edkHostOracle,
    edkUserOracle
};

class TEditQuill : public ui::TEdit {
public:
    explicit TEditQuill(ui::TComponent* AOwner);

    TEditKind Kind() const { return FKind; }
    void SetKind(TEditKind kind) { FKind = kind; }

    // The box's own OnKeyPress runs first; then the kind's filter. The regional separators
    // are read at each key press. A rejected character is dropped with a beep.
    void KeyPress(char32_t& Key) override;

protected:
    // OnExit runs first; then a non-empty text is checked for the kind. A failed check
    // shows its message and gives the focus back; the text stays as it is.
    void DoExit() override;

private:
    TEditKind FKind;
};

} // namespace kv
