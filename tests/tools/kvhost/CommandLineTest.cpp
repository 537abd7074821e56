// kvhost's command lines: every command answers --help, --version and bad lines the same
// way, with the exit status and the stream each text belongs on.
#include "tests/tools/KvHostRunner.h"
#include "tools/kvhost/KvHost.h"

#include <gtest/gtest.h>

namespace {

// The using-declaration is needed because both ::testing::Test and KvHostRunner declare a Run. A
// name found in two bases is ambiguous, so without it the calls below would not compile.
class KvHostCommandLine : public ::testing::Test, protected KvHostRunner {
protected:
    using KvHostRunner::Run;
    // The command with dummies for its positional arguments (parse errors come first).
    static std::vector<std::string> Line(const sim::kvhost::Command& c,
                                         std::vector<std::string> extra) {
        // Only required positionals get the dummy "x"; optional ones are left out, and the extra
        // tokens follow. Example: for a command with one required argument, Line(c,
        // {"--no-such-option"}) gives {c.Name, "x", "--no-such-option"}.
        std::vector<std::string> args = {c.Name};
        for (const kv::cli::Positional& p : c.Line.Args)
            if (p.Required) args.push_back("x");
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    // Exit status 2, one line on the error stream holding `part`, nothing on the output.
    void ExpectUsageError(const std::vector<std::string>& args, const std::string& part) {
        // Exit status 2 marks a usage error, as opposed to 1 for a failure at run time.
        EXPECT_EQ(Run(args), 2);
        EXPECT_EQ(Out.str(), "");
        const std::string err = Err.str();
        // Exactly one newline in the whole error text, so the message must fit on a single line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(part), std::string::npos) << err;
        // Each usage error must also point the user at --help.
        EXPECT_NE(err.find("--help"), std::string::npos) << err;
    }
};

TEST_F(KvHostCommandLine, EveryCommandAnswersTheSameWay) {
    // Guards against an empty or truncated command table, which would let the loop below pass
    // without checking anything.
    ASSERT_GE(sim::kvhost::Commands().size(), 10u);
    for (const sim::kvhost::Command& c : sim::kvhost::Commands()) {
        SCOPED_TRACE(c.Name);
        // The long and the short spelling must give the same help text, on the output stream with
        // status 0.
        for (const char* help : {"--help", "-h"}) {
            EXPECT_EQ(Run({c.Name, help}), 0);
            const std::string text = Out.str();
            // rfind(prefix, 0) == 0 is a starts-with test, so the usage line must come first in
            // the help text.
            EXPECT_EQ(text.rfind("usage: kvhost " + c.Name, 0), 0u) << text;
            EXPECT_NE(text.find("example:\n  "), std::string::npos) << text;
            EXPECT_NE(text.find("exit status: 0 success, 1 failure"), std::string::npos);
            EXPECT_NE(text.find("3 ran, but some inputs were not found"), std::string::npos);
            EXPECT_EQ(Err.str(), "");
        }
        // "help COMMAND" is a second way to reach the same usage text.
        EXPECT_EQ(Run({"help", c.Name}), 0);
        EXPECT_EQ(Out.str().rfind("usage: kvhost " + c.Name, 0), 0u) << Out.str();

        EXPECT_EQ(Run({c.Name, "--version"}), 0);
        // The version line starts with the program name and major version, and it must also carry
        // a "(git " part.
        EXPECT_EQ(Out.str().rfind("kvhost 1.", 0), 0u) << Out.str();
        EXPECT_NE(Out.str().find("(git "), std::string::npos) << Out.str();

        ExpectUsageError(Line(c, {"--no-such-option"}), "unknown option '--no-such-option'");
        for (const kv::cli::Option& o : c.Line.Options) {
            // Only options of type Single take exactly one value. For those, a missing value and a
            // repeated option are both checked; other option types are skipped.
            if (o.Type != kv::cli::Option::Single) continue;
            ExpectUsageError(Line(c, {o.Name}), o.Name + " needs a value");
            ExpectUsageError(Line(c, {o.Name, "1", o.Name, "2"}),
                             o.Name + " was given more than once");
        }
        // Running the bare command name must then report the missing argument.
        if (!c.Line.Args.empty() && c.Line.Args.front().Required)
            ExpectUsageError({c.Name}, "missing ");
    }
}

TEST_F(KvHostCommandLine, GlobalOptionsFollowTheSameRules) {
    // Global options come before the command name and follow the same "given more than once" rule.
    ExpectUsageError({"--registry", "a", "--registry", "b", "info", "x"},
                     "--registry was given more than once");
    ExpectUsageError({"info", "x", "--host-version"}, "--host-version needs a value");
    // A following option is not taken as the value, so here --drive has no value even though more
    // tokens follow it.
    ExpectUsageError({"info", "x", "--drive", "--registry", "r"}, "--drive needs a value");
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_EQ(Out.str().rfind("kvhost ", 0), 0u);
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(Out.str().find("exit status"), std::string::npos);
    // An empty command line is a usage error and writes nothing to the output stream.
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(Out.str(), "");
}

} // namespace
