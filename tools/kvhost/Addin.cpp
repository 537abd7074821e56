// kvhost addin: the life of an add-in object inside the host, with a scripted user.
#include "tools/kvhost/KvHost.h"

#include "platform/automation/ComServer.h"
#include "platform/ui/User.h"

#include <ostream>

namespace sim::kvhost {

namespace {

int Addin(const std::vector<std::string>& argsIn, Streams& io) {
    std::vector<std::string> args = argsIn;
    std::string pollsText = TakeOption(args, "--polls");
    int polls = pollsText.empty() ? 1 : static_cast<int>(WholeNumber("--polls", pollsText, 0, 1000));
    RequireArgs(args, 2, "a GeoWorkspace file and the ProgID of an add-in");
    Session session(args[0]);
    // The person at the screen closes every modal window and takes the default answer.
    ui::ScriptedUser user;
    ui::UserScope scope(user);
    ole::Dispatch addin = ole::CreateOleObject(args[1]);
    addin.Call("Initialize", session.AppDispatch(), ole::Nothing);
    io.out << args[1] << ": Initialize\n";
    for (int i = 0; i < polls; ++i)
        io.out << args[1] << ": CanEnable = " << addin.Get("CanEnable").ToInt() << "\n";
    addin.Call("Terminate");
    io.out << args[1] << ": Terminate\n";
    std::string log = user.LogText();
    if (!log.empty()) io.out << "\nThe screen showed:\n" << log << (log.back() == '\n' ? "" : "\n");
    return ExitOk;
}

const bool registered = RegisterCommand(
    {"addin", "creates an add-in by ProgID and runs Initialize, CanEnable, Terminate",
     "usage: kvhost [--registry FILE] addin WORKSPACE.gws PROGID [--polls N]\n"
     "Opens the GeoWorkspace, creates the add-in object of the registered ProgID (see\n"
     "'kvhost register'), hands it the application with Initialize, asks CanEnable N times\n"
     "(default 1) as the host does while it runs, and ends it with Terminate. A scripted\n"
     "user closes modal windows and takes default answers; what the screen showed is listed.\n",
     &Addin});

} // namespace

} // namespace sim::kvhost
