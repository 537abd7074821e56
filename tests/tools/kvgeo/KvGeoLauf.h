#pragma once
// One run of kvgeo in-process, with its exit code and both streams, for the command tests.
#include "tools/kvgeo/KvGeo.h"

#include <sstream>
#include <string>
#include <vector>

namespace kv::kvgeo {

struct Lauf {
    int code;
    std::string out, err;
};

inline Lauf Starte(const std::vector<std::string>& args, const std::string& eingabe = "") {
    std::istringstream in(eingabe);
    std::ostringstream out, err;
    Ein ein{in, out, err};
    const int code = KvGeoMain(args, ein);
    return {code, out.str(), err.str()};
}

} // namespace kv::kvgeo
