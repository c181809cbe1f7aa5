// Set Up claims a connection only once the extension has checked in with
// the native host (which notes the time in the app's standard store).

#include "Model/ExtensionCheckIn.h"
#include "Views/App/AppServices.h"
#include "Views/SetUp/SetUpModel.h"
#include "support/TestSupport.h"

#include <QDateTime>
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

} // namespace
} // namespace vesmara
