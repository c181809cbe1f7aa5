#include "LoopbackServer.h"

#include "Platform/Qt/FaviconImageDecoder.h"
#include "Platform/Qt/FaviconLoader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImageReader>
#include <QImageWriter>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <future>
#include <optional>

namespace vesmara::test {
namespace {

using platform::qt::FaviconImageDecoder;
using platform::qt::FaviconLoader;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "favicon_qt_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

QImage filled(int width, int height, QColor color = Qt::red) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

// An ICO file holding each image, built from single-image files: a 6-byte
// header, a 16-byte entry per image (its data offset at byte 12), the data.
QByteArray icoWith(const std::vector<QImage>& images) {
    std::vector<QByteArray> singles;
    for (const QImage& image : images) singles.push_back(encode(image, "ico"));
    QByteArray header = singles.front().left(6);
    header[4] = static_cast<char>(images.size());
    QByteArray entries;
    QByteArray data;
    quint32 offset = static_cast<quint32>(6 + 16 * images.size());
    for (const QByteArray& single : singles) {
        quint32 ownOffset;
        std::memcpy(&ownOffset, single.constData() + 6 + 12, 4);  // little-endian, as on this machine
        QByteArray entry = single.mid(6, 16);
        std::memcpy(entry.data() + 12, &offset, 4);
        entries += entry;
        const QByteArray payload = single.mid(static_cast<qsizetype>(ownOffset));
        data += payload;
        offset += static_cast<quint32>(payload.size());
    }
    return header + entries + data;
}

TEST(FaviconImageDecoder, HasTheIconFormat) {
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("ico"));
}

TEST(FaviconImageDecoder, DecodesImagesByContentWithinTheSizeLimit) {
    const int max = FaviconImageDecoder::maxDimension;
    const QByteArray png = encode(filled(32, 24), "png");
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QSize> size;  // nothing: does not decode
    };
    const Case cases[] = {
        {"png", png, QSize(32, 24)},
        {"jpeg", encode(filled(40, 40), "jpeg"), QSize(40, 40)},
        {"bmp", encode(filled(16, 16), "bmp"), QSize(16, 16)},
        {"gif", QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="), QSize(1, 1)},
        {"ico", encode(filled(16, 16), "ico"), QSize(16, 16)},
        {"ico with several sizes: the largest", icoWith({filled(16, 16), filled(48, 48), filled(32, 32)}), QSize(48, 48)},
        {"svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64"/></svg>)",
         QSize(64, 64)},
        {"largest allowed", encode(filled(max, 1), "png"), QSize(max, 1)},
        {"too wide", encode(filled(max + 1, 1), "png"), std::nullopt},
        {"too tall", encode(filled(1, max + 1), "png"), std::nullopt},
        {"svg announcing a huge size",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="100000"><rect width="9" height="9"/></svg>)",
         std::nullopt},
        {"html", "<!DOCTYPE html><html><head><title>404</title></head></html>", std::nullopt},
        {"text", "not an image at all", std::nullopt},
        {"empty", QByteArray(), std::nullopt},
        {"png header only", png.left(40), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = FaviconImageDecoder::decode(c.bytes);
        if (!c.size) {
            EXPECT_TRUE(image.isNull()) << image.width() << "x" << image.height();
            continue;
        }
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), *c.size);
        // The same through the finder's byte string.
        EXPECT_EQ(FaviconImageDecoder::decode(c.bytes.toStdString()).size(), *c.size);
    }
}

// The answers of loader.fetch, gathered on the test's thread.
struct Answers {
    std::vector<QImage> icons;
    bool onLoaderThread = true;

    FaviconLoader::Callback collect(QThread* expected) {
        return [this, expected](const QImage& icon) {
            onLoaderThread = onLoaderThread && QThread::currentThread() == expected;
            icons.push_back(icon);
        };
    }
    // Runs the event loop until `count` answers are in (or a minute went by).
    void waitFor(std::size_t count) {
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (icons.size() >= count) loop.quit();
        });
        check.start(10);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

TEST(FaviconLoader, HandsBackTheDecodedIconOfEachRow) {
    application();
    LoopbackServer server;
    const QByteArray icon = encode(filled(48, 48, Qt::blue), "ico");
    server.serve("/favicon.ico", respond(200, icon.toStdString(), "image/x-icon"));
    const int rows = 12;
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        server.serve("/site" + n, respond(200, "<link rel=icon href=/icon" + n + ".png>", "text/html"));
        server.serve("/icon" + n + ".png", respond(200, encode(filled(20 + i, 20 + i), "png").toStdString()));
    }

    FaviconLoader loader;
    QObject row;
    Answers answers;
    for (int i = 0; i < rows; ++i)
        loader.fetch(QString::fromStdString(server.url("/site" + std::to_string(i))), &row,
                     answers.collect(QThread::currentThread()));
    loader.fetch(QString::fromStdString(server.url("/no-page")), &row, answers.collect(QThread::currentThread()));
    answers.waitFor(rows + 1);

    ASSERT_EQ(answers.icons.size(), std::size_t{rows + 1});
    EXPECT_TRUE(answers.onLoaderThread);
    std::vector<int> widths;
    for (const QImage& image : answers.icons) {
        EXPECT_FALSE(image.isNull());
        widths.push_back(image.width());
    }
    std::sort(widths.begin(), widths.end());
    std::vector<int> expected;
    for (int i = 0; i < rows; ++i) expected.push_back(20 + i);
    expected.insert(std::upper_bound(expected.begin(), expected.end(), 48), 48);  // the root icon of /no-page
    EXPECT_EQ(widths, expected);
}

TEST(FaviconLoader, LogsAndAnswersNullWhenThereIsNoIcon) {
    application();
    LoopbackServer server;
    server.serve("/page", respond(200, "<link rel=icon href=/fake.png>", "text/html"));
    server.serve("/fake.png", respond(200, "<html>soft 404</html>", "image/png"));
    server.serve("/favicon.ico", respond(200, "", "image/x-icon"));

    FaviconLoader loader;
    QObject row;
    Answers answers;
    testing::internal::CaptureStderr();
    loader.fetch(QString::fromStdString(server.url("/page")), &row, answers.collect(QThread::currentThread()));
    loader.fetch(QStringLiteral("exa mple.com"), &row, answers.collect(QThread::currentThread()));
    answers.waitFor(2);
    const std::string log = testing::internal::GetCapturedStderr();

    ASSERT_EQ(answers.icons.size(), 2u);
    EXPECT_TRUE(answers.icons[0].isNull());
    EXPECT_TRUE(answers.icons[1].isNull());
    EXPECT_EQ(log, "\"Favicon not found.\"\n\"Favicon not found.\"\n");
    EXPECT_EQ(server.requestCount("/fake.png"), 1);
}

TEST(FaviconLoader, StopsItsLookupsWhenDestroyed) {
    application();
    std::promise<void> release;
    LoopbackServer server;
    Reply stalled = respond(200, "<link rel=icon href=/icon.png>", "text/html");
    stalled.stall = Reply::Stall::beforeHeaders;
    stalled.release = release.get_future().share();
    server.serve("/page", stalled);

    Answers answers;
    QObject row;
    {
        platform::FaviconFinderOptions patient;
        patient.stallTimeout = std::chrono::minutes(10);
        patient.requestTimeout = patient.lookupTimeout = std::chrono::minutes(10);
        FaviconLoader loader(patient);
        for (int i = 0; i < 3; ++i)
            loader.fetch(QString::fromStdString(server.url("/page")), &row, answers.collect(QThread::currentThread()));
        ASSERT_TRUE(server.waitForRequests(3));
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.icons.empty());
    EXPECT_EQ(server.requestCount("/favicon.ico"), 0);
    release.set_value();
}

} // namespace
} // namespace vesmara::test
