#pragma once
// A test fixture with a scratch folder that is also the program's temporary
// base (TMPDIR), so a test can check what a reader leaves in the private
// temporary folder.

#include "TempPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

class PrivateTempFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testsupport::TempPattern("vorn-codec");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        oldTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
        setenv("TMPDIR", dir.c_str(), 1);
    }
    void TearDown() override
    {
        if (oldTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", oldTmp.c_str(), 1);
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    // Writes bytes to a file of the scratch folder and returns its path.
    std::string Write(const std::vector<unsigned char>& bytes, const char* name)
    {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return path;
    }
    // Entries left in the program's private temporary folder.
    int TempEntries() const
    {
        int n = 0;
        const std::string tmp = dir + "/vorn-" + std::to_string(getuid());
        if (DIR* d = opendir(tmp.c_str())) {
            while (dirent* e = readdir(d))
                n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    }

    std::string dir, oldTmp;
};
