// Where programs find their resources and the native host, in the build
// tree (everything in bin, resources in share/vesmara) and in an install
// tree (the host in libexec/vesmara).

#include "Platform/Bundle.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using vesmara::platform::helperProgramNear;
using vesmara::platform::resourceDirectoryNear;

namespace {

void makeFile(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

} // namespace

TEST(BundleLayout, ResourcesAndHostInTheBuildTreeAndInAnInstallTree) {
    vesmara::test::TemporaryDirectory dir;
    const auto build = dir.path() / "build";
    fs::create_directories(build / "share" / "vesmara");
    makeFile(build / "bin" / "vesmara");
    makeFile(build / "bin" / "vesmara-extension");
    const auto prefix = dir.path() / "usr";
    fs::create_directories(prefix / "share" / "vesmara");
    makeFile(prefix / "bin" / "vesmara");
    makeFile(prefix / "libexec" / "vesmara" / "vesmara-extension");

    EXPECT_EQ(resourceDirectoryNear(build / "bin"), build / "share" / "vesmara");
    EXPECT_EQ(resourceDirectoryNear(prefix / "bin"), prefix / "share" / "vesmara");
    EXPECT_EQ(resourceDirectoryNear(prefix / "libexec" / "vesmara"), prefix / "share" / "vesmara");

    EXPECT_EQ(helperProgramNear(build / "bin", "vesmara-extension"), build / "bin" / "vesmara-extension");
    EXPECT_EQ(helperProgramNear(prefix / "bin", "vesmara-extension"),
              prefix / "libexec" / "vesmara" / "vesmara-extension");
}

TEST(BundleLayout, WithNothingInstalledTheProgramsOwnLayoutIsNamed) {
    vesmara::test::TemporaryDirectory dir;
    const auto bin = dir.path() / "bin";
    fs::create_directories(bin);
    // Errors then name the place a bin program looks first.
    EXPECT_EQ(resourceDirectoryNear(bin), dir.path() / "share" / "vesmara");
    EXPECT_EQ(helperProgramNear(bin, "vesmara-extension"), dir.path() / "libexec" / "vesmara" / "vesmara-extension");
}
