#pragma once
// A fresh folder for one test, removed with everything in it when the test ends.
#include <string>

namespace tovo::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// The folder, ending in the platform's separator.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace tovo::test
