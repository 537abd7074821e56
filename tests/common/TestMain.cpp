// Every suite runs with the Austrian locale, so that decimal-comma faults show.
#include "platform/locale/Locale.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    kv::SetUserLocale("de_AT.UTF-8");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
