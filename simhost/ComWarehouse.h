#pragma once
// Warehouse objects of the stand-in host: connections over GeoPackage files,
// their database objects, recordsets with 0-based fields and the "Name"
// extension, table definitions, the metadata service, the originating pipe and
// the coordinate-transformation pipe.
#include "host/Recordset.h"
#include "simhost/HostObject.h"
#include "simhost/data/Warehouse.h"

#include <functional>
#include <memory>

namespace sim {

// Opens a fresh pass over the rows a recordset object stands for.
using RecordsetSource = std::function<std::unique_ptr<Recordset>()>;
// Opens the rows whose envelope may meet a box (given in the system `epsg`); set for
// recordsets of a whole table or a filtered table, which the spatial index narrows.
using InsideSource = std::function<std::unique_ptr<Recordset>(const Rect& box, int epsg)>;
// The InsideSource of `table` of `warehouse`, rows meeting `filter` ("" for all).
InsideSource TableInside(std::shared_ptr<Connection> warehouse, std::string table,
                         std::string filter = {});

ole::Variant ToVariant(const Value& value, const FieldInfo& field);

class TRecordset;

// The query object: a recordset's "Name" extension, or a query of a folder.
class TQuery : public THostObject, public host::DGMQuery {
public:
    TQuery(std::string name, RecordsetSource source);
    std::string Name, Description;
    InsideSource Inside; // handed on to the recordsets of the query

    ole::ComPtr<TRecordset> Output() const;
    ole::HRESULT get_Name(std::string& v) override {
        v = Name;
        return ole::S_OK;
    }
    ole::HRESULT put_Name(const std::string& v) override {
        Name = v;
        return ole::S_OK;
    }
    ole::HRESULT get_Description(std::string& v) override {
        v = Description;
        return ole::S_OK;
    }
    ole::HRESULT put_Description(const std::string& v) override {
        Description = v;
        return ole::S_OK;
    }
    ole::HRESULT get_OutputRecordset(ole::ComPtr<host::GRecordset>& v) override;
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;

private:
    RecordsetSource FSource;
};

class TRecordset : public THostObject, public host::GRecordset {
public:
    explicit TRecordset(RecordsetSource source, std::string name = {});
    // With `first`, rows the source has just opened, used instead of opening them again.
    TRecordset(RecordsetSource source, std::string name, std::unique_ptr<Recordset> first);
    // The rows of the current pass; a pass handed on by TakeUnreadRows is opened again here.
    Recordset& Rows() const;
    const RecordsetSource& Source() const { return FSource; }
    // The current pass when it has not been moved through yet (its first row may have been
    // looked at), for a pipe that reads the same rows: the pipe takes it instead of running
    // the query again, and this recordset opens a fresh pass when it is read itself.
    // Nothing when the pass has been moved.
    std::unique_ptr<Recordset> TakeUnreadRows();
    InsideSource Inside; // unset when the rows cannot be narrowed by a box
    ole::ComPtr<TQuery> Query() const { return FQuery; }

    ole::HRESULT get_GFields(ole::ComPtr<host::GFields>& value) override;
    ole::HRESULT get_EOF(bool& value) override;
    ole::HRESULT MoveNext() override;
    ole::HRESULT MoveFirst() override;
    ole::HRESULT GetExtension(const std::string& name, ole::ComPtr<ole::IDispatch>& value) override;
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;

private:
    RecordsetSource FSource;
    mutable std::unique_ptr<Recordset> FRows;
    bool FMoved = false; // MoveNext ran on the current pass
    ole::ComPtr<TQuery> FQuery;
};

// A field of a recordset (with a value) or of a table definition (without).
class TField : public THostObject, public host::GField {
public:
    TField(FieldInfo info, ole::ComPtr<TRecordset> rows, int index);
    ole::HRESULT get_Name(std::string& v) override {
        v = FInfo.Name;
        return ole::S_OK;
    }
    ole::HRESULT get_Type(std::int32_t& v) override {
        v = FInfo.Type;
        return ole::S_OK;
    }
    ole::HRESULT get_SubType(std::int32_t& v) override {
        v = FInfo.SubType;
        return ole::S_OK;
    }
    ole::HRESULT get_Value(ole::Variant& v) override;
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;

private:
    FieldInfo FInfo;
    ole::ComPtr<TRecordset> FRows;
    int FIndex;
};

class TFields : public THostObject, public host::GFields {
public:
    TFields(std::vector<FieldInfo> fields, ole::ComPtr<TRecordset> rows);
    ole::HRESULT get_Count(std::int32_t& v) override;
    ole::HRESULT get_Item(const ole::Variant& index, ole::ComPtr<host::GField>& v) override;
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;

private:
    std::vector<FieldInfo> FFields;
    ole::ComPtr<TRecordset> FRows;
};

class TTableDef : public THostObject, public host::GTableDef {
public:
    explicit TTableDef(std::shared_ptr<const TableInfo> info);
    ole::HRESULT get_Name(std::string& v) override {
        v = FInfo->Name;
        return ole::S_OK;
    }
    ole::HRESULT get_GFields(ole::ComPtr<host::GFields>& v) override;
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;

private:
    std::shared_ptr<const TableInfo> FInfo; // never null
};

class TTableDefs : public THostObject, public host::GTableDefs {
public:
    explicit TTableDefs(std::shared_ptr<Connection> connection);
    ole::HRESULT get_Count(std::int32_t& v) override;
    ole::HRESULT get_Item(const ole::Variant& index, ole::ComPtr<host::GTableDef>& v) override;
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;

private:
    std::shared_ptr<Connection> FConnection;
};

class TDatabase : public THostObject, public host::GDatabase {
public:
    explicit TDatabase(std::shared_ptr<Connection> connection);
    ole::HRESULT OpenRecordset(const std::string& sql, ole::ComPtr<host::GRecordset>& v) override;
    ole::HRESULT get_GTableDefs(ole::ComPtr<host::GTableDefs>& v) override;
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;

private:
    std::shared_ptr<Connection> FConnection;
};

// A warehouse connection of the GeoWorkspace: "Name", "Status", "Type",
// "Database", "CoordSystemsMgr" (nothing when the connection has no coordinate
// system), "CreateOriginatingPipe".
class TConnection : public THostObject {
public:
    // `epsg` 0: the coordinate system of the geometry columns is all there is.
    TConnection(std::string name, std::shared_ptr<Connection> warehouse, int epsg);
    std::string Name;
    int Status = 1;
    int Epsg;
    const std::shared_ptr<Connection>& Warehouse() const { return FWarehouse; }
    static const ole::MemberTable& Table();

private:
    std::shared_ptr<Connection> FWarehouse;
};

// Accepts a table name from outside only when it is a plain identifier,
// optionally prefixed by an owner and a dot; fails with a clear text otherwise.
void RequirePlainTableName(const std::string& name);

class TOriginatingPipe : public THostObject {
public:
    explicit TOriginatingPipe(ole::ComPtr<TConnection> connection);
    std::string TableName, Filter, GeometryFieldName;
    int CoordSystemCode = 0;
    ole::Variant CoordSystemValue;
    ole::ComPtr<TRecordset> Output();
    static const ole::MemberTable& Table();

private:
    ole::ComPtr<TConnection> FConnection;
};

class TCSSTransformPipe : public THostObject {
public:
    TCSSTransformPipe();
    ole::ComPtr<TRecordset> Input;
    std::string GeometryFieldName;
    int TargetEpsg = 0;
    ole::ComPtr<TRecordset> Output();
    static const ole::MemberTable& Table();
};

class TTableProperty : public THostObject {
public:
    TTableProperty();
    std::string Name, PrimaryGeometryFieldName;
    int GeometryType = -1;
    static const ole::MemberTable& Table();
};

class TFieldProperty : public THostObject {
public:
    TFieldProperty();
    std::string Name;
    int FieldType = 0, SubType = 0;
    bool Displayable = false;
    static const ole::MemberTable& Table();
};

class TMetadataService : public THostObject {
public:
    TMetadataService();
    ole::ComPtr<TConnection> ConnectionObject;
    std::string TableName;
    static const ole::MemberTable& Table();

private:
    Connection& Warehouse() const;
};

} // namespace sim
