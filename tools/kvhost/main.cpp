#include "tools/kvhost/KvHost.h"

#include <iostream>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    sim::kvhost::Streams io{std::cin, std::cout, std::cerr};
    const int code = sim::kvhost::KvHostMain(args, io);
    std::cout.flush();
    return code;
}
