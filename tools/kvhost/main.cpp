#include "tools/kvhost/KvHost.h"

#include "platform/base/Error.h"
#include "platform/ui/Backend.h"
#include "platform/ui/User.h"

#include <iostream>

int main(int argc, char** argv) {
    try {
        // KV_UI=qt shows the add-ins' windows through the Qt backend; the command line
        // stays scripted (no person at the screen), and snapshots get PNG pictures of the
        // real windows beside the SVG drawings.
        ui::SelectBackend(argc, argv);
        ui::SetUser(nullptr);
    } catch (const kv::Error& e) {
        std::cerr << "kvhost: " << e.what() << "\n";
        return 2;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    sim::kvhost::Streams io{std::cin, std::cout, std::cerr};
    const int code = sim::kvhost::KvHostMain(args, io);
    std::cout.flush();
    return code;
}
