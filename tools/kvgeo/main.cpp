/*
 * Passes the arguments after the program name and the standard streams to KvGeoMain.
 */
#include "tools/kvgeo/KvGeo.h"

#include <iostream>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    kv::kvgeo::Ein ein{std::cin, std::cout, std::cerr};
    const int code = kv::kvgeo::KvGeoMain(args, ein);
    std::cout.flush();
    return code;
}
