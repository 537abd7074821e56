// Every reader of outside input replays its fuzz corpus and every past finding of the
// fuzzers (fuzz/regressions/<reader>/): each input ends in success or a clean kv::Error,
// never in a crash, a hang, another exception or a sanitizer report.
#include "fuzz/Readers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path SourceDir() {
    const char* dir = std::getenv("KV_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path("."); // else run from the source tree
}

std::vector<std::uint8_t> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzRegression : public testing::TestWithParam<kv::fuzz::Reader> {};

TEST_P(FuzzRegression, CorpusAndFindingsEndCleanly) {
    const kv::fuzz::Reader& reader = GetParam();
    int fed = 0;
    for (const char* folder : {"corpus", "regressions"}) {
        fs::path dir = SourceDir() / "fuzz" / folder / reader.Name;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (!entry.is_regular_file()) continue;
            SCOPED_TRACE(entry.path().string());
            std::vector<std::uint8_t> data = Bytes(entry.path());
            EXPECT_NO_THROW(kv::fuzz::FeedReader(reader, data.data(), data.size()));
            ++fed;
        }
    }
    EXPECT_GT(fed, 0) << "no seed inputs for " << reader.Name;
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzRegression,
                         testing::ValuesIn(kv::fuzz::Readers().begin(), kv::fuzz::Readers().end()),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
