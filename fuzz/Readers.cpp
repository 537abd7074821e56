/*
 * Fuzz entry points, one per parser, each taking raw input bytes. Text readers copy the bytes into
 * a string, including any NUL bytes, and run a parser. Blob, workspace and symbol file readers
 * also write back what they read and parse or encode it again, so a round trip is exercised.
 * FeedReader swallows only kv::Error; any other exception or crash reaches the fuzzer. FindReader
 * looks a reader up by name in a fixed table.
 */
#include "fuzz/Readers.h"

#include "geometry/Wkt.h"
#include "platform/base/Error.h"
#include "platform/registry/Registry.h"
#include "simhost/data/GeometryBlob.h"
#include "simhost/data/SymbolFile.h"
#include "simhost/data/WorkspaceFile.h"
#include "tools/kvgeo/WktLinien.h"
#include "tools/kvhost/ParcelList.h"
#include "tools/kvhost/ScriptFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace kv::fuzz {

namespace {

std::string Text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

void WktPolygon(const std::uint8_t* data, std::size_t size) {
    LiesWktPolygon(Text(data, size));
}

// Runs both the point reader and the linework reader on the same text.
void WktLinework(const std::uint8_t* data, std::size_t size) {
    const std::string text = Text(data, size);
    TWktPunkt punkt;
    kvgeo::LiesWktPunkt(text, punkt);
    kvgeo::LiesWktLinien(text);
}

void GeometryBlob(const std::uint8_t* data, std::size_t size) {
    int srs = 0;
    // The SRS decoded from the blob is passed back to the encoder, so the round trip keeps it.
    sim::Geometry g = sim::DecodeGeometryBlob(data, size, &srs);
    sim::BlobEnvelope(data, size);
    // What was read must write back: the warehouse stores what it reads.
    sim::EncodeGeometryBlob(g, srs);
}

void Workspace(const std::uint8_t* data, std::size_t size) {
    // The second parse reads the JSON written from the first result.
    sim::Workspace ws = sim::ParseWorkspace(Text(data, size), "fuzz.gws");
    sim::ParseWorkspace(sim::WorkspaceToJson(ws), "again.gws");
}

// The registry reads only files: one per process, rewritten for each input.
void RegistryFile(const std::uint8_t* data, std::size_t size) {
    // Named once per process from the process id, so parallel fuzz processes do not share a file.
    static const std::string file =
        (std::filesystem::temp_directory_path() / ("kvfuzz-registry-" + std::to_string(::getpid())))
            .string();
    {
        // Closed at the end of this block, so the whole input is on disk before the registry reads
        // the file.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    reg::SetRegistryFile(file);
    // On every exit, including a throw, this switches back to the memory registry and deletes the
    // file, ignoring any removal error.
    struct Cleanup {
        ~Cleanup() {
            reg::UseMemoryRegistry();
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
    } cleanup;
    // Reads every subkey of the root of both hives, and the kind of each value in them.
    for (reg::Hive hive : {reg::Hive::CurrentUser, reg::Hive::ClassesRoot}) {
        std::optional<reg::Key> root = reg::Key::Open(hive, "");
        for (const std::string& name : root->SubKeyNames())
            if (std::optional<reg::Key> key = reg::Key::Open(hive, name))
                for (const std::string& value : key->ValueNames()) key->KindOf(value);
    }
}

void SymbolFile(const std::uint8_t* data, std::size_t size) {
    sim::SymbolFile file = sim::ParseSymbolFile(Text(data, size), "fuzz.fsm");
    sim::ParseSymbolFile(sim::SymbolFileText(file), "again.fsm");
}

void Script(const std::uint8_t* data, std::size_t size) {
    sim::kvhost::script::ParseScript(Text(data, size), "fuzz.kvs");
}

void ParcelListText(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(Text(data, size));
    sim::kvhost::ParcelList list = sim::kvhost::ReadParcelList(in);
    // The identity mapping compares KG codes exactly as they were read.
    sim::kvhost::MarkDuplicates(list, [](const std::string& kg) { return kg; });
}

const Reader TheReaders[] = {
    {"wkt_polygon", WktPolygon}, {"wkt_linework", WktLinework},   {"geometry_blob", GeometryBlob},
    {"workspace", Workspace},    {"registry", RegistryFile},      {"symbol_file", SymbolFile},
    {"script", Script},          {"parcel_list", ParcelListText},
};

} // namespace

void FeedReader(const Reader& reader, const std::uint8_t* data, std::size_t size) {
    try {
        reader.Feed(data, size);
    } catch (const kv::Error&) {
        // A clean refusal with a message is what a reader owes bad input.
    }
}

std::span<const Reader> Readers() {
    return TheReaders;
}

// A linear search comparing names exactly; an unknown name returns nullptr, which FuzzMain treats
// as fatal.
const Reader* FindReader(std::string_view name) {
    for (const Reader& r : TheReaders)
        if (name == r.Name) return &r;
    return nullptr;
}

} // namespace kv::fuzz
