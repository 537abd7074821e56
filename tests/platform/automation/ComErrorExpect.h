#pragma once
// Expects a body to fail with one status code and hands back the text.
#include "platform/automation/ComError.h"

#include <gtest/gtest.h>

#include <string>

template <class F> std::string FailureText(ole::HRESULT code, F&& body) {
    try {
        body();
    } catch (const ole::ComError& e) {
        EXPECT_EQ(ole::HResultHex(code), ole::HResultHex(e.Code())) << e.what();
        return e.what();
    }
    ADD_FAILURE() << "no ComError thrown";
    return {};
}
