// Blitter tests run twice: with the plain routines and with the SIMD ones.
#pragma once

#include <gtest/gtest.h>

#include "blit/korva_blit.h"

namespace korva::test {

class PlainAndSimd : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (KorvaUseMMX(GetParam() ? 1 : 0) != uint32_t(GetParam()))
            GTEST_SKIP() << "no SIMD routines on this processor";
    }
    void TearDown() override { KorvaUseMMX(1); }
};

inline std::string SimdName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Simd" : "Plain";
}

} // namespace korva::test
