// kvhost register / unregister: add-in modules in the registry, as regsvr32 does it.
#include "tools/kvhost/KvHost.h"

#include "platform/automation/ComServer.h"
#include "platform/registry/Registry.h"

#include <filesystem>
#include <ostream>

namespace sim::kvhost {

namespace {

// The registry keeps the module's full path: the host loads it from anywhere.
std::string ModulePath(const std::string& given) {
    // The error_code overloads report a bad path through ec instead of throwing
    // std::filesystem_error, and the same ec is then reused by is_regular_file.
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(given, ec);
    // A missing path and a directory both fail here, and the message names the path as the user
    // gave it, not its absolute form.
    if (ec || !std::filesystem::is_regular_file(p, ec))
        throw kv::Error("the module '" + given + "' does not exist");
    // lexically_normal drops "." and ".." segments without touching the disk, so
    // "/w/build/../bin/x.so" becomes "/w/bin/x.so"; symbolic links are not resolved.
    return p.lexically_normal().string();
}

int Register(const kv::cli::Parsed& args, Streams& io) {
    // The module is checked before the registry is touched, so a wrong path stops with an error
    // and registers nothing.
    std::string path = ModulePath(args.Arg(0));
    ole::RegisterServerModule(path);
    io.Status() << path << ": registered in " << reg::RegistryFile() << "\n";
    return ExitOk;
}

int Unregister(const kv::cli::Parsed& args, Streams& io) {
    std::string path = ModulePath(args.Arg(0));
    // Unregistering also needs the module on disk, because ModulePath throws for a path that is
    // not a regular file.
    ole::UnregisterServerModule(path);
    io.Status() << path << ": unregistered from " << reg::RegistryFile() << "\n";
    return ExitOk;
}

// The bool holds RegisterCommand's result so that the call runs during static initialization of
// this file.
const bool registeredRegister =
    RegisterCommand({"register",
                     "enters an add-in module's classes in the registry",
                     {"kvhost register",
                      "Loads the module and calls its DllRegisterServer: its classes, ProgIDs\n"
                      "and type library go into the registry file, with the module's full path.",
                      {{"MODULE", "the add-in module (.so)"}},
                      {},
                      "kvhost --registry out/registry register build/default/bin/"
                      "libKVViewerTools.so"},
                     &Register});
const bool registeredUnregister =
    RegisterCommand({"unregister",
                     "removes an add-in module's classes from the registry",
                     {"kvhost unregister",
                      "Loads the module and calls its DllUnregisterServer.",
                      {{"MODULE", "the add-in module (.so)"}},
                      {},
                      "kvhost --registry out/registry unregister build/default/bin/"
                      "libKVViewerTools.so"},
                     &Unregister});

} // namespace

} // namespace sim::kvhost
