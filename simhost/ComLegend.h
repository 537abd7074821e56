#pragma once
// Legend entries of every kind, the thematic classification of generic entries,
// and the creation of every legend-world class by ProgID.
//
// Classic kinds (hosts up to version 5 show these): record, raster, range and
// unique-value entries, with a style object each (raster: none). The generic
// entry (from version 6 on) carries a property set, a style definition, class
// sub-entries and clones itself.
#include "simhost/ComStyleKinds.h"

namespace sim {

#define SIM_GENERIC_ENTRY_PROPS(P)                                                                 \
    P(Text, Title) P(Bool, Visible) P(Obj, Style) P(Obj, RecordSet) P(Text, GeometryFieldName)

// What every entry keeps besides its properties.
class TEntryCommon : public TBagObject {
public:
    using TBagObject::TBagObject;
    double ScaleMinimum = 0, ScaleMaximum = 0; // display scale range; 0 0: always shown
    int LoadDataCalls = 0;
    // The entry's recordset has a field named as its geometry field.
    bool SourceValid() const;
};

template <class I> class TClassicEntry : public TEntryCommon, public I {
public:
    explicit TClassicEntry(const BagClass& cls) : TEntryCommon(cls) { SetValue("Visible", true); }
    HOST_ENTRY_PROPS(SIM_IMPLEMENT)
    ole::HRESULT GetDisplayScaleRange(double& minimum, double& maximum) override {
        minimum = ScaleMinimum;
        maximum = ScaleMaximum;
        return ole::S_OK;
    }
    ole::HRESULT SetDisplayScaleRange(double minimum, double maximum) override {
        ScaleMinimum = minimum;
        ScaleMaximum = maximum;
        return ole::S_OK;
    }
    ole::HRESULT ValidateSource(bool& valid) override {
        return ole::Protect([&] { valid = SourceValid(); });
    }
    ole::HRESULT LoadData(const ole::Variant&) override {
        ++LoadDataCalls;
        return ole::S_OK;
    }

protected:
    void* FindInterface(const ole::Guid& iid) override {
        if (iid == I::IID) return static_cast<I*>(this);
        return THostObject::FindInterface(iid);
    }
};

class TRecordLegendEntry : public TClassicEntry<host::DGMRecordLegendEntry> {
public:
    TRecordLegendEntry();
    static const BagClass& Def();
};

class TRasterLegendEntry : public TClassicEntry<host::DGMRasterLegendEntry> {
public:
    TRasterLegendEntry();
    HOST_RASTER_ENTRY_PROPS(SIM_IMPLEMENT)
    static const BagClass& Def();
};

class TRangeLegendEntry : public TClassicEntry<host::DGMRangeLegendEntry> {
public:
    TRangeLegendEntry();
    HOST_RANGE_ENTRY_PROPS(SIM_IMPLEMENT)
    ole::ComPtr<TCollection> Ranges; // appendable
    ole::HRESULT get_Ranges(ole::ComPtr<ole::IDispatch>& v) override {
        v = AsDispatch(Ranges);
        return ole::S_OK;
    }
    static const BagClass& Def();
};

class TUniqueValueLegendEntry : public TClassicEntry<host::DGMUniqueValueLegendEntry> {
public:
    TUniqueValueLegendEntry();
    HOST_UNIQUE_VALUE_ENTRY_PROPS(SIM_IMPLEMENT)
    ole::ComPtr<TCollection> UniqueValues; // appendable
    ole::HRESULT get_UniqueValues(ole::ComPtr<ole::IDispatch>& v) override {
        v = AsDispatch(UniqueValues);
        return ole::S_OK;
    }
    static const BagClass& Def();
};

// The generic entry ("LegendEntry"): "Title", "Visible", "Style" (a style
// definition), "RecordSet", "GeometryFieldName", "PropertySet", "SubEntries",
// "Clone", "ValidateSource", "LoadData", display scale range as the classic kinds.
class TLegendEntry : public TEntryCommon, public host::DGMLegendEntry {
public:
    TLegendEntry();
    ole::ComPtr<TPropertySet> PropertySet;
    ole::ComPtr<TCollection> SubEntries; // appendable
    ole::ComPtr<TLegendEntry> CloneEntry() const;

    ole::HRESULT get_Recordset(ole::ComPtr<host::GRecordset>& v) override;
    ole::HRESULT putref_Recordset(host::GRecordset* v) override;
    ole::HRESULT get_PropertySet(ole::ComPtr<ole::IDispatch>& v) override {
        v = AsDispatch(PropertySet);
        return ole::S_OK;
    }
    ole::HRESULT get_SubEntries(ole::ComPtr<ole::IDispatch>& v) override {
        v = AsDispatch(SubEntries);
        return ole::S_OK;
    }
    ole::HRESULT Clone(ole::ComPtr<host::DGMLegendEntry>& v) override;
    static const BagClass& Def();

protected:
    void* FindInterface(const ole::Guid& iid) override;
};

// "GeoMedia.ThematicClassificationService": "AttributeField", "LegendEntry", and
// "Apply"(classes), which replaces the entry's class sub-entries by one per
// "GeoMedia.ThematicClass" of the collection and records the attribute field in
// the entry's property set.
class TThematicClassificationService : public THostObject {
public:
    TThematicClassificationService();
    ole::Variant AttributeField;
    ole::ComPtr<ole::IDispatch> LegendEntry;
    void Apply(ole::IDispatch* classes);
    static const ole::MemberTable& Table();
};

// A new object of a legend-world class ("GeoMedia.RangeLegendEntry", ...,
// compared without regard to letter case), or null when the ProgID is none of them.
ole::ComPtr<ole::IDispatch> CreateLegendObject(const std::string& progId);

} // namespace sim
