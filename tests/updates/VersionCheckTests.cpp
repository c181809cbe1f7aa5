/*
 * Pins the rules for version texts: their form, how far a major may lie from a preset's, how two
 * versions compare, and how a received text is shown. Faults come back as message text, with
 * nothing meaning acceptable, and the wording is compared exactly, so rewording a message fails
 * these tests.
 */
#include "Updates/VersionCheck.h"

#include <gtest/gtest.h>

namespace vesmara::test {
namespace {

using updates::versionFormFault;

TEST(VersionForm, AtMostFourNumbersOfFiveDigitsWithoutLeadingZeros) {
    struct Case {
        std::string version;
        std::optional<std::string> fault;  // nothing: a version
        // Raises the limit for a long build number such as 689565472; the major keeps its five
        // digits, so 345678.0.1 fails even with 10 here.
        std::size_t buildDigits = updates::maxVersionDigits;
    };
    const Case cases[] = {
        {"131.0.6778.85", std::nullopt},
        {"131", std::nullopt},
        {"99999.0.0.0", std::nullopt},
        {"1.0.0.0", std::nullopt},
        {"131.0", std::nullopt},
        {"", "not numbers separated by dots"},
        {".1", "not numbers separated by dots"},
        {"1.", "not numbers separated by dots"},
        {"1..2", "not numbers separated by dots"},
        {"-1.0", "not numbers separated by dots"},
        {"131.0 beta", "not numbers separated by dots"},
        {"1.2.3.4.5", "more than four numbers"},
        {std::string(10000, '.'), "not numbers separated by dots"},
        {"100000.0.1.2", "a number of more than 5 digits"},
        {"131.0.123456.1", "a number of more than 5 digits"},
        {"999999999999999999999.0.1.0", "a number of more than 5 digits"},
        {"0131.0.1.2", "a number written with a leading zero"},
        {"131.00.1.2", "a number written with a leading zero"},
        {"131.0.1.02", "a number written with a leading zero"},
        {"0.1.2.3", "major version 0"},
        {"0", "major version 0"},
        // The Google App's build number is longer; its major is not.
        {"345.0.689565472", std::nullopt, 10},
        {"345.0.68956547211", "a number of more than 10 digits", 10},
        {"345678.0.1", "a number of more than 5 digits", 10},
        {"345.0.0689565472", "a number written with a leading zero", 10},
    };
    for (const auto& c : cases) EXPECT_EQ(versionFormFault(c.version, c.buildDigits), c.fault) << c.version;
}

TEST(VersionForm, TheMajorMayLieFiveBelowToTenAboveThePresets) {
    // Both ends are included: 125 - 5 = 120 and 125 + 10 = 135 pass.
    EXPECT_EQ(updates::majorRangeFault(120, 125), std::nullopt);
    EXPECT_EQ(updates::majorRangeFault(135, 125), std::nullopt);
    EXPECT_EQ(updates::majorRangeFault(119, 125), "major version 119 is more than 5 below the preset's 125");
    EXPECT_EQ(updates::majorRangeFault(136, 125), "major version 136 is more than 10 above the preset's 125");
}

TEST(VersionForm, VersionsCompareNumberByNumber) {
    using std::strong_ordering;
    EXPECT_EQ(updates::compareVersions("131.0.6778.9", "131.0.6778.85"), strong_ordering::less);
    EXPECT_EQ(updates::compareVersions("132.0", "131.9.9.9"), strong_ordering::greater);
    // Missing numbers count as zero.
    EXPECT_EQ(updates::compareVersions("131.0", "131.0.0.0"), strong_ordering::equal);
    EXPECT_EQ(updates::compareVersions("131.0.0.1", "131"), strong_ordering::greater);
}

TEST(VersionForm, WhatASourceSentIsShownWithoutMarkupOrControlCharacters) {
    EXPECT_EQ(updates::shownVersion("131.0.6778.85"), "131.0.6778.85");
    // Carriage return and line feed are replaced one by one, hence two question marks; the space,
    // colon and hyphen stay.
    EXPECT_EQ(updates::shownVersion("148.0\r\nX-Evil: 1"), "148.0??X-Evil: 1");
    EXPECT_EQ(updates::shownVersion("<img src=\"file:///etc/passwd\">"), "?img src??file:???etc?passwd??");
    // Beyond 40 characters the text is cut and its real length added.
    EXPECT_EQ(updates::shownVersion(std::string(100, '1')), std::string(40, '1') + "... (100 characters)");
}

} // namespace
} // namespace vesmara::test
