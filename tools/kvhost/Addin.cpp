// kvhost addin: the life of an add-in object inside the host, with a scripted user.
#include "tools/kvhost/KvHost.h"

#include "platform/automation/ComServer.h"
#include "platform/ui/User.h"

#include <ostream>

namespace sim::kvhost {

namespace {

int Addin(const kv::cli::Parsed& a, Streams& io) {
    const int polls = static_cast<int>(a.Number("--polls", 1, 0, 1000));
    const std::vector<std::string>& args = a.Args();
    Session session(args[0]);
    // The person at the screen closes every modal window and takes the default answer.
    ui::ScriptedUser user;
    ui::UserScope scope(user);
    ole::Dispatch addin = ole::CreateOleObject(args[1]);
    addin.Call("Initialize", session.AppDispatch(), ole::Nothing);
    io.out << args[1] << ": Initialize\n";
    // The host ends an add-in it started also when a call failed, so Terminate runs
    // whatever CanEnable does.
    try {
        for (int i = 0; i < polls; ++i) {
            int enabled = 0;
            try {
                enabled = addin.Get("CanEnable").ToInt();
            } catch (const ole::ComError& e) {
                // An add-in without the member (the legend manager has none) is not asked
                // again, and its life goes on to Terminate.
                if (std::string(e.what()).find("Unknown name") == std::string::npos) throw;
                io.out << args[1] << ": CanEnable not offered by the add-in\n";
                break;
            }
            io.out << args[1] << ": CanEnable = " << enabled << "\n";
        }
    } catch (...) {
        addin.Call("Terminate");
        io.out << args[1] << ": Terminate\n";
        throw;
    }
    addin.Call("Terminate");
    io.out << args[1] << ": Terminate\n";
    std::string log = user.LogText();
    if (!log.empty()) io.out << "\nThe screen showed:\n" << log << (log.back() == '\n' ? "" : "\n");
    return ExitOk;
}

const bool registered = RegisterCommand(
    {"addin",
     "creates an add-in by ProgID and runs Initialize, CanEnable, Terminate",
     {"kvhost addin",
      "Opens the GeoWorkspace, creates the add-in object of the registered ProgID (see\n"
      "'kvhost register'), hands it the application with Initialize, asks CanEnable N times\n"
      "as the host does while it runs, and ends it with Terminate (also when a call failed).\n"
      "A scripted user closes modal windows and takes default answers; what the screen\n"
      "showed is listed.",
      {WorkspaceArg(), {"PROGID", "the ProgID of a registered add-in"}},
      {{"--polls", "N", "ask CanEnable N times, 0 to 1000 (default 1)"}},
      "kvhost --registry out/registry addin demo.gws KVViewerTools.KVManager --polls 3"},
     &Addin});

} // namespace

} // namespace sim::kvhost
