#pragma once
// Runs kvhost in-process with captured streams, as the command tests need it.
#include "tools/kvhost/KvHost.h"

#include <sstream>
#include <string>
#include <vector>

class KvHostRunner {
protected:
    // Runs one command line; Out and Err hold what this run printed.
    int Run(std::vector<std::string> args) {
        Out.str({});
        Err.str({});
        sim::kvhost::Streams io{In, Out, Err};
        return sim::kvhost::KvHostMain(args, io);
    }
    bool Says(const std::string& part) const { return Out.str().find(part) != std::string::npos; }

    std::istringstream In;
    std::ostringstream Out, Err;
};
