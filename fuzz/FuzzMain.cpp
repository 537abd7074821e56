// One libFuzzer target per reader: the build names the reader (KV_FUZZ_READER).
#include "fuzz/Readers.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kv::fuzz::Reader* reader = [] {
        const kv::fuzz::Reader* r = kv::fuzz::FindReader(KV_FUZZ_READER);
        if (!r) {
            std::fprintf(stderr, "no reader named %s\n", KV_FUZZ_READER);
            std::abort();
        }
        return r;
    }();
    kv::fuzz::FeedReader(*reader, data, size);
    return 0;
}
