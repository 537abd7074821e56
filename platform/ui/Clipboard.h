#pragma once
// The process-wide clipboard, plain text only.
#include <string>

namespace ui {

class TClipboard {
public:
    std::string AsText() const;
    void SetAsText(const std::string& text);
    void Clear();
    bool HasText() const;

private:
    std::string FText;
    bool FHasText = false;
};
TClipboard& Clipboard();

} // namespace ui
