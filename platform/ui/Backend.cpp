/*
 * Holds the process's one installed backend in a file-level pointer and chooses it from KV_UI at
 * start-up. Headless leaves the pointer as it is, and qt loads a module from the folder of the
 * library holding this code, whose entry point installs itself.
 */
#include "platform/ui/Backend.h"

#include "platform/base/Error.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

namespace ui {

namespace {
// Nothing here deletes the installed backend; SetBackend only replaces the pointer.
Backend* gBackend = nullptr;
} // namespace

Backend* CurrentBackend() {
    return gBackend;
}

void SetBackend(Backend* backend) {
    gBackend = backend;
}

void SelectBackend(int& argc, char** argv) {
    const char* choice = std::getenv("KV_UI");
    const std::string name = choice ? choice : "";
    if (name.empty() || name == "headless") return;
    if (name != "qt")
        throw kv::Error("KV_UI=" + name + " is not a window toolkit backend (qt or headless)");
    // The Qt backend lives in its own module beside this library.
    Dl_info self{};
    std::filesystem::path dir;
    // dladdr on a function of this library yields its file; should it fail, the bare module name
    // is left to dlopen's own search.
    if (dladdr(reinterpret_cast<void*>(&SelectBackend), &self) && self.dli_fname)
        dir = std::filesystem::path(self.dli_fname).parent_path();
    const std::string path = (dir / "libkvuiqt.so").string();
    // RTLD_NOW resolves every symbol here, so an incomplete module fails at once rather than
    // later.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!module) throw kv::Error("the Qt backend cannot be loaded: " + std::string(dlerror()));
    using Install = void (*)(int*, char**);
    auto install = reinterpret_cast<Install>(dlsym(module, "KvUiQtInstall"));
    if (!install) throw kv::Error("the Qt backend module " + path + " has no entry point");
    install(&argc, argv);
}

} // namespace ui
