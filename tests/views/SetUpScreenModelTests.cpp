// Set Up claims a connection only once the extension has checked in with
// the native host (which notes the time in the app's standard store).

#include "Model/ExtensionCheckIn.h"
#include "Views/App/AppServices.h"
#include "Views/SetUp/SetUpModel.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QVariantMap>
#include <set>
#include <gtest/gtest.h>

namespace vesmara {
namespace {

TEST(SetUpScreen, ShowsWhenTheExtensionLastCheckedIn) {
    test::TemporaryDirectory dir;
    AppGraph graph{test::openTemporaryStore(dir.path()), test::openTemporaryStore(dir.path(), "standard.sqlite3"),
                   platform::Bundle::forExecutable(), std::make_unique<platform::CurlHttpClient>(),
                   updates::Endpoints{}};
    SetUpModel setUp;
    setUp.setServices(graph.services.get());
    EXPECT_FALSE(setUp.hasCheckedIn());
    EXPECT_TRUE(setUp.checkInReport().startsWith(QStringLiteral("The extension has not checked in yet.")))
        << setUp.checkInReport().toStdString();

    // Today at 10:42, as the host notes it.
    const QDateTime today(QDate::currentDate(), QTime(10, 42));
    const auto noted = ExtensionCheckIn::Date(std::chrono::milliseconds(today.toMSecsSinceEpoch()));
    ExtensionCheckIn host(*graph.standardDefaults, [&] { return noted; });
    ASSERT_TRUE(host.note().ok());
    EXPECT_FALSE(setUp.hasCheckedIn()) << "read again only when asked";
    setUp.refreshCheckIn();
    EXPECT_TRUE(setUp.hasCheckedIn());
    EXPECT_EQ(setUp.checkInReport(), QStringLiteral("The extension last checked in at 10:42."));

    // An earlier day names the day too.
    const QDateTime earlier = today.addDays(-3);
    ExtensionCheckIn later(*graph.standardDefaults,
                           [&] { return ExtensionCheckIn::Date(std::chrono::milliseconds(earlier.toMSecsSinceEpoch())); });
    ASSERT_TRUE(later.note().ok()) << "a stored time in the future counts as stale";
    setUp.refreshCheckIn();
    EXPECT_TRUE(setUp.checkInReport().startsWith(QStringLiteral("The extension last checked in on ")));
    EXPECT_TRUE(setUp.checkInReport().endsWith(QStringLiteral(" at 10:42."))) << setUp.checkInReport().toStdString();
    EXPECT_EQ(graph.sharedDefaults->date("ExtensionLastCheckIn"), std::nullopt) << "never in the shared store";
}

// What the computer is said to have: browsers found, the package's files.
struct FakeBrowsers final : BrowserProbe {
    std::set<CheckInBrowser> found, inPlace;
    bool installed(CheckInBrowser browser) const override { return found.contains(browser); }
    bool extensionInPlace(CheckInBrowser browser) const override { return inPlace.contains(browser); }
};

// A package install with Chromium connected, Firefox not yet, and no Chrome:
// each browser says where it stands, and only Firefox has a step left.
TEST(SetUpScreen, TellsEachBrowserWhatIsLeft) {
    test::TemporaryDirectory dir;
    auto fake = std::make_unique<FakeBrowsers>();
    FakeBrowsers& browsers = *fake;
    browsers.found = {CheckInBrowser::chromium, CheckInBrowser::firefox};
    browsers.inPlace = {CheckInBrowser::chromium, CheckInBrowser::chrome, CheckInBrowser::firefox};
    AppGraph graph{test::openTemporaryStore(dir.path()), test::openTemporaryStore(dir.path(), "standard.sqlite3"),
                   platform::Bundle::forExecutable(), std::make_unique<platform::CurlHttpClient>(),
                   updates::Endpoints{}, nullptr, std::move(fake)};
    const QDateTime today(QDate::currentDate(), QTime(9, 5));
    const auto noted = ExtensionCheckIn::Date(std::chrono::milliseconds(today.toMSecsSinceEpoch()));
    ASSERT_TRUE(ExtensionCheckIn(*graph.standardDefaults, CheckInBrowser::chromium, [&] { return noted; }).note().ok());

    SetUpModel setUp;
    setUp.setServices(graph.services.get());
    const QVariantList list = setUp.browsers();
    ASSERT_EQ(list.size(), 3);
    const auto chromium = list[0].toMap(), chrome = list[1].toMap(), firefox = list[2].toMap();
    EXPECT_EQ(chromium["name"], "Chromium");
    EXPECT_EQ(chromium["state"], "connected");
    EXPECT_EQ(chromium["status"], "Connected: its extension last reached Vesmara at 09:05.");
    EXPECT_EQ(chromium["steps"].toStringList(), QStringList());
    EXPECT_EQ(chrome["name"], "Google Chrome");
    EXPECT_EQ(chrome["state"], "notInstalled");
    EXPECT_EQ(chrome["steps"].toStringList(), QStringList());
    EXPECT_EQ(firefox["state"], "waitingForAllow");
    ASSERT_EQ(firefox["steps"].toStringList().size(), 1);
    EXPECT_TRUE(firefox["steps"].toStringList()[0].startsWith("Open Firefox")) << firefox["steps"].toStringList()[0].toStdString();
    EXPECT_FALSE(setUp.needsDeveloperSteps()) << "a package install needs no registering";

    // The same computer without the package: the developer's steps, for the
    // browsers that are there and have not been reached.
    browsers.inPlace.clear();
    setUp.refreshCheckIn();
    EXPECT_TRUE(setUp.needsDeveloperSteps());
    EXPECT_EQ(setUp.browsers()[0].toMap()["state"], "connected");
    EXPECT_EQ(setUp.browsers()[1].toMap()["state"], "notInstalled");
    EXPECT_EQ(setUp.browsers()[2].toMap()["state"], "needsDeveloperSteps");
    EXPECT_EQ(setUp.browsers()[2].toMap()["steps"].toStringList().size(), 2);

    // Firefox's own visit settles it.
    ASSERT_TRUE(ExtensionCheckIn(*graph.standardDefaults, CheckInBrowser::firefox, [&] { return noted; }).note().ok());
    setUp.refreshCheckIn();
    EXPECT_EQ(setUp.browsers()[2].toMap()["state"], "connected");
    EXPECT_FALSE(setUp.needsDeveloperSteps());
}

} // namespace
} // namespace vesmara
