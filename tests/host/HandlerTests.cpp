#include "Model/Utf8.h"
#include "NativeMessagingHost.h"
#include "SafariWebExtensionHandler.h"
#include "Settings/ContainerList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

namespace vesmara {
namespace {

using nlohmann::json;

struct SiteSettingText {
    std::string name;
    std::string escaped;  // the user agent as a JSON string body
};

// JSON text with every slash escaped, as the app stores it. GCC 12 at -O3
// takes the insert of "\\" for an overlapping copy inside char_traits.h and
// warns with -Wrestrict: a false positive of that release (GCC bug 105651),
// silenced here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::string withSlashesEscaped(std::string text) {
    for (std::size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 2)) text.insert(at, "\\");
    return text;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

class HandlerTest : public ::testing::Test {
protected:
    test::TemporaryDirectory dir;
    platform::KeyValueStore* store = nullptr;
    std::string log;
    std::unique_ptr<SafariWebExtensionHandler> handler;
    int replies = 0;

    void SetUp() override {
        auto owned = test::openTemporaryStore(dir.path());
        store = owned.get();
        handler = std::make_unique<SafariWebExtensionHandler>(std::move(owned),
                                                              [this](std::string_view line) { log += line; });
    }

    // Sends a message as read from its frame (nothing: a frame that held
    // no object of strings) and returns the reply, null for the empty one
    // ({}) of a message without a reply of its own.
    json answer(const std::optional<json>& message) {
        const auto outcome = handler->answer(message);
        ++replies;
        return outcome.reply == "{}" ? json() : json::parse(outcome.reply);
    }

    json send(const json& message) { return answer(message); }
};

TEST_F(HandlerTest, LongLogLinesAreCutWithTheirFullLengthNoted) {
    // A large site list goes out whole, but only its first few kilobytes
    // reach the log; a cut never splits a character.
    std::string sites = "[";
    for (int i = 0; sites.size() < 200000; ++i)
        sites += std::string(i ? "," : "") + R"({"domain":"ü)" + std::to_string(i) + R"(.example","userAgent":"x"})";
    sites += "]";
    ASSERT_TRUE(store->setString(sites, "SiteSettings").ok());
    const auto reply = send({{"function", "getSettings"}});
    EXPECT_EQ(reply["message"]["siteSettings"].get<std::string>().size(), sites.size());

    const std::string told = "\"Extension is going to be told:";
    const auto start = log.find(told);
    ASSERT_NE(start, std::string::npos) << log;
    const std::string line = log.substr(start, log.find('\n', start) + 1 - start);
    EXPECT_LT(line.size(), 3 * 4096u) << "escaping may lengthen the kept text";
    EXPECT_GT(line.size(), 4096u);
    const auto fullLength = ("Extension is going to be told:\n<ExtensionItem: userInfo=" + replyText(reply) + ">").size();
    EXPECT_TRUE(line.ends_with("... (cut, " + std::to_string(fullLength) + " bytes in all)\"\n"))
        << line.substr(line.size() - 80);
    EXPECT_TRUE(isValidUtf8(line));

    // Short lines are left whole.
    log.clear();
    send({{"function", "shouldExtensionUpdate"}});
    EXPECT_EQ(log.find("cut"), std::string::npos) << log;
}

TEST_F(HandlerTest, GetSettingsOnEmptyStore) {
    EXPECT_EQ(send({{"function", "getSettings"}}), json::parse(R"({"message":{"autoRefreshEnabled":"false"}})"));
    EXPECT_EQ(log,
              "\"Extension just asked native app for site settings\"\n"
              "\"Extension is going to be told:\\n<ExtensionItem: "
              "userInfo={\\\"message\\\":{\\\"autoRefreshEnabled\\\":\\\"false\\\"}}>\"\n");
    EXPECT_EQ(replies, 1);
}

TEST_F(HandlerTest, GetSettingsGivesTheSiteListWithPlainSlashes) {
    const std::string stored = R"([{"domain":"a.example","userAgent":"Mozilla\/5.0 \"q\""}])";
    EXPECT_TRUE(store->setString(stored, "SiteSettings").ok());
    EXPECT_TRUE(store->setString("UA\\/1", "UserAgent").ok());
    EXPECT_TRUE(store->setString("Mobile", "GlobalViewport").ok());
    EXPECT_TRUE(store->setBool(true, "AutoRefreshEnabled").ok());
    auto reply = send({{"function", "getSettings"}});
    EXPECT_EQ(reply["message"]["siteSettings"], R"([{"domain":"a.example","userAgent":"Mozilla/5.0 \"q\""}])");
    EXPECT_EQ(reply["message"]["userAgent"], "UA\\/1") << "only the site list is changed";
    EXPECT_EQ(reply["message"]["globalViewport"], "Mobile");
    EXPECT_EQ(reply["message"]["autoRefreshEnabled"], "true");
    EXPECT_EQ(store->string("SiteSettings"), stored) << "the stored text is untouched";
}

TEST_F(HandlerTest, TheSiteListArrivesAsTheSameJsonItWasSaved) {
    // Quotes, backslashes (also one right before a slash), control
    // characters and text beyond ASCII: every escape but the slash's stays,
    // so the script reads exactly what was stored.
    const std::vector<SiteSettingText> cases = {
        {"quoted", R"(Mozilla/5.0 \"quoted\" back\\slash)"},
        {"slash after backslash", R"(a\\/b and C:\\dir\\)"},
        {"non-ASCII", R"(Agent/1.0 (caf\u00e9) \u65e5\u672c)"},
        {"line break", R"(a\nb\tc)"},
    };
    for (const auto& c : cases) {
        const json stored = json::array({{{"domain", "x.example"}, {"userAgent", json::parse("\"" + c.escaped + "\"")}}});
        // As the app writes it: compact, with every slash escaped.
        const std::string text = withSlashesEscaped(stored.dump());
        EXPECT_TRUE(store->setString(text, "SiteSettings").ok());
        const auto sent = send({{"function", "getSettings"}})["message"]["siteSettings"].get<std::string>();
        const auto read = json::parse(sent, nullptr, false);
        ASSERT_FALSE(read.is_discarded()) << c.name << ": " << sent;
        EXPECT_EQ(read, stored) << c.name;
        EXPECT_EQ(sent, stored.dump()) << c.name << ": slashes arrive plain, every other escape as written";
    }
}

// A save is made whole or not at all: a value that would break the
// browser's rules (a user agent that is not one line, or far longer than any
// header) refuses the save, and the reply says why.
TEST_F(HandlerTest, SaveSettingsRefusesValuesThatBreakTheRulesWholeAndSaysWhy) {
    EXPECT_TRUE(store->setString("kept", "UserAgent").ok());
    const std::string sitesWithBreak = R"([{"domain":"a.example","userAgent":"A"},{"domain":"b.example","userAgent":"B\r\nX-Evil: 1"}])";
    struct Case {
        const char* what;
        json message;
        const char* reason;
    };
    const Case cases[] = {
        {"line break", {{"userAgent", "Agent/1.0\r\nX-Evil: 1"}, {"globalViewport", "Mobile"}},
         "The settings were not saved: the user agent holds a line break"},
        {"line break in a site's user agent", {{"siteSettings", sitesWithBreak}, {"globalViewport", "Mobile"}},
         "The settings were not saved: the user agent for b.example holds a line break"},
        {"far too long", {{"userAgent", std::string(64 * 1024 + 1, 'a')}, {"globalViewport", "Mobile"}},
         "The settings were not saved: the user agent is 65537 bytes long, more than the 65536 a user agent may take"},
    };
    for (const auto& c : cases) {
        json message = c.message;
        message["function"] = "saveSettings";
        log.clear();
        EXPECT_EQ(send(message), json({{"message", {{"error", c.reason}}}})) << c.what;
        EXPECT_NE(log.find(c.reason), std::string::npos) << c.what << "\n" << log;
        EXPECT_EQ(store->string("UserAgent"), "kept") << c.what;
        EXPECT_EQ(store->string("SiteSettings"), std::nullopt) << c.what;
        EXPECT_EQ(store->string("GlobalViewport"), std::nullopt) << c.what << ": nor the sound field";
        EXPECT_FALSE(store->boolean("ShouldExtensionUpdate")) << c.what;
    }

    // As long as a user agent may be: saved.
    const std::string longest(64 * 1024, 'a');
    EXPECT_TRUE(send({{"function", "saveSettings"}, {"userAgent", longest}}).is_null());
    EXPECT_EQ(store->string("UserAgent"), longest);

    // Text that is no site list at all is still stored as received.
    EXPECT_TRUE(send({{"function", "saveSettings"}, {"siteSettings", "not a list"}}).is_null());
    EXPECT_EQ(store->string("SiteSettings"), "not a list");
}

// The host keeps the site list's rules as the app and the command line do
// (Settings/SiteList.h): a list that would gain an entry for a site already
// listed, or a domain that matches no site or holds a control character,
// is left unsaved, with the reason logged; the other fields are saved.
TEST_F(HandlerTest, SaveSettingsRefusesSiteListsThatBreakTheListsRules) {
    struct Case {
        const char* name;
        std::string sites;
        const char* told;
    } cases[] = {
        {"the same site twice",
         R"([{"domain":"shop.example.com","userAgent":"A"},{"domain":"https://Shop.Example.com/path","userAgent":"B"}])",
         R"(the entry for "https://Shop.Example.com/path" breaks the site list's rules: an earlier entry names the same site)"},
        {"a domain that matches no site", R"([{"domain":"foo bar!","userAgent":"A"}])", "this matches no site"},
        {"a whole top-level domain", R"([{"domain":"\u3002com","userAgent":"A"}])", "this matches no site"},
        {"an escape sequence", R"([{"domain":"a.example\u001b[2J","userAgent":"A"}])",
         R"(the entry for "a.example\u001b[2J" breaks the site list's rules: a domain is one line of text; )"
         "this one holds an escape character"},
    };
    for (const auto& c : cases) {
        log.clear();
        const auto reply = send({{"function", "saveSettings"}, {"siteSettings", c.sites}, {"globalViewport", "Tablet"}});
        ASSERT_TRUE(reply.contains("message") && reply["message"].contains("error")) << c.name << ": " << reply.dump();
        const auto error = reply["message"]["error"].get<std::string>();
        EXPECT_EQ(error.rfind("The settings were not saved: the entry for ", 0), 0u) << error;
        EXPECT_NE(error.find(c.told), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\x1b'), std::string::npos) << "told escaped";
        EXPECT_EQ(log.find('\x1b'), std::string::npos) << "logged escaped";
        EXPECT_EQ(store->string("SiteSettings"), std::nullopt) << c.name;
        EXPECT_EQ(store->string("GlobalViewport"), std::nullopt) << c.name << ": a change is never half saved";
    }

    // A list stored before these rules (or by another writer) may break
    // them: the popup reads it, changes one entry and saves it back, which
    // keeps what was there but adds nothing the rules refuse.
    const std::string old = R"([{"domain":"a.example","userAgent":"A"},{"domain":"A.example","userAgent":"B"},)"
                            R"({"domain":"foo bar!","userAgent":"C"}])";
    ASSERT_TRUE(store->setString(old, "SiteSettings").ok());
    const std::string changed = R"([{"domain":"a.example","userAgent":"A2"},{"domain":"A.example","userAgent":"B"},)"
                                R"({"domain":"foo bar!","userAgent":"C"},{"domain":"new.example","userAgent":"D"}])";
    EXPECT_TRUE(send({{"function", "saveSettings"}, {"siteSettings", changed}}).is_null());
    EXPECT_EQ(store->string("SiteSettings"), changed);
    const std::string gaining = changed.substr(0, changed.size() - 1) + R"(,{"domain":"NEW.example","userAgent":"E"}])";
    EXPECT_TRUE(send({{"function", "saveSettings"}, {"siteSettings", gaining}})["message"].contains("error"));
    EXPECT_EQ(store->string("SiteSettings"), changed) << "a second entry for new.example is refused";
}

// The per-container list goes to the extension as stored (slashes plain)
// and back through "saveSettings" under its rules; the flag rises with it,
// and a list another writer stored breaking them may be saved back as it is.
TEST_F(HandlerTest, ContainerSettingsMakeTheRoundTripUnderTheListsRules) {
    const std::string stored = R"([{"color":"blue","name":"Work","userAgent":"Work\/1.0","viewport":"Mobile"}])";
    ASSERT_TRUE(store->setString(stored, "ContainerSettings").ok());
    auto settings = send({{"function", "getSettings"}})["message"];
    EXPECT_EQ(settings["containerSettings"], R"([{"color":"blue","name":"Work","userAgent":"Work/1.0","viewport":"Mobile"}])");

    const std::string saved = R"([{"color":"blue","name":"Work","userAgent":"Work/2.0"},)"
                              R"({"color":"red","name":"Banking","own":true,"userAgent":""}])";
    ASSERT_TRUE(store->setBool(false, "ShouldExtensionUpdate").ok());
    EXPECT_TRUE(send({{"function", "saveSettings"}, {"containerSettings", saved}}).is_null());
    EXPECT_EQ(store->string("ContainerSettings"), saved);
    EXPECT_TRUE(store->boolean("ShouldExtensionUpdate"));
    EXPECT_EQ(send({{"function", "getSettings"}})["message"]["containerSettings"], saved);

    struct Case {
        const char* name;
        std::string list;
        const char* told;
    } cases[] = {
        {"no list", R"({"name":"Work"})", "the per-container list is no list of container settings"},
        {"a member of the wrong type", R"([{"name":"Work","userAgent":"A","own":"yes"}])", "no list of container settings"},
        {"a name twice", R"([{"name":"Work","userAgent":"A"},{"name":" Work","userAgent":"B"}])",
         R"(the entry for the container " Work" breaks the per-container list's rules: an earlier entry is for the same container)"},
        {"a user agent of two lines", R"([{"name":"Work","userAgent":"A\r\nX: y"}])", "the user agent holds a control character"},
    };
    for (const auto& c : cases) {
        const auto reply = send({{"function", "saveSettings"}, {"containerSettings", c.list}, {"userAgent", "Global/1"}});
        ASSERT_TRUE(reply["message"].contains("error")) << c.name << ": " << reply.dump();
        EXPECT_NE(reply["message"]["error"].get<std::string>().find(c.told), std::string::npos)
            << c.name << ": " << reply["message"]["error"];
        EXPECT_EQ(store->string("ContainerSettings"), saved) << c.name;
        EXPECT_EQ(store->string("UserAgent"), std::nullopt) << c.name << ": a change is never half saved";
    }

    const std::string old = R"([{"name":"Work","userAgent":"A\nB"}])";
    ASSERT_TRUE(store->setString(old, "ContainerSettings").ok());
    const std::string keeping = R"([{"name":"Work","userAgent":"A\nB"},{"name":"Home","userAgent":"C"}])";
    EXPECT_TRUE(send({{"function", "saveSettings"}, {"containerSettings", keeping}}).is_null());
    EXPECT_EQ(store->string("ContainerSettings"), keeping);
}

// A stored site list of about `bytes` bytes as the app writes it (slashes
// escaped), its entries made of `userAgent`, then what the extension should
// read: the same text with plain slashes.
struct LargeList {
    std::string stored;
    std::string plain;
};

LargeList largeList(std::size_t bytes, const std::string& userAgent, const std::string& separator = ",") {
    LargeList list{"[", "["};
    for (int i = 0; list.stored.size() < bytes; ++i) {
        const std::string entry = R"({"domain":"site)" + std::to_string(i) + R"(.example","userAgent":")" + userAgent + R"("})";
        const std::string sep = i ? separator : "";
        list.plain += sep + entry;
        list.stored += sep + withSlashesEscaped(entry);
    }
    list.stored += "]";
    list.plain += "]";
    return list;
}

constexpr std::size_t browserLimit = 1u << 20;

TEST_F(HandlerTest, ASiteListTooLargeForOneReplyComesInPartsOfOneText) {
    // Each kind of text costs a different number of bytes once written in a
    // reply: plain ASCII one each, quotes and backslashes two, characters
    // beyond ASCII several (and must not be cut), line breaks between
    // entries two, other control characters six.
    const std::vector<SiteSettingText> cases = {
        {"plain", "Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) AppleWebKit/605.1.15 Safari/604.1"},
        {"escapes", R"(Agent/1 \"quoted\" \\ \"\" \\\\ \"\")"},
        {"beyond ASCII", "Agent/1 caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        {"control characters", "Agent/1\x01\x02\x1F"},
    };
    for (const auto& c : cases) {
        const auto list = largeList(3 * browserLimit, c.escaped, c.name == "control characters" ? ",\n\t" : ",");
        ASSERT_TRUE(store->setString(list.stored, "SiteSettings").ok());
        ASSERT_TRUE(store->setString("UA/1", "UserAgent").ok());
        log.clear();
        const auto first = send({{"function", "getSettings"}});
        const auto& message = first["message"];
        EXPECT_FALSE(message.contains("siteSettings")) << c.name;
        EXPECT_EQ(message["userAgent"], "UA/1") << c.name << ": the other settings come as usual";
        EXPECT_EQ(message["autoRefreshEnabled"], "false") << c.name;
        ASSERT_TRUE(message["siteSettingsParts"].is_number_unsigned()) << c.name << ": " << message;
        ASSERT_TRUE(message["siteSettingsHash"].is_string()) << c.name;
        const auto count = message["siteSettingsParts"].get<std::size_t>();
        EXPECT_GE(count, 3u) << c.name;
        EXPECT_LE(replyText(first).size(), browserLimit) << c.name;

        std::string joined;
        for (std::size_t i = 0; i < count; ++i) {
            const auto reply = send({{"function", "getSettingsPart"}, {"index", std::to_string(i)}});
            const auto& part = reply["message"];
            EXPECT_EQ(part["siteSettingsHash"], message["siteSettingsHash"]) << c.name << " part " << i;
            EXPECT_EQ(part["siteSettingsParts"], count) << c.name << " part " << i;
            ASSERT_TRUE(part["siteSettingsPart"].is_string()) << c.name << " part " << i;
            // As the host writes it, strictly: a cut inside a character would throw.
            std::size_t size = 0;
            EXPECT_NO_THROW(size = reply.dump().size()) << c.name << " part " << i;
            EXPECT_LE(size, 901u * 1000) << c.name << " part " << i;
            EXPECT_EQ(size, replyText(reply).size()) << c.name << " part " << i;
            if (i + 1 < count) {
                EXPECT_GT(size, 800u * 1000) << c.name << " part " << i << " is filled";
            }
            joined += part["siteSettingsPart"].get<std::string>();
        }
        EXPECT_TRUE(joined == list.plain) << c.name << ": the parts joined are the list the extension reads";
        const auto past = send({{"function", "getSettingsPart"}, {"index", std::to_string(count)}});
        EXPECT_FALSE(past["message"].contains("siteSettingsPart")) << c.name << ": no part past the last";
        EXPECT_EQ(past["message"]["siteSettingsParts"], count) << c.name;
        EXPECT_NE(log.find("\"Extension just asked native app for part 1 of the site settings\"\n"), std::string::npos);
    }
}

TEST_F(HandlerTest, PartsAreOnlyForListsThatDoNotFitOneReply) {
    // The largest list that still fits goes as one reply, exactly as a small
    // one; also when its stored text, every slash escaped, is far larger.
    for (const std::string& userAgent : {std::string("Agent/1"), std::string(200, '/')}) {
        auto list = largeList(browserLimit / 2, userAgent);
        const auto replySize = [&] {
            EXPECT_TRUE(store->setString(list.stored, "SiteSettings").ok());
            return replyText(send({{"function", "getSettings"}})).size();
        };
        const auto grow = [&](std::size_t bytes) {
            list.stored.insert(list.stored.size() - 1, bytes, ' ');
            list.plain.insert(list.plain.size() - 1, bytes, ' ');
        };
        grow(browserLimit - replySize());
        ASSERT_EQ(replySize(), browserLimit) << userAgent;
        auto whole = send({{"function", "getSettings"}})["message"];
        EXPECT_TRUE(whole["siteSettings"] == list.plain) << userAgent;
        EXPECT_FALSE(whole.contains("siteSettingsParts")) << userAgent;

        grow(1);
        ASSERT_TRUE(store->setString(list.stored, "SiteSettings").ok());
        auto parted = send({{"function", "getSettings"}})["message"];
        EXPECT_FALSE(parted.contains("siteSettings")) << userAgent;
        EXPECT_EQ(parted["siteSettingsParts"], 2) << userAgent;
    }
}

TEST_F(HandlerTest, PartsTellWhichListTheyWereCutFrom) {
    const auto before = largeList(2 * browserLimit, "Agent/1");
    ASSERT_TRUE(store->setString(before.stored, "SiteSettings").ok());
    const auto first = send({{"function", "getSettings"}})["message"];
    EXPECT_EQ(send({{"function", "getSettingsPart"}, {"index", "0"}})["message"]["siteSettingsHash"],
              first["siteSettingsHash"]);

    // The app changes the list while the extension reads it. This host goes
    // on with the text it read and cut (the extension hears of the change
    // and reads again); a host started for the part alone reads the new
    // list, and its hash says so.
    const auto after = largeList(2 * browserLimit, "Agent/2");
    ASSERT_TRUE(store->setString(after.stored, "SiteSettings").ok());
    const auto same = send({{"function", "getSettingsPart"}, {"index", "1"}})["message"];
    EXPECT_EQ(same["siteSettingsHash"], first["siteSettingsHash"]);
    EXPECT_NE(same["siteSettingsPart"].get<std::string>().find("Agent/1"), std::string::npos);
    auto restarted = [&] {
        auto owned = test::openTemporaryStore(dir.path());
        store = owned.get();
        handler = std::make_unique<SafariWebExtensionHandler>(std::move(owned),
                                                              [this](std::string_view line) { log += line; });
    };
    restarted();
    const auto part = send({{"function", "getSettingsPart"}, {"index", "1"}})["message"];
    EXPECT_NE(part["siteSettingsHash"], first["siteSettingsHash"]);
    EXPECT_EQ(part["siteSettingsHash"], siteListFingerprint(after.plain));

    // A new reading takes the list as it is now, also on the same host.
    const auto again = send({{"function", "getSettings"}})["message"];
    EXPECT_EQ(again["siteSettingsHash"], siteListFingerprint(after.plain));

    // And when it is gone: no parts at all.
    ASSERT_TRUE(store->remove("SiteSettings").ok());
    restarted();
    const auto none = send({{"function", "getSettingsPart"}, {"index", "0"}})["message"];
    EXPECT_EQ(none["siteSettingsParts"], 0);
    EXPECT_FALSE(none.contains("siteSettingsPart"));
}

// A host that saved a list answers no part of the one before.
TEST_F(HandlerTest, PartsAfterASaveAreOfTheListSaved) {
    ASSERT_TRUE(store->setString(largeList(2 * browserLimit, "Agent/1").stored, "SiteSettings").ok());
    send({{"function", "getSettings"}});
    const auto saved = largeList(2 * browserLimit, "Agent/2");
    EXPECT_TRUE(send({{"function", "saveSettings"}, {"siteSettings", saved.plain}}).is_null());
    EXPECT_EQ(send({{"function", "getSettingsPart"}, {"index", "0"}})["message"]["siteSettingsHash"],
              siteListFingerprint(saved.plain));
    EXPECT_TRUE(send({{"function", "forceExtensionReset"}}).is_null());
    EXPECT_EQ(send({{"function", "getSettingsPart"}, {"index", "0"}})["message"]["siteSettingsParts"], 0);
}

// A change that did not land is never answered as one that did: the
// reply names what failed and the store's reason, and the popup says so.
TEST_F(HandlerTest, ChangesTheStoreRefusesAreAnsweredWithTheReasonAndLogged) {
    // The same handler over a store that refuses every change.
    auto inner = test::openTemporaryStore(dir.path(), "refusing.sqlite3");
    EXPECT_TRUE(inner->setString("kept", "UserAgent").ok());
    EXPECT_TRUE(inner->setString("[]", "SiteSettings").ok());
    auto refusing = std::make_unique<test::RefusingStore>(*inner, "database or disk is full");
    handler = std::make_unique<SafariWebExtensionHandler>(std::move(refusing),
                                                          [this](std::string_view line) { log += line; });
    const std::pair<json, json> cases[] = {
        {{{"function", "saveSettings"}, {"userAgent", "new"}},
         {{"message", {{"error", "The settings could not be saved: database or disk is full"}}}}},
        {{{"function", "saveSettings"}, {"siteSettings", R"([{"domain":"a.example","userAgent":"A"}])"},
          {"siteSettingsBase", siteListFingerprint("[]")}},
         {{"message", {{"error", "The settings could not be saved: database or disk is full"}}}}},
        {{{"function", "forceExtensionReset"}},
         {{"message", {{"error", "The settings could not be reset: database or disk is full"}}}}},
        // Lowering the flag has no one to tell: the flag stays up, and the
        // extension reads again at the next question.
        {{{"function", "hasExtensionUpdated"}}, json()},
    };
    for (const auto& [message, expected] : cases) {
        log.clear();
        replies = 0;
        EXPECT_EQ(send(message), expected) << message;
        EXPECT_EQ(replies, 1) << message;
        EXPECT_NE(log.find("database or disk is full"), std::string::npos) << message << "\n" << log;
    }
    EXPECT_EQ(inner->string("UserAgent"), "kept");
    EXPECT_EQ(inner->string("SiteSettings"), "[]");
}

// A global value too large for any reply is left out of it alone, named
// with the reason; everything else arrives as it would without it.
TEST_F(HandlerTest, AValueTooLargeForAnyReplyIsLeftOutAlone) {
    const std::string huge(1536 * 1024, 'u');  // stored by another writer, or an older host
    const auto largeSites = largeList(2 * browserLimit, "Agent/1");
    const std::string smallSites = R"([{"domain":"a.example","userAgent":"A\/1"}])";
    struct Case {
        const char* what;
        std::optional<std::string> userAgent, viewport;
        const std::string* sites;
        std::vector<std::string> leftOut;
    };
    const Case cases[] = {
        {"user agent", huge, "Mobile", &smallSites, {"userAgent"}},
        {"user agent beside a list in parts", huge, "Mobile", &largeSites.stored, {"userAgent"}},
        {"the larger of two that fit only apart", std::string(600 * 1024, 'u'), std::string(700 * 1024, 'v'), &smallSites,
         {"globalViewport"}},
        {"both", huge, std::string(1100 * 1024, 'v'), &smallSites, {"userAgent", "globalViewport"}},
        {"viewport only", "UA/1", std::string(1100 * 1024, 'v'), &smallSites, {"globalViewport"}},
        {"large, but fits", std::string(1000 * 1024, 'u'), "Mobile", &smallSites, {}},
    };
    for (const auto& c : cases) {
        for (const auto& [key, value] : {std::pair{"UserAgent", c.userAgent}, std::pair{"GlobalViewport", c.viewport}})
            ASSERT_TRUE(value ? store->setString(*value, key).ok() : store->remove(key).ok());
        ASSERT_TRUE(store->setString(*c.sites, "SiteSettings").ok());
        ASSERT_TRUE(store->setBool(true, "AutoRefreshEnabled").ok());
        const auto reply = send({{"function", "getSettings"}});
        EXPECT_LE(replyText(reply).size(), browserLimit) << c.what;
        const auto& message = reply["message"];
        EXPECT_EQ(message["autoRefreshEnabled"], "true") << c.what;
        if (c.sites == &smallSites) {
            EXPECT_EQ(message["siteSettings"], R"([{"domain":"a.example","userAgent":"A/1"}])") << c.what;
        } else {
            EXPECT_GE(message["siteSettingsParts"].get<std::size_t>(), 3u) << c.what;
            EXPECT_EQ(message["siteSettingsHash"], siteListFingerprint(largeSites.plain)) << c.what;
        }
        for (const auto& [member, value] : {std::pair{"userAgent", c.userAgent}, std::pair{"globalViewport", c.viewport}}) {
            const bool out = std::find(c.leftOut.begin(), c.leftOut.end(), member) != c.leftOut.end();
            if (out) {
                EXPECT_FALSE(message.contains(member)) << c.what << ": " << member;
                EXPECT_EQ(message["leftOut"][member],
                          "it is " + std::to_string(value->size()) +
                              " bytes long, more than one reply to the browser may carry (1048576 bytes)")
                    << c.what;
            } else {
                EXPECT_EQ(message[member], *value) << c.what << ": " << member;
            }
        }
        EXPECT_EQ(message.contains("leftOut"), !c.leftOut.empty()) << c.what;
        if (!c.leftOut.empty()) {
            EXPECT_EQ(message["leftOut"].size(), c.leftOut.size()) << c.what;
            EXPECT_NE(log.find("The " + c.leftOut.front() + " setting was left out of the reply"), std::string::npos)
                << c.what;
        }
    }
}

// Presets too large for one reply come in parts, as the site list does:
// nine custom presets of 120 kB each.
TEST_F(HandlerTest, PresetsTooLargeForOneReplyComeInParts) {
    json list = json::array();
    for (int i = 0; i < 9; ++i)
        list.push_back({{"name", "Custom " + std::to_string(i)}, {"userAgent", std::string(120 * 1000, 'a' + i) + "/\"q\""}});
    const std::string text = withSlashesEscaped(list.dump());
    ASSERT_TRUE(store->setString(text, "ExtensionPresets").ok());
    const auto first = send({{"function", "getPresets"}})["message"];
    EXPECT_FALSE(first.contains("presets"));
    const auto count = first["presetsParts"].get<std::size_t>();
    EXPECT_GE(count, 2u);
    EXPECT_EQ(first["presetsHash"], siteListFingerprint(text));
    std::string joined;
    for (std::size_t i = 0; i < count; ++i) {
        const auto reply = send({{"function", "getPresetsPart"}, {"index", std::to_string(i)}});
        EXPECT_LE(replyText(reply).size(), browserLimit);
        EXPECT_EQ(reply["message"]["presetsHash"], first["presetsHash"]);
        EXPECT_EQ(reply["message"]["presetsParts"], count);
        joined += reply["message"]["presetsPart"].get<std::string>();
    }
    EXPECT_TRUE(joined == text) << "the text unchanged, its slashes escaped as stored";
    EXPECT_FALSE(send({{"function", "getPresetsPart"}, {"index", std::to_string(count)}})["message"].contains("presetsPart"));
    EXPECT_NE(log.find("\"Extension just asked native app for part 1 of the presets\"\n"), std::string::npos);
}

TEST_F(HandlerTest, GetPresetsPassesTheTextOnOrAnswersAnEmptyMap) {
    EXPECT_EQ(send({{"function", "getPresets"}}), json::parse(R"({"message":{}})"));
    EXPECT_TRUE(store->setString(R"([{"name":"A","imageName":"i","userAgent":"x\/y"}])", "ExtensionPresets").ok());
    EXPECT_EQ(send({{"function", "getPresets"}})["message"]["presets"],
              R"([{"name":"A","imageName":"i","userAgent":"x\/y"}])");
}

TEST_F(HandlerTest, SaveSettingsWritesOnlyWhatItCarries) {
    EXPECT_TRUE(store->setString("old-ua", "UserAgent").ok());
    EXPECT_TRUE(store->setString("[]", "SiteSettings").ok());
    EXPECT_TRUE(send({{"function", "saveSettings"}, {"globalViewport", "Tablet"}}).is_null());
    EXPECT_EQ(store->string("GlobalViewport"), "Tablet");
    EXPECT_EQ(store->string("UserAgent"), "old-ua");
    EXPECT_EQ(store->string("SiteSettings"), "[]");

    // Stored exactly as received: no validation of the viewport or the list.
    send({{"function", "saveSettings"}, {"userAgent", "new"}, {"globalViewport", "sideways"},
          {"siteSettings", R"([{"domain":"b","userAgent":"u\/v"}])"}, {"extra", "ignored"}});
    EXPECT_EQ(store->string("GlobalViewport"), "sideways");
    auto reply = send({{"function", "getSettings"}});
    EXPECT_EQ(reply["message"]["userAgent"], "new");
    EXPECT_EQ(reply["message"]["siteSettings"], R"([{"domain":"b","userAgent":"u/v"}])");

    send({{"function", "saveSettings"}});
    EXPECT_EQ(store->string("UserAgent"), "new");
}

// A change that landed raises the update flag with it, in one
// transaction, so every other browser's watching host hears of it; one
// that changed nothing, or was not made, raises nothing.
TEST_F(HandlerTest, AChangeThatLandedRaisesTheUpdateFlagWithIt) {
    EXPECT_TRUE(store->setString("old", "UserAgent").ok());
    EXPECT_TRUE(store->setString("[]", "SiteSettings").ok());
    struct Case {
        const char* what;
        json message;
        bool raises;
    };
    const Case cases[] = {
        {"a new user agent", {{"function", "saveSettings"}, {"userAgent", "new"}}, true},
        {"the same again", {{"function", "saveSettings"}, {"userAgent", "new"}}, false},
        {"nothing to save", {{"function", "saveSettings"}}, false},
        {"a list read before a change", {{"function", "saveSettings"}, {"siteSettings", "[1]"}, {"siteSettingsBase", "0"}}, false},
        {"a refused value", {{"function", "saveSettings"}, {"userAgent", "a\nb"}, {"globalViewport", "Mobile"}}, false},
        {"a new list", {{"function", "saveSettings"}, {"siteSettings", R"([{"domain":"a","userAgent":"b"}])"}}, true},
        {"a reset", {{"function", "forceExtensionReset"}}, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store->setBool(false, "ShouldExtensionUpdate").ok());
        send(c.message);
        EXPECT_EQ(store->boolean("ShouldExtensionUpdate"), c.raises) << c.what;
    }
}

// The same vectors are checked on the extension's side (lib/host.js).
TEST(SiteListFingerprint, IsSixtyFourBitFnv1aInHex) {
    EXPECT_EQ(siteListFingerprint(""), "cbf29ce484222325");
    EXPECT_EQ(siteListFingerprint("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(siteListFingerprint("foobar"), "85944171f73967e8");
    EXPECT_EQ(siteListFingerprint("[{\"domain\":\"café.example\"}]"), "6f4e851e6739f531") << "bytes of UTF-8";
}

// A save that names the list it changed is written only while that list is
// still the stored one: a site added meanwhile by the app or the command
// line is never overwritten by a list read before it.
// A value stored as another type than text (by a newer version or another
// program) is not read, and a save that replaces it keeps it beside the
// store first (and logs where).
TEST_F(HandlerTest, SaveSettingsKeepsAValueOfAnotherTypeBeforeReplacingIt) {
    const std::string list = R"([{"domain":"a.example","userAgent":"A"}])";
    test::writeForeignRow(store->location(), "SiteSettings", "'array'", "'" + list + "'");
    send({{"function", "saveSettings"}, {"userAgent", "G/1"}});
    EXPECT_EQ(store->stored("SiteSettings"), (platform::StoredValue{"array", list})) << "not carried, not touched";

    send({{"function", "saveSettings"}, {"siteSettings", R"([{"domain":"b.example","userAgent":"B"}])"}});
    EXPECT_EQ(store->string("SiteSettings"), R"([{"domain":"b.example","userAgent":"B"}])");
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().starts_with("SiteSettings.unreadable-")) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(test::readFile(kept[0]), list);
    EXPECT_NE(log.find("a copy was kept in " + kept[0].string()), std::string::npos) << log;
}

TEST_F(HandlerTest, SaveSettingsAgainstAChangedSiteListWritesNothing) {
    const std::string read = R"([{"domain":"a.example","userAgent":"A\/1"}])";
    EXPECT_TRUE(store->setString(read, "SiteSettings").ok());
    const std::string asRead = send({{"function", "getSettings"}})["message"]["siteSettings"];
    const std::string base = siteListFingerprint(asRead);

    // Someone else adds a site after the popup read the list.
    const std::string meanwhile = R"([{"domain":"a.example","userAgent":"A\/1"},{"domain":"cli.example","userAgent":"C"}])";
    EXPECT_TRUE(store->setString(meanwhile, "SiteSettings").ok());
    EXPECT_EQ(send({{"function", "saveSettings"},
                    {"siteSettings", R"([{"domain":"a.example","userAgent":"A/1"},{"domain":"popup.example","userAgent":"P"}])"},
                    {"userAgent", "not saved either"},
                    {"siteSettingsBase", base}}),
              json::parse(R"({"message":{"siteSettingsChanged":"true"}})"));
    EXPECT_EQ(store->string("SiteSettings"), meanwhile);
    EXPECT_EQ(store->string("UserAgent"), std::nullopt);

    // Read again, change again: saved.
    const std::string fresh = send({{"function", "getSettings"}})["message"]["siteSettings"];
    const std::string changed = R"([{"domain":"a.example","userAgent":"A/1"},{"domain":"cli.example","userAgent":"C"},{"domain":"popup.example","userAgent":"P"}])";
    EXPECT_TRUE(send({{"function", "saveSettings"}, {"siteSettings", changed}, {"siteSettingsBase", siteListFingerprint(fresh)}})
                    .is_null());
    EXPECT_EQ(store->string("SiteSettings"), changed);

    // No stored list reads as the empty text.
    EXPECT_TRUE(store->remove("SiteSettings").ok());
    EXPECT_TRUE(send({{"function", "saveSettings"}, {"siteSettings", "[]"}, {"siteSettingsBase", siteListFingerprint("")}})
                    .is_null());
    EXPECT_EQ(store->string("SiteSettings"), "[]");
}

TEST_F(HandlerTest, SaveSettingsAgainstAChangedContainerListWritesNothing) {
    const std::string read = R"([{"name":"Work","userAgent":"W\/1"}])";
    EXPECT_TRUE(store->setString(read, "ContainerSettings").ok());
    const std::string asRead = send({{"function", "getSettings"}})["message"]["containerSettings"];
    const std::string base = containerListFingerprint(asRead);
    EXPECT_EQ(base, siteListFingerprint(asRead)) << "one rule for both lists";

    // The app sets another container after the popup read the list.
    const std::string meanwhile = R"([{"name":"Work","userAgent":"W\/1"},{"name":"Home","userAgent":"H"}])";
    EXPECT_TRUE(store->setString(meanwhile, "ContainerSettings").ok());
    const std::string popups = R"([{"name":"Work","userAgent":"W/1"},{"name":"Bank","userAgent":"","own":true}])";
    struct Case {
        const char* what;
        json message;
        json reply;
    };
    const Case cases[] = {
        {"the container list alone",
         {{"function", "saveSettings"}, {"containerSettings", popups}, {"containerSettingsBase", base}},
         json::parse(R"({"message":{"containerSettingsChanged":"true"}})")},
        {"beside a site list that changed too",
         {{"function", "saveSettings"},
          {"containerSettings", popups},
          {"containerSettingsBase", base},
          {"siteSettings", "[]"},
          {"siteSettingsBase", "0000000000000000"}},
         json::parse(R"({"message":{"siteSettingsChanged":"true","containerSettingsChanged":"true"}})")},
        {"a base of the site list that still holds",
         {{"function", "saveSettings"},
          {"containerSettings", popups},
          {"containerSettingsBase", base},
          {"userAgent", "not saved either"},
          {"siteSettingsBase", siteListFingerprint("")}},
         json::parse(R"({"message":{"containerSettingsChanged":"true"}})")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(send(c.message), c.reply) << c.what;
        EXPECT_EQ(store->string("ContainerSettings"), meanwhile) << c.what;
        EXPECT_EQ(store->string("UserAgent"), std::nullopt) << c.what;
    }

    // Read again, change again: saved.
    const std::string fresh = send({{"function", "getSettings"}})["message"]["containerSettings"];
    const std::string changed = R"([{"name":"Work","userAgent":"W/1"},{"name":"Home","userAgent":"H"},{"name":"Bank","userAgent":"","own":true}])";
    EXPECT_TRUE(send({{"function", "saveSettings"}, {"containerSettings", changed},
                      {"containerSettingsBase", containerListFingerprint(fresh)}})
                    .is_null());
    EXPECT_EQ(store->string("ContainerSettings"), changed);

    // No stored list reads as the empty text; a save without a base is
    // written as before.
    EXPECT_TRUE(store->remove("ContainerSettings").ok());
    EXPECT_TRUE(send({{"function", "saveSettings"}, {"containerSettings", "[]"},
                      {"containerSettingsBase", containerListFingerprint("")}})
                    .is_null());
    EXPECT_EQ(store->string("ContainerSettings"), "[]");
    EXPECT_TRUE(send({{"function", "saveSettings"}, {"containerSettings", popups}}).is_null());
    EXPECT_EQ(store->string("ContainerSettings"), popups);
}

TEST_F(HandlerTest, UpdateFlagHandshake) {
    EXPECT_EQ(send({{"function", "shouldExtensionUpdate"}}), json::parse(R"({"message":{"shouldExtensionUpdate":false}})"));
    EXPECT_TRUE(store->setBool(true, "ShouldExtensionUpdate").ok());
    EXPECT_EQ(send({{"function", "shouldExtensionUpdate"}})["message"]["shouldExtensionUpdate"], true);
    EXPECT_TRUE(send({{"function", "hasExtensionUpdated"}}).is_null());
    EXPECT_EQ(send({{"function", "shouldExtensionUpdate"}})["message"]["shouldExtensionUpdate"], false);
}

TEST_F(HandlerTest, ForceResetRemovesOnlyTheThreeSettings) {
    EXPECT_TRUE(store->setString("ua", "UserAgent").ok());
    EXPECT_TRUE(store->setString("Mobile", "GlobalViewport").ok());
    EXPECT_TRUE(store->setString("[]", "SiteSettings").ok());
    EXPECT_TRUE(store->setBool(true, "ShouldExtensionUpdate").ok());
    EXPECT_TRUE(store->setBool(true, "AutoRefreshEnabled").ok());
    EXPECT_TRUE(store->setString("[]", "ExtensionPresets").ok());
    EXPECT_TRUE(store->setString("[]", "CustomPresets").ok());
    EXPECT_TRUE(send({{"function", "forceExtensionReset"}}).is_null());
    EXPECT_EQ(store->string("UserAgent"), std::nullopt);
    EXPECT_EQ(store->string("GlobalViewport"), std::nullopt);
    EXPECT_EQ(store->string("SiteSettings"), std::nullopt);
    EXPECT_TRUE(store->boolean("ShouldExtensionUpdate"));
    EXPECT_TRUE(store->boolean("AutoRefreshEnabled"));
    EXPECT_EQ(store->string("ExtensionPresets"), "[]");
    EXPECT_EQ(store->string("CustomPresets"), "[]");
    EXPECT_EQ(send({{"function", "getSettings"}}), json::parse(R"({"message":{"autoRefreshEnabled":"true"}})"));
}

// A message of a shape this host does not know comes from an extension of
// another build: the reply says so, and why, and nothing is changed.
TEST_F(HandlerTest, MessagesOfAShapeItDoesNotKnowAreAnsweredAsFromAnotherVersion) {
    EXPECT_TRUE(store->setString("keep", "UserAgent").ok());
    const std::string ours(buildVersion());
    const std::string unreadable = "Vesmara " + ours + " cannot read a message that is not an object whose members are all text";
    const std::string unnamed = "Vesmara " + ours + " cannot read a message that names no function";
    auto unknown = [&](const std::string& name) { return "Vesmara " + ours + " does not know the message \"" + name + "\""; };
    auto part = [&](const std::string& function, const char* index) {
        return "Vesmara " + ours + " cannot read which part \"" + function + "\" asks for (" +
               (index ? "index \"" + std::string(index) + "\"" : std::string("no index")) + ")";
    };
    const struct {
        json message;
        std::string what;
    } cases[] = {
        {{{"function", "saveSettings"}, {"userAgent", 5}}, unreadable},
        {{{"function", "saveSettings"}, {"userAgent", "x"}, {"flag", true}}, unreadable},
        {{{"function", "forceExtensionReset"}, {"n", nullptr}}, unreadable},
        {json::array({"function", "getSettings"}), unreadable},
        {"getSettings", unreadable},
        {{{"function", {{"name", "getSettings"}}}}, unreadable},
        {{{"function", "getSettingsPart"}, {"index", 0}}, unreadable},
        {{{"userAgent", "x"}}, unnamed},
        {json::object(), unnamed},
        {{{"function", "ForceExtensionReset"}}, unknown("ForceExtensionReset")},
        {{{"function", "getsettings"}}, unknown("getsettings")},
        {{{"function", ""}}, unknown("")},
        {{{"function", "get\nSettings\x1b"}}, unknown("get\\u000aSettings\\u001b")},
        {{{"function", std::string(70, 'f')}}, unknown(std::string(64, 'f') + "...")},
        {{{"function", "getSettingsPart"}}, part("getSettingsPart", nullptr)},
        {{{"function", "getSettingsPart"}, {"index", ""}}, part("getSettingsPart", "")},
        {{{"function", "getSettingsPart"}, {"index", "-1"}}, part("getSettingsPart", "-1")},
        {{{"function", "getSettingsPart"}, {"index", "+1"}}, part("getSettingsPart", "+1")},
        {{{"function", "getSettingsPart"}, {"index", " 1"}}, part("getSettingsPart", " 1")},
        {{{"function", "getSettingsPart"}, {"index", "1.0"}}, part("getSettingsPart", "1.0")},
        {{{"function", "getSettingsPart"}, {"index", "0x1"}}, part("getSettingsPart", "0x1")},
        {{{"function", "getPresetsPart"}, {"index", "99999999999999999999999"}},
         part("getPresetsPart", "99999999999999999999999")},
        // An extension of another build, whatever it asks.
        {{{"function", "forceExtensionReset"}, {"version", "0.0.9"}}, "the extension is 0.0.9, Vesmara is " + ours},
        {{{"function", "saveSettings"}, {"userAgent", "x"}, {"version", ours + ".1"}},
         "the extension is " + ours + ".1, Vesmara is " + ours},
        {{{"function", "getSettings"}, {"version", ""}}, "the extension is , Vesmara is " + ours},
        {{{"function", "nextYearsMessage"}, {"version", "9.0.0"}}, "the extension is 9.0.0, Vesmara is " + ours},
    };
    for (const auto& c : cases) {
        log.clear();
        const json expected = {{"message",
                                {{"error", "Vesmara and its browser extension are from different versions: " + c.what},
                                 {"vesmaraVersion", ours}}}};
        EXPECT_EQ(send(c.message), expected) << c.message;
        EXPECT_EQ(log.find(quotedLogLine(expected["message"]["error"].get<std::string>())), 0u)
            << "logged first for " << c.message << ": " << log;
    }
    // A frame that held no object of strings.
    EXPECT_EQ(answer(std::nullopt)["message"]["error"],
              "Vesmara and its browser extension are from different versions: " + unreadable);
    EXPECT_EQ(store->string("UserAgent"), "keep");
    EXPECT_FALSE(store->boolean("ShouldExtensionUpdate")) << "nothing was changed";
}

// The extension of this build names its version; members it may add in
// later versions are passed over.
TEST_F(HandlerTest, MessagesOfThisBuildAreServedWhateverElseTheyCarry) {
    const std::string ours(buildVersion());
    EXPECT_EQ(send({{"function", "shouldExtensionUpdate"}, {"version", ours}, {"later", "x"}}),
              json::parse(R"({"message":{"shouldExtensionUpdate":false}})"));
    EXPECT_TRUE(send({{"function", "saveSettings"}, {"version", ours}, {"userAgent", "UA/1"}}).is_null());
    EXPECT_EQ(store->string("UserAgent"), "UA/1");
    // Asked of a handler that cannot watch (the host's can).
    EXPECT_EQ(send({{"function", "watchSettings"}, {"version", ours}}), json::parse(R"({"message":{"watching":false}})"));
    const auto members = handler->messageMembers();
    for (const char* name : {"function", "version", "index", "userAgent", "globalViewport", "siteSettings", "siteSettingsBase",
                             "containerSettings", "containerSettingsBase"})
        EXPECT_NE(std::find(members.begin(), members.end(), name), members.end()) << name << " is read, so kept";
}

TEST(ExtensionLog, QuotedForm) {
    EXPECT_EQ(quotedLogLine("a \"b\" \\ c\nd"), "\"a \\\"b\\\" \\\\ c\\nd\"\n");
}

} // namespace
} // namespace vesmara
