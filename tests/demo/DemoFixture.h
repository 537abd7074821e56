#pragma once
// A demo municipality generated once per test suite into a temporary folder.
#include "demo/DemoGenerator.h"
#include "platform/base/WinPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace demotest {

// About `Parcels` parcels; the count names the folder, so two suites of different sizes
// never share one.
template <int Parcels> class DemoSuite : public testing::Test {
protected:
    static inline std::string Dir;
    static inline demo::Summary Made;

    static void SetUpTestSuite() {
        Dir = (std::filesystem::temp_directory_path() /
               ("kv_demo_" + std::to_string(Parcels) + "_" + std::to_string(::getpid())))
                  .string();
        demo::Options o;
        o.Parcels = Parcels;
        o.OutDir = Dir;
        Made = demo::Generate(o);
    }
    static void TearDownTestSuite() {
        kv::ResetDriveFolders();
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
};

} // namespace demotest
