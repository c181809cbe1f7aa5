#include "LoopbackServer.h"
#include "support/TestSupport.h"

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

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <thread>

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
        {"svg nested as deep as allowed", QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)") +
                                              QByteArray("<g>").repeated(62) + "<rect width='8' height='8'/>" +
                                              QByteArray("</g>").repeated(62) + "</svg>",
         QSize(8, 8)},
        {"svg nested deeper", QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)") +
                                  QByteArray("<g>").repeated(100000) + QByteArray("</g>").repeated(100000) + "</svg>",
         std::nullopt},
        {"svg that is not well-formed", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect>)", std::nullopt},
        {"xpm, which no browser shows", "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #ff0000\", \"a\"};\n",
         std::nullopt},
        {"pbm, which no browser shows", "P1\n1 1\n1\n", std::nullopt},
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

// --- Icons that name local files ----------------------------------------

// A folder with a picture (a red PNG, a colour no test icon has) and a pipe
// no one writes to, whose opening blocks a reader, and a watch on what is
// opened in it.
class LocalFiles {
public:
    LocalFiles() : picture_((dir_.path() / "marker.png").string()), pipe_((dir_.path() / "pipe").string()) {
        const QByteArray png = encode(filled(16, 16, Qt::red), "png");
        std::ofstream(picture_, std::ios::binary).write(png.constData(), png.size());
        EXPECT_EQ(::mkfifo(pipe_.c_str(), 0600), 0);
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(watch_, 0);
        EXPECT_GE(::inotify_add_watch(watch_, dir_.path().c_str(), IN_OPEN), 0);
    }
    ~LocalFiles() { ::close(watch_); }
    LocalFiles(const LocalFiles&) = delete;
    LocalFiles& operator=(const LocalFiles&) = delete;

    // `text` with every "{picture}" and "{pipe}" replaced by the path.
    QByteArray fill(std::string text) const {
        for (const auto& [name, path] : {std::pair{std::string("{picture}"), picture_}, {std::string("{pipe}"), pipe_}})
            for (auto at = text.find(name); at != std::string::npos; at = text.find(name))
                text.replace(at, name.size(), path);
        return QByteArray::fromStdString(text);
    }

    // The names of the files opened in the folder since the last call.
    std::set<std::string> opened() {
        std::set<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = ::read(watch_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0) names.insert(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

    // Lets a reader blocked on the pipe go on: a writer comes and goes.
    void releasePipe() const {
        const int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }

private:
    TemporaryDirectory dir_;
    std::string picture_;
    std::string pipe_;
    int watch_ = -1;
};

// Standard input replaced, for the life of the object, by a pipe that
// stays empty: whatever reads it waits until release().
class StandardInputThatNeverEnds {
public:
    StandardInputThatNeverEnds() {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        saved_ = ::dup(STDIN_FILENO);
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        writeEnd_ = ends[1];
    }
    ~StandardInputThatNeverEnds() {
        release();
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    StandardInputThatNeverEnds(const StandardInputThatNeverEnds&) = delete;
    StandardInputThatNeverEnds& operator=(const StandardInputThatNeverEnds&) = delete;

    // Ends the input: a read waiting on it returns.
    void release() {
        if (writeEnd_ >= 0) ::close(writeEnd_);
        writeEnd_ = -1;
    }

private:
    int saved_ = -1;
    int writeEnd_ = -1;
};

// Decodes off the test's thread; a decode that has not ended after ten
// seconds is waiting on a file, which is then let go so the test can end.
std::optional<QImage> decodeInTime(const QByteArray& bytes, LocalFiles& files, StandardInputThatNeverEnds& input) {
    auto decoding = std::async(std::launch::async, [bytes] { return FaviconImageDecoder::decode(bytes); });
    if (decoding.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return decoding.get();
    input.release();
    while (decoding.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) files.releasePipe();
    decoding.get();
    return std::nullopt;
}

bool hasColour(const QImage& image, QRgb colour) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if ((argb.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) && qAlpha(argb.pixel(x, y)) > 0) return true;
    return false;
}

std::string base64(const QByteArray& bytes) { return bytes.toBase64().toStdString(); }

// A 16x16 blue icon with something more in it.
std::string blueSvg(const std::string& more, const std::string& prologue = "") {
    return prologue +
           R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="16" height="16">)svg"
           R"svg(<rect width="16" height="16" fill="#0000ff"/>)svg" +
           more + "</svg>";
}

TEST(FaviconImageDecoder, OpensNothingAnSvgNames) {
    LocalFiles files;
    StandardInputThatNeverEnds input;
    const std::string nested = blueSvg(R"svg(<image xlink:href="{picture}" width="16" height="16"/>)svg");
    const std::string pictureInside = blueSvg(R"svg(<image xlink:href="file://{picture}" width="16" height="16"/>)svg");
    const std::pair<const char*, std::string> cases[] = {
        {"image href to a file: address", blueSvg(R"svg(<image href="file://{picture}" width="16" height="16"/>)svg")},
        {"image xlink:href to a path", blueSvg(R"svg(<image xlink:href="{picture}" width="16" height="16"/>)svg")},
        {"image xlink:href to a pipe", blueSvg(R"svg(<image xlink:href="file://{pipe}" width="16" height="16"/>)svg")},
        {"image to standard input", blueSvg(R"svg(<image xlink:href="/dev/stdin" width="16" height="16"/>)svg")},
        {"image to standard input's descriptor", blueSvg(R"svg(<image xlink:href="file:///proc/self/fd/0" width="9" height="9"/>)svg")},
        {"image with spaces around the path", blueSvg(R"svg(<image xlink:href="  {pipe}  " width="16" height="16"/>)svg")},
        {"image under another prefix", blueSvg(R"svg(<image xmlns:l="http://www.w3.org/1999/xlink" l:href="{pipe}" width="9" height="9"/>)svg")},
        {"an SVG inside an image", blueSvg(R"svg(<image xlink:href="data:image/svg+xml;base64,)svg" + base64(files.fill(nested)) +
                                           R"svg(" width="16" height="16"/>)svg")},
        {"an SVG inside an image that says it is a PNG",
         blueSvg(R"svg(<image xlink:href="data:image/png;base64,)svg" + base64(files.fill(pictureInside)) +
                 R"svg(" width="16" height="16"/>)svg")},
        {"style sheet processing instruction", blueSvg("", R"svg(<?xml-stylesheet type="text/css" href="{pipe}"?>)svg")},
        {"style sheet processing instruction to a picture", blueSvg("", R"svg(<?xml-stylesheet type="text/css" href="{picture}"?>)svg")},
        {"@import", blueSvg(R"svg(<style>@import url("{pipe}"); rect { fill: #0000ff }</style>)svg")},
        {"@import hidden by an escape", blueSvg(R"svg(<style>@\69mport "{pipe}";</style>)svg")},
        {"@font-face", blueSvg(R"svg(<style>@font-face { font-family: x; src: url({pipe}) }</style>)svg")},
        {"use of another document", blueSvg(R"svg(<use xlink:href="file://{pipe}#a"/><use href="{picture}#a"/>)svg")},
        {"external entity", blueSvg("<desc>&e;</desc>", R"svg(<!DOCTYPE svg [<!ENTITY e SYSTEM "file://{pipe}">]>)svg")},
        {"fill by url()", blueSvg(R"svg(<rect width="9" height="9" style="fill:url(file://{pipe}#p)" fill="url('{picture}#p')"/>)svg")},
        {"filter image", blueSvg(R"svg(<filter id="f"><feImage xlink:href="{picture}"/></filter><rect width="9" height="9" filter="url(#f)"/>)svg")},
        {"font face address", blueSvg(R"svg(<font-face font-family="x"><font-face-src><font-face-uri xlink:href="{pipe}"/></font-face-src></font-face>)svg")},
        {"xml:base", blueSvg(R"svg(<g xml:base="file://{pipe}"><image xlink:href="marker.png" width="16" height="16"/></g>)svg")},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const auto image = decodeInTime(files.fill(text), files, input);
        if (!image) {
            ADD_FAILURE() << "the decode waited on a file";
            continue;
        }
        ASSERT_FALSE(image->isNull());
        EXPECT_EQ(image->size(), QSize(16, 16));
        EXPECT_TRUE(hasColour(*image, qRgb(0, 0, 255)));
        EXPECT_FALSE(hasColour(*image, qRgb(255, 0, 0))) << "the picture file was drawn";
        const auto opened = files.opened();
        EXPECT_TRUE(opened.empty()) << (opened.empty() ? "" : *opened.begin()) << " was opened";
    }
}

TEST(FaviconImageDecoder, DrawsWhatAnSvgHoldsItself) {
    // The features of ordinary icons that refer only to their own document.
    const QByteArray greenPng = encode(filled(4, 4, Qt::green), "png");
    const std::pair<const char*, std::string> cases[] = {
        {"style sheet with a gradient",
         blueSvg(R"svg(<defs><linearGradient id="g"><stop offset="0" stop-color="#00ff00"/><stop offset="1" stop-color="#00ff00"/>)svg"
                 R"svg(</linearGradient></defs><style>.a { fill: url(#g) } @media (prefers-color-scheme: dark) { .a { opacity: 1 } })svg"
                 R"svg(</style><rect class="a" width="16" height="16"/>)svg")},
        {"use of its own element",
         blueSvg(R"svg(<defs><rect id="r" width="16" height="16" fill="#00ff00"/></defs><use xlink:href="#r"/>)svg")},
        {"use with a plain href", blueSvg(R"svg(<defs><rect id="r" width="16" height="16" fill="#00ff00"/></defs><use href=" #r "/>)svg")},
        {"a PNG inside", blueSvg(R"svg(<image width="16" height="16" xlink:href="data:image/png;base64,)svg" + base64(greenPng) + R"svg("/>)svg")},
        {"a PNG inside, in lines, under an href without prefix",
         blueSvg(R"svg(<image width="16" height="16" href="data:image/png;base64,)svg" + base64(greenPng).insert(8, "\n  ") + R"svg("/>)svg")},
        {"entities of its own document type",
         R"svg(<?xml version="1.0" encoding="UTF-8"?><!-- made by hand -->)svg"
         R"svg(<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd" [)svg"
         R"svg(<!ENTITY ns_svg "http://www.w3.org/2000/svg"><!ENTITY green "#00ff00">]>)svg"
         R"svg(<svg xmlns="&ns_svg;" width="16" height="16"><rect width="16" height="16" style="fill:&green;"/></svg>)svg"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const QImage image = FaviconImageDecoder::decode(QByteArray::fromStdString(text));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(16, 16));
        EXPECT_EQ(image.pixel(8, 8) & 0xFFFFFF, qRgb(0, 255, 0) & 0xFFFFFF);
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
    // Runs the event loop until `count` answers are in (or the time went by).
    void waitFor(std::size_t count, std::chrono::milliseconds limit = std::chrono::minutes(1)) {
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (icons.size() >= count) loop.quit();
        });
        check.start(10);
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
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

TEST(FaviconLoader, AHostileSiteGetsNoLocalFileIntoItsIcon) {
    // A site whose icons name a picture file, a pipe and standard input:
    // the lookup ends with the site's own picture and opens none of them.
    application();
    LocalFiles files;
    StandardInputThatNeverEnds input;
    LoopbackServer server;
    server.serve("/page", respond(200, "<link rel=apple-touch-icon href=/a.svg><link rel=icon href=/b.svg>", "text/html"));
    server.serve("/a.svg", respond(200, files.fill(R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"><image xlink:href="{pipe}" width="9" height="9"/></svg>)svg").toStdString(), "image/svg+xml"));
    server.serve("/b.svg", respond(200, files.fill(blueSvg(R"svg(<image xlink:href="/dev/stdin" width="16" height="16"/>)svg"
                                                           R"svg(<image xlink:href="file://{picture}" width="16" height="16"/>)svg"))
                                                .toStdString(),
                                   "image/svg+xml"));

    Answers answers;
    QObject row;
    auto loader = std::make_unique<FaviconLoader>();
    loader->fetch(QString::fromStdString(server.url("/page")), &row, answers.collect(QThread::currentThread()));
    answers.waitFor(1, std::chrono::seconds(20));
    if (answers.icons.empty()) {
        ADD_FAILURE() << "the lookup waited on a file";
        input.release();
        std::atomic<bool> destroyed = false;
        std::thread releasing([&] {
            while (!destroyed) {
                files.releasePipe();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        loader.reset();
        destroyed = true;
        releasing.join();
        return;
    }
    // /a.svg draws nothing once its image is gone, so /b.svg is the icon.
    ASSERT_FALSE(answers.icons.front().isNull());
    EXPECT_TRUE(hasColour(answers.icons.front(), qRgb(0, 0, 255)));
    EXPECT_FALSE(hasColour(answers.icons.front(), qRgb(255, 0, 0)));
    EXPECT_TRUE(files.opened().empty());
    EXPECT_EQ(server.requestCount("/b.svg"), 1);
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
