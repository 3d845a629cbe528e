// The first check of a test program that starts installers in the Wine
// prefix: the programs it starts are marked unmanaged (see
// SkipWindowManagerWaits), and the folders an installation writes to are
// known. Registered once per program:
//   const auto* const kReady = ::testing::AddGlobalTestEnvironment(new gd::PrefixReady({"setup.exe"}));
#pragma once

#include "GuiDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace gd {

class PrefixReady : public ::testing::Environment
{
public:
    explicit PrefixReady(std::vector<std::string> programs) : m_programs(std::move(programs)) {}
    void SetUp() override
    {
        for (const std::string& exe : m_programs)
            ASSERT_TRUE(SkipWindowManagerWaits(exe)) << exe;
        ASSERT_FALSE(ProgramsFolder().empty()) << "no Programs shell folder in the prefix";
        ASSERT_FALSE(ProgramFilesDir().empty()) << "no ProgramFilesDir in the prefix";
    }

private:
    std::vector<std::string> m_programs;
};

}  // namespace gd
