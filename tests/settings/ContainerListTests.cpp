// The per-container list's rules on the table the extension's copy is
// tested with (tests/webextension/container-list.test.mjs).

#include "Settings/ContainerList.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace vesmara {
namespace {

using Json = nlohmann::json;

// Read once and kept: the tests loop over its parts.
const Json& table() {
    static const Json read = [] {
        std::ifstream in(VESMARA_CONTAINER_LIST_TABLE);
        EXPECT_TRUE(in) << VESMARA_CONTAINER_LIST_TABLE;
        return Json::parse(in);
    }();
    return read;
}

// A text of the table: as it is, or {"repeat", "times", "then"?}.
std::string textOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    std::string text;
    for (int i = 0; i < value.at("times").get<int>(); ++i) text += value.at("repeat").get<std::string>();
    return text + value.value("then", std::string());
}

// An entry of the table, through the stored form.
Json entryOf(const Json& value) {
    Json entry = value;
    for (const char* name : {"name", "userAgent", "color"})
        if (entry.contains(name)) entry[name] = textOf(entry[name]);
    return entry;
}

std::vector<ContainerSetting> listOf(const Json& value) {
    Json list = Json::array();
    if (value.is_object()) {
        for (int i = 1; i <= value.at("times").get<int>(); ++i)
            list.push_back({{"name", value.at("numbered").get<std::string>() + std::to_string(i)},
                            {"userAgent", value.at("userAgent")}});
    } else {
        for (const auto& entry : value) list.push_back(entryOf(entry));
    }
    auto decoded = decodeContainerList(list.dump());
    EXPECT_TRUE(decoded.has_value()) << list.dump();
    return decoded.value_or(std::vector<ContainerSetting>{});
}

const char* problemName(ContainerProblem problem) {
    switch (problem) {
    case ContainerProblem::none: return "none";
    case ContainerProblem::emptyName: return "emptyName";
    case ContainerProblem::nameNotOneLine: return "nameNotOneLine";
    case ContainerProblem::nameTooLong: return "nameTooLong";
    case ContainerProblem::userAgentNotOneLine: return "userAgentNotOneLine";
    case ContainerProblem::userAgentTooLong: return "userAgentTooLong";
    case ContainerProblem::colorUnknown: return "colorUnknown";
    }
    return "?";
}

const char* effectName(ContainerEntryEffect effect) {
    switch (effect) {
    case ContainerEntryEffect::applies: return "applies";
    case ContainerEntryEffect::notStorable: return "notStorable";
    case ContainerEntryEffect::sameNameAsEarlier: return "sameNameAsEarlier";
    case ContainerEntryEffect::beyondLimit: return "beyondLimit";
    }
    return "?";
}

TEST(ContainerList, ReadsTheStoredFormAsTheTableSays) {
    const auto cases = table();
    EXPECT_EQ(cases.at("limit").get<std::size_t>(), kContainerLimit);
    for (const auto& item : cases.at("readable")) {
        SCOPED_TRACE(item.at("why").get<std::string>());
        EXPECT_EQ(decodeContainerList(item.at("text").get<std::string>()).has_value(), item.at("readable").get<bool>());
    }
}

TEST(ContainerList, JudgesEachEntryAsTheTableSays) {
    for (const auto& item : table().at("entries")) {
        SCOPED_TRACE(item.at("why").get<std::string>());
        const auto list = listOf(Json::array({item.at("entry")}));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_STREQ(problemName(containerProblem(list[0])), item.at("problem").get<std::string>().c_str());
        EXPECT_EQ(describeContainerProblem(containerProblem(list[0])).empty(), item.at("problem") == "none");
    }
}

TEST(ContainerList, SaysWhatEachEntryDoesAsTheTableSays) {
    for (const auto& item : table().at("effects")) {
        SCOPED_TRACE(item.at("why").get<std::string>());
        std::vector<std::string> expected;
        if (item.at("effects").is_object()) {
            for (const auto& [effect, count] : item.at("effects").items())
                expected.insert(expected.end(), count.get<std::size_t>(), effect);
        } else {
            for (const auto& effect : item.at("effects")) expected.push_back(effect.get<std::string>());
        }
        std::vector<std::string> got;
        for (const auto effect : containerEntryEffects(listOf(item.at("list")))) got.emplace_back(effectName(effect));
        EXPECT_EQ(got, expected);
    }
}

TEST(ContainerList, RefusesOnlyWhatASaveAddsAgainstTheRules) {
    for (const auto& item : table().at("check")) {
        SCOPED_TRACE(item.at("why").get<std::string>());
        std::vector<std::size_t> got;
        for (const auto& problem : checkContainerList(listOf(item.at("list")), listOf(item.at("stored")))) {
            got.push_back(problem.index);
            EXPECT_FALSE(problem.reason.empty());
        }
        EXPECT_EQ(got, item.at("problems").get<std::vector<std::size_t>>());
    }
}

// The extension's copy (containerListFingerprint in lib/host.js) is held to
// the same rows.
TEST(ContainerList, ListsHaveTheFingerprintsOfTheTable) {
    for (const auto& row : table().at("fingerprints"))
        EXPECT_EQ(containerListFingerprint(row.at("text").get<std::string>()), row.at("hash").get<std::string>())
            << row.at("why").get<std::string>();
}

// Written as the extension writes it, read back whole; "own" drops what
// was stored beside it.
TEST(ContainerList, KeepsItsStoredForm) {
    const std::vector<ContainerSetting> list{{"Work", "A/1", Viewport::mobile, false, "blue"},
                                             {"Banking", "Stale/1", Viewport::tablet, true, "green"},
                                             {"Plain", "", std::nullopt, false, ""}};
    const auto text = encodeContainerList(list);
    EXPECT_EQ(text, R"([{"color":"blue","name":"Work","userAgent":"A\/1","viewport":"Mobile"},)"
                    R"({"color":"green","name":"Banking","own":true,"userAgent":""},)"
                    R"({"name":"Plain","userAgent":""}])");
    const auto back = decodeContainerList(text);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 3u);
    EXPECT_EQ((*back)[0], list[0]);
    EXPECT_EQ((*back)[1], (ContainerSetting{"Banking", "", std::nullopt, true, "green"}));
    EXPECT_EQ((*back)[2], list[2]);
    EXPECT_EQ(containerEntryFor(*back, " Work "), &(*back)[0]);
    EXPECT_EQ(containerEntryFor(*back, "work"), nullptr);
    EXPECT_EQ(containerEntryFor(*back, "  "), nullptr);
}

} // namespace
} // namespace vesmara
