/*
 * Exposes a font description as an automation object: StdFont keeps one FontDesc and presents it
 * both as dispatch properties and through the typed IFont interface. Each property's getter and
 * setter in the shared member table reads or writes fields of that FontDesc directly. Bold has no
 * field of its own and is derived from Weight. CreateFont hands out a new object through its
 * dispatch interface, and CloneFont reaches Clone by asking that object for IFont.
 */
#include "platform/automation/Font.h"

#include "platform/automation/AutoObject.h"

namespace ole {

namespace {

class StdFont : public AutoObject, public IFont {
public:
    explicit StdFont(const FontDesc& desc) : AutoObject(Table()), FDesc(desc) {}

    // The clone receives a copy of the current FDesc, so later changes to either object do not
    // affect the other.
    HRESULT Clone(ComPtr<IFont>& out) override {
        return Protect([&] { out = ComPtr<IFont>(new StdFont(FDesc)); });
    }
    HRESULT GetDesc(FontDesc& out) override {
        out = FDesc;
        return S_OK;
    }

protected:
    // IID_IFontDisp is answered with the object's own IDispatch pointer, so the standard font
    // dispatch id and plain IDispatch reach the same member table.
    void* FindInterface(const Guid& iid) override {
        if (iid == IFont::IID) return static_cast<IFont*>(this);
        if (iid == IID_IFontDisp) return static_cast<IDispatch*>(this);
        return AutoObject::FindInterface(iid);
    }

private:
    // Weight and Charset are 16-bit, so a value outside their range is rejected rather than
    // truncated: 40000 throws DISP_E_OVERFLOW, while -5 is stored unchanged.
    static std::int16_t Short(const Variant& v) {
        std::int32_t i = v.ToInt();
        if (i < INT16_MIN || i > INT16_MAX)
            throw ComError(DISP_E_OVERFLOW, "Out of present range: " + std::to_string(i));
        return static_cast<std::int16_t>(i);
    }

    // The table is built once, on the first call, and is shared by every StdFont.
    static const MemberTable& Table() {
        static const Members<StdFont> table{
            {.Name = "Name",
             .Id = DISPID_FONT_NAME,
             .Get = [](StdFont& f, Args&) -> Variant { return f.FDesc.Name; },
             .Put = [](StdFont& f, const Variant& v, Args&) { f.FDesc.Name = v.ToText(); }},
            {.Name = "Size",
             .Id = DISPID_FONT_SIZE,
             .Get = [](StdFont& f, Args&) -> Variant { return f.FDesc.Size; },
             .Put = [](StdFont& f, const Variant& v, Args&) { f.FDesc.Size = v.ToCurrency(); }},
            {.Name = "Bold",
             .Id = DISPID_FONT_BOLD,
             .Get = [](StdFont& f, Args&) -> Variant { return f.FDesc.Weight >= 600; },
             .Put = [](StdFont& f, const Variant& v,
                       Args&) { f.FDesc.Weight = v.ToBool() ? 700 : 400; }},
            {.Name = "Italic",
             .Id = DISPID_FONT_ITALIC,
             .Get = [](StdFont& f, Args&) -> Variant { return f.FDesc.Italic; },
             .Put = [](StdFont& f, const Variant& v, Args&) { f.FDesc.Italic = v.ToBool(); }},
            {.Name = "Underline",
             .Id = DISPID_FONT_UNDER,
             .Get = [](StdFont& f, Args&) -> Variant { return f.FDesc.Underline; },
             .Put = [](StdFont& f, const Variant& v, Args&) { f.FDesc.Underline = v.ToBool(); }},
            {.Name = "Strikethrough",
             .Id = DISPID_FONT_STRIKE,
             .Get = [](StdFont& f, Args&) -> Variant { return f.FDesc.Strikethrough; },
             .Put = [](StdFont& f, const Variant& v,
                       Args&) { f.FDesc.Strikethrough = v.ToBool(); }},
            {.Name = "Weight",
             .Id = DISPID_FONT_WEIGHT,
             .Get = [](StdFont& f, Args&) -> Variant { return f.FDesc.Weight; },
             .Put = [](StdFont& f, const Variant& v, Args&) { f.FDesc.Weight = Short(v); }},
            {.Name = "Charset",
             .Id = DISPID_FONT_CHARSET,
             .Get = [](StdFont& f, Args&) -> Variant { return f.FDesc.Charset; },
             .Put = [](StdFont& f, const Variant& v, Args&) { f.FDesc.Charset = Short(v); }},
        };
        return table;
    }

    // Every property reads and writes this one description, including Bold, which is derived from
    // Weight.
    FontDesc FDesc;
};

} // namespace

ComPtr<IDispatch> CreateFont(const FontDesc& desc) {
    // The cast picks the IDispatch base explicitly, and the ComPtr takes the object's first
    // reference.
    return ComPtr<IDispatch>(static_cast<IDispatch*>(new StdFont(desc)));
}

ComPtr<IDispatch> CloneFont(const ComPtr<IDispatch>& font) {
    // An empty reference gives an empty result instead of an error.
    if (!font) return {};
    // As throws E_NOINTERFACE when the object is not a StdFont or another IFont implementation.
    ComPtr<IFont> f = font.As<IFont>();
    ComPtr<IFont> copy;
    Check(f->Clone(copy), "cloning a font");
    return copy.As<IDispatch>();
}

} // namespace ole
