// kvdemogen: writes the demo municipality (three GeoPackages and demo.gws).
#include "demo/DemoCommand.h"

#include <iostream>

int main(int argc, char** argv) {
    return demo::RunCommand({argv + 1, argv + argc}, std::cout, std::cerr);
}
