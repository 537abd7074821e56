#pragma once
// kvdemogen's command line as a function, so that tests run it in-process.
#include <iosfwd>
#include <string>
#include <vector>

namespace demo {

// args without the program name; returns the exit status (0 written, 1 failed, 2 usage).
// The summary line goes to out, errors and progress to err.
int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace demo
