#pragma once
// Warehouse access: the database object of a connection, recordsets, their
// fields, and the query object behind a recordset's "Name" extension.
//
// Typed calls return a status and never throw; wrap them with ole::Check.
// Late-bound, the same members answer by the names given in the comments.
#include "platform/automation/Dispatch.h"

#include <cstdint>
#include <string>

namespace host {

// One field of a recordset or of a table definition.
class GField : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{336DB3B3-D25F-4149-B2AE-D3C79FED48A0}"};
    virtual ole::HRESULT get_Name(std::string& value) = 0;  // "Name"
    virtual ole::HRESULT get_Type(std::int32_t& value) = 0; // "Type": FieldType code
    virtual ole::HRESULT
    get_SubType(std::int32_t& value) = 0; // "SubType": GeometryType of a geometry field
    virtual ole::HRESULT get_Value(ole::Variant& value) = 0; // "Value": of the current row
};

// Fields, counted from 0; Item takes an index or a name (without regard to letter case).
class GFields : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{690F2203-C6D9-45ED-9157-750985F6CB8F}"};
    virtual ole::HRESULT get_Count(std::int32_t& value) = 0; // "Count"
    virtual ole::HRESULT get_Item(const ole::Variant& index,
                                  ole::ComPtr<GField>& value) = 0; // "Item"
};

class GRecordset : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{BCBD18C0-72D2-11CF-8357-08003601E5F9}"};
    virtual ole::HRESULT get_GFields(ole::ComPtr<GFields>& value) = 0; // "GFields", also "Fields"
    virtual ole::HRESULT get_EOF(bool& value) = 0;                     // "EOF"
    virtual ole::HRESULT MoveNext() = 0;                               // "MoveNext"
    virtual ole::HRESULT MoveFirst() = 0;                              // "MoveFirst"
    // "GetExtension": the named extension; "Name" gives the query object (DGMQuery).
    virtual ole::HRESULT GetExtension(const std::string& name,
                                      ole::ComPtr<ole::IDispatch>& value) = 0;
};

// The query object of a recordset ("Name" extension) or of a query folder.
class DGMQuery : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{DA132BE6-9101-4F21-B052-52DA40E174D5}"};
    virtual ole::HRESULT get_Name(std::string& value) = 0; // "Name"
    virtual ole::HRESULT put_Name(const std::string& value) = 0;
    virtual ole::HRESULT get_Description(std::string& value) = 0; // "Description"
    virtual ole::HRESULT put_Description(const std::string& value) = 0;
    virtual ole::HRESULT
    get_OutputRecordset(ole::ComPtr<GRecordset>& value) = 0; // "OutputRecordset"
};

// A table definition: "Name", and "GFields" (also "Fields") with name, type and subtype.
class GTableDef : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{64257BD8-83C6-4AFD-93D5-59E358440CC7}"};
    virtual ole::HRESULT get_Name(std::string& value) = 0;
    virtual ole::HRESULT get_GFields(ole::ComPtr<GFields>& value) = 0;
};

// Table definitions by name ("Item", without regard to letter case) or 0-based index.
class GTableDefs : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{6727A421-D3E2-458C-96E1-B70044C090CD}"};
    virtual ole::HRESULT get_Count(std::int32_t& value) = 0;
    virtual ole::HRESULT get_Item(const ole::Variant& index, ole::ComPtr<GTableDef>& value) = 0;
};

// The database object of a connection ("Database").
class GDatabase : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{6946F650-78F6-11CF-83FC-080036830302}"};
    // "OpenRecordSet": runs the SQL text as given, in the connection's LIKE dialect.
    virtual ole::HRESULT OpenRecordset(const std::string& sql, ole::ComPtr<GRecordset>& value) = 0;
    virtual ole::HRESULT
    get_GTableDefs(ole::ComPtr<GTableDefs>& value) = 0; // "GTableDefs", also "TableDefs"
};

} // namespace host
