#include "Brevant/KitBundle.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using vesmara::test::TemporaryDirectory;
using vesmara::test::writeFile;

TEST(KitBundle, FirstCandidateHoldingTheBundleWins) {
    TemporaryDirectory a, b, c;
    writeFile(b.path() / "Brevant_Brevant.bundle" / "Localizable.json", R"({"More.GitHub": "From B"})");
    writeFile(c.path() / "Brevant_Brevant.bundle" / "Localizable.json", R"({"More.GitHub": "From C"})");

    auto found = brevant::findKitBundle({a.path(), a.path() / "missing", b.path(), c.path()});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->resourceDirectory(), b.path() / "Brevant_Brevant.bundle");
    EXPECT_EQ(found->localizedString("More.GitHub"), "From B");
}

TEST(KitBundle, AFileNamedLikeTheBundleIsNoBundle) {
    TemporaryDirectory a, b;
    writeFile(a.path() / "Brevant_Brevant.bundle", "not a folder");
    std::filesystem::create_directories(b.path() / "Brevant_Brevant.bundle");
    auto found = brevant::findKitBundle({a.path(), b.path()});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->resourceDirectory(), b.path() / "Brevant_Brevant.bundle");
}

TEST(KitBundle, NothingWhenNoCandidateHasIt) {
    TemporaryDirectory a;
    EXPECT_FALSE(brevant::findKitBundle({a.path(), {}, "/nonexistent/vesmara"}));
    EXPECT_FALSE(brevant::findKitBundle({}));
}

TEST(KitBundle, MissingBundleMessage) {
    EXPECT_EQ(brevant::kitBundleMissingMessage(), "Fatal error: unable to find bundle named Brevant_Brevant");
}

TEST(KitBundle, CandidatesAreTheMainResourcesTheCodesResourcesAndTheExecutableFolder) {
    const auto candidates = brevant::kitBundleCandidates("/main/resources");
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0], "/main/resources");
    // The kit is linked into this test program, whose resources are
    // <build>/share/vesmara.
    EXPECT_EQ(candidates[1], (vesmara::platform::executableDirectory().parent_path() / "share" / "vesmara").lexically_normal());
    EXPECT_EQ(candidates[2], vesmara::platform::executableDirectory());
}

TEST(KitBundle, TheBuiltKitBundleIsFoundAndHasEveryKitText) {
    const auto found = brevant::findKitBundle(
        brevant::kitBundleCandidates(vesmara::platform::Bundle::forExecutable().resourceDirectory()));
    ASSERT_TRUE(found);
    const auto& bundle = *found;
    for (const char* key : {"ViewTitle.More", "ViewTitle.Attributions", "More.GitHub", "More.Attributions"})
        EXPECT_NE(bundle.localizedString(key), key) << key;
    EXPECT_EQ(bundle.localizedString("No.Such.Key"), "No.Such.Key");
    EXPECT_TRUE(bundle.pathForResource("Images/ListIcon.GitHub", "svg"));
    EXPECT_TRUE(bundle.pathForResource("Images/ListIcon.Attributions", "svg"));
}

TEST(KitBundle, StringFallbackShowsTheKey) {
    TemporaryDirectory dir;
    writeFile(dir.path() / "Localizable.json", R"({"Known": "Text", "Number": 3})");
    vesmara::platform::Bundle bundle("test", dir.path());
    EXPECT_EQ(bundle.localizedString("Known"), "Text");
    EXPECT_EQ(bundle.localizedString("Number"), "Number") << "a value that is not text counts as missing";
    EXPECT_EQ(bundle.localizedString("Missing"), "Missing");
    EXPECT_EQ(bundle.localizedString("Known", "OtherTable"), "Known");

    TemporaryDirectory broken;
    writeFile(broken.path() / "Localizable.json", "{ not json");
    EXPECT_EQ(vesmara::platform::Bundle("broken", broken.path()).localizedString("Known"), "Known");
}

} // namespace
