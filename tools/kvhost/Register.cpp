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
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(given, ec);
    if (ec || !std::filesystem::is_regular_file(p, ec))
        throw kv::Error("the module '" + given + "' does not exist");
    return p.lexically_normal().string();
}

int Register(const std::vector<std::string>& args, Streams& io) {
    RequireArgs(args, 1, "the path of an add-in module");
    std::string path = ModulePath(args[0]);
    ole::RegisterServerModule(path);
    io.out << path << ": registered in " << reg::RegistryFile() << "\n";
    return ExitOk;
}

int Unregister(const std::vector<std::string>& args, Streams& io) {
    RequireArgs(args, 1, "the path of an add-in module");
    std::string path = ModulePath(args[0]);
    ole::UnregisterServerModule(path);
    io.out << path << ": unregistered from " << reg::RegistryFile() << "\n";
    return ExitOk;
}

const bool registered =
    RegisterCommand({"register", "enters an add-in module's classes in the registry",
                     "usage: kvhost [--registry FILE] register MODULE.so\n"
                     "Loads the module and calls its DllRegisterServer: its classes, ProgIDs and\n"
                     "type library go into the registry file, with the module's full path.\n",
                     &Register}) &&
    RegisterCommand({"unregister", "removes an add-in module's classes from the registry",
                     "usage: kvhost [--registry FILE] unregister MODULE.so\n"
                     "Loads the module and calls its DllUnregisterServer.\n",
                     &Unregister});

} // namespace

} // namespace sim::kvhost
