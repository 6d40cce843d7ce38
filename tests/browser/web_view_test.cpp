// The embedded browser on a real display: pages, pictures, style sheets, scripts and media served
// from the resources of a real program, the find and print dialogs, history and placement.
#include "find_dialog.h"
#include "keystroke.h"
#include "own_book.h"
#include "page_transforms.h"
#include "pdf_file.h"
#include "print_handler.h"
#include "res_address.h"
#include "scripted_desktop.h"
#include "test_book.h"
#include "wait_for.h"
#include "web_view.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <source_location>

using browsertest::BookResource;
using browsertest::Content;

namespace {

// A failed wait names the line that waited.
::testing::AssertionResult WaitUntil(const std::function<bool()>& done,
                                     std::source_location where = std::source_location::current()) {
    // The default argument is evaluated at each call site, so `where` holds the caller's line
    // rather than this one.
    return testsupport::WaitFor("the condition of web_view_test.cpp line " + std::to_string(where.line()),
                                done);
}

// A solid blue PNG of the given size. Its pixel width is what the tests read back as naturalWidth.
std::string PngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string Page(const std::string& title, const std::string& body, const std::string& head = {}) {
    return "<html><head><title>" + title + "</title>" + head + "</head><body>" + body + "</body></html>";
}

// Six sheets when printed, each with its own marker word.
std::string SheetsPage() {
    std::string body;
    // break-after:page gives each section a sheet of its own, so the marker words in a PDF's text
    // show which sheets were printed.
    for (int sheet = 1; sheet <= 6; ++sheet)
        body += "<section style='break-after:page'><p>sheet" + std::to_string(sheet) + "marker</p></section>";
    return Page("Sheets", body);
}

std::string MenuPage() {
    // The body fills the view's height, so a click at the middle of the view lands on the page.
    return "<html><head><title>Menu</title></head><body style='height:100vh'><p>source marker 7731</p>"
           "</body></html>";
}

// The context menu that the browser shows, if any.
QMenu* ShownMenu() {
    // Checks every top-level widget for a visible QMenu.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
            return menu;
    }
    return nullptr;
}

// One book for the whole suite, in a folder whose path has blanks and a non-ASCII letter.
class Browser : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Made once per suite and reached through static pointers that TearDownTestSuite deletes.
        // Every test therefore reads the same book, and the folder goes away after the last test.
        dir_ = new QTemporaryDir;
        // The book's folder has a blank and a non-ASCII letter in its path, so addresses must
        // carry both.
        const QString folder = dir_->filePath(QString::fromUtf8("with blanks/caf\u00e9"));
        ASSERT_TRUE(QDir().mkpath(folder));
        bookPath_ = new QString(folder + "/guide.exe");
        // Content stores these names upper-cased, while the pages link to them in lower case.
        const std::vector<BookResource> resources = {
            Content("solid.htm", Page("Solid", "", "<style>body{background:#00c000}</style>")),
            Content("links.htm",
                    Page("Links",
                         "<div id=probe></div><img id=pic src='pic.png'><a id=next href='second.htm'>next</a>"
                         "<a id=spaced href='my%20page.htm'>spaced</a><p>apple Apple apple</p>",
                         "<link rel=stylesheet href='style.css'><script src='app.js'></script>")),
            Content("second.htm", Page("Second", "<p>second</p>")),
            Content("my page.htm", Page("Spaced", "")),
            Content("style.css", "#probe { width: 37px; height: 5px; }"),
            Content("app.js", "window.scriptRan = 6 * 7;"),
            Content("pic.png", PngBytes(13, 7)),
            Content("media.htm", Page("Media", "<video id=v src='clip.webm' preload=auto></video>"
                                               "<audio id=a src='tone.ogg' preload=auto></audio>")),
            Content("clip.webm", browsertest::ReadFile(WD_MEDIA_DIR "/clip.webm")),
            Content("tone.ogg", browsertest::ReadFile(WD_MEDIA_DIR "/tone.ogg")),
            {platform::ResId::Text("HTML"), "TYPED.HTM", Page("Typed", "")},
            // The right-click protection as the build writes it, around the same page.
            Content("menu0.htm", MenuPage()),
            Content("menu1.htm", ModMain::BlockRightClick(MenuPage())),
            Content("menu3.htm", ModMain::HiddenPage(ModMain::BlockRightClick(MenuPage()))),
            Content("printing.htm", Page("Printing", "<p>print me</p>")),
            Content("sheets.htm", SheetsPage()),
        };
        // encodeName gives the path as the file system's bytes, the form addresses carry.
        browsertest::MakeBook(QFile::encodeName(*bookPath_).toStdString(), resources);
        // This book is the one served; other.exe, made beside it, is not.
        browser::SetOwnBook(QFile::encodeName(*bookPath_).toStdString());
        // Another book and a file beside it that the book's pages must not read.
        otherPath_ = new QString(folder + "/other.exe");
        browsertest::MakeBook(QFile::encodeName(*otherPath_).toStdString(),
                              {Content("secret.htm", Page("Other", "<p>SECRET-OF-OTHER</p>"))});
        // secret.txt sits beside the book, the nearest file a book page could try to read.
        QFile secret(folder + "/secret.txt");
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("SECRET-ON-DISK");
    }
    static void TearDownTestSuite() {
        delete bookPath_;
        delete otherPath_;
        delete dir_;
    }

    void SetUp() override {
        // A 640×480 window with an 80×30 button at the top and the browser below it from y = 40.
        window_ = std::make_unique<QWidget>();
        window_->resize(640, 480);
        button_ = new QPushButton("Strip", window_.get());
        button_->setGeometry(0, 0, 80, 30);
        web_ = new WebView(window_.get());
        web_->setGeometry(0, 40, 640, 440);
        window_->show();
        ASSERT_TRUE(
            WaitUntil([this] { return window_->windowHandle() && window_->windowHandle()->isExposed(); }));
        // Xvfb runs no window manager that would activate the window.
        QApplication::setActiveWindow(window_.get());
        // Keystroke and focus tests depend on this window being the active one.
        ASSERT_TRUE(WaitUntil([this] { return window_->isActiveWindow(); }));
    }
    // Deleting the window also deletes button_ and web_, which are its children.
    void TearDown() override { window_.reset(); }

    // "RES://" + the book's path as the file system's bytes + rest, as the e-book builds its own.
    static std::string Address(const std::string& rest) {
        return "RES://" + QFile::encodeName(*bookPath_).toStdString() + rest;
    }

    bool Load(const std::string& address) {
        bool finished = false, ok = false;
        // Connected before Navigate so that no finish is missed. The next check requires that none
        // arrives before Navigate returns.
        auto connection = QObject::connect(web_, &WebView::loadFinished, [&](bool result) {
            finished = true;
            ok = result;
        });
        web_->Navigate(address);
        EXPECT_FALSE(finished) << "Navigate must return before the page loads";
        // Gives what the engine reported for the load; `ok` stays false if the wait runs out.
        EXPECT_TRUE(WaitUntil([&] { return finished; })) << address;
        QObject::disconnect(connection);
        return ok;
    }

    // Runs a script in `page`, by default the browser's.
    QVariant Js(const QString& script, QWebEnginePage* page = nullptr) {
        QVariant result;
        bool done = false;
        (page ? page : web_->view()->page())->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return done; })) << script.toStdString();
        // An invalid QVariant when the wait ran out.
        return result;
    }

    // Runs a script that sets window.result later, and waits for it.
    std::string JsLater(const QString& script, QWebEnginePage* page = nullptr) {
        // Clearing window.result first keeps a value left by an earlier call from counting as this
        // one.
        Js("window.result = undefined;" + script, page);
        QString result;
        EXPECT_TRUE(WaitUntil([&] {
            const QVariant value = Js("window.result", page);
            result = value.toString();
            // Polls until the value is neither invalid nor null, that is, until the script has set
            // it.
            return value.isValid() && !value.isNull();
        })) << script.toStdString();
        return result.toStdString();
    }

    QString Title() { return web_->view()->title(); }

    // Static members, set in SetUpTestSuite and shared by every test.
    static QTemporaryDir* dir_;
    static QString* bookPath_;
    static QString* otherPath_;
    // Owns the window and, through it, the button and the browser.
    std::unique_ptr<QWidget> window_;
    QPushButton* button_ = nullptr;
    WebView* web_ = nullptr;
};

QTemporaryDir* Browser::dir_ = nullptr;
QString* Browser::bookPath_ = nullptr;
QString* Browser::otherPath_ = nullptr;

TEST_F(Browser, HomePageRendersFromTheBook) {
    // #00c000 is (0, 192, 0). The grab is repeated until the middle pixel shows that colour.
    ASSERT_TRUE(Load(Address("/solid.htm")));
    EXPECT_EQ(Title(), "Solid");
    EXPECT_TRUE(WaitUntil([&] {
        const QImage shot = web_->grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2) == QColor(0, 192, 0);
    })) << "the page's colour never showed";
}

TEST_F(Browser, AddressesFindTheirResource) {
    // What the book does not hold answers with a plain page of its own that names what was asked for.
    const std::string other = "RES://" + QFile::encodeName(*otherPath_).toStdString();
    // Names and type names match in any case, and /2110/ names the default type outright. A name
    // under another type, a wrong type, no name, a missing file, a file that is no program and
    // another book all give the not-found page.
    const struct {
        std::string address;
        const char* title;
        const char* missing; // the name the missing-page text shows
    } cases[] = {
        {Address("/solid.htm"), "Solid", nullptr},
        {Address("/SOLID.HTM"), "Solid", nullptr},
        {Address("/my page.htm"), "Spaced", nullptr},
        {Address("/HTML/typed.htm"), "Typed", nullptr},
        {Address("/html/TYPED.HTM"), "Typed", nullptr},
        {Address("/2110/second.htm"), "Second", nullptr},
        {Address("/nothere.htm"), "Page not found", "nothere.htm"},
        {Address("/typed.htm"), "Page not found", "typed.htm"},
        {Address("/23/solid.htm"), "Page not found", "solid.htm"},
        {Address("/"), "Page not found", "(no name)"},
        {"RES:///nonexistent/guide.exe/solid.htm", "Page not found", "solid.htm"},
        {"RES://" WD_FIXTURES_DIR "/media/clip.webm/solid.htm", "Page not found",
         "solid.htm"},                                           // not a program
        {other + "/secret.htm", "Page not found", "secret.htm"}, // another book is never served
        {"data:text/html,<title>Elsewhere</title>", "Elsewhere", nullptr},
    };
    for (const auto& c : cases) {
        // Even a missing resource loads successfully, because the answer is a page; only its title
        // and text tell the difference.
        EXPECT_TRUE(Load(c.address)) << c.address;
        EXPECT_EQ(Title(), c.title) << c.address;
        if (c.missing) {
            EXPECT_EQ(Js("document.body.innerText").toString().toStdString(),
                      std::string("This e-book holds no page named \"") + c.missing + "\".")
                << c.address;
        }
    }
}

// Every way a page could read what is not its own: file: addresses and another e-book's pages, by
// XMLHttpRequest, fetch, a frame's document and a picture. None gets anything; the book's own page
// and picture still load.
TEST_F(Browser, PagesReadNothingOutsideTheirOwnBook) {
    const QString folder = QFileInfo(*bookPath_).absolutePath();
    const QString secretFile = QUrl::fromLocalFile(folder + "/secret.txt").toString(QUrl::FullyEncoded);
    const QString otherPage =
        browser::ResUrlFromAddress("RES://" + QFile::encodeName(*otherPath_).toStdString() + "/secret.htm")
            .toString(QUrl::FullyEncoded);
    const QString filePicture =
        QUrl::fromLocalFile(WD_FIXTURES_DIR "/book/pic.png").toString(QUrl::FullyEncoded);
    // Each helper settles to a string: status and text, "read:" with a frame's text, "loaded:"
    // with a picture's width, or "refused" on any error.
    const QString helpers = R"(
        const xhr = url => new Promise(done => {
            try {
                const x = new XMLHttpRequest();
                x.open('GET', url);
                x.onload = () => done(x.status + ':' + x.responseText);
                x.onerror = () => done('refused');
                x.send();
            } catch (e) { done('refused'); }
        });
        const get = url => fetch(url).then(r => r.text().then(t => r.status + ':' + t), () => 'refused');
        const frame = url => new Promise(done => {
            const f = document.createElement('iframe');
            f.onload = () => { try { done('read:' + f.contentDocument.body.innerText); }
                               catch (e) { done('refused'); } };
            // A frame the engine refuses may never load: after a while that counts as refused.
            setTimeout(() => done('refused'), 10000);
            f.src = url;
            document.body.appendChild(f);
        });
        const picture = url => new Promise(done => {
            const i = new Image();
            i.onload = () => done('loaded:' + i.naturalWidth);
            i.onerror = () => done('refused');
            i.src = url;
        });
    )";
    struct Attempt {
        const char* what;
        QString call;
        bool fromFilePage; // a file: page may show a picture of a file, which reads nothing
    };
    const Attempt attempts[] = {
        {"XMLHttpRequest of a file", "xhr('" + secretFile + "')", true},
        {"fetch of a file", "get('" + secretFile + "')", true},
        {"frame of a file", "frame('" + secretFile + "')", true},
        {"picture from a file", "picture('" + filePicture + "')", false},
        {"XMLHttpRequest of another book", "xhr('" + otherPage + "')", true},
        {"frame of another book", "frame('" + otherPage + "')", true},
    };
    const std::string filePage =
        QUrl::fromLocalFile(folder + "/reader.htm").toString(QUrl::FullyEncoded).toStdString();
    // The same attempts run from a book page and from a file: page in the book's folder.
    const std::string pages[] = {Address("/second.htm"), filePage};
    {
        QFile reader(folder + "/reader.htm");
        ASSERT_TRUE(reader.open(QIODevice::WriteOnly));
        reader.write("<html><head><title>Reader</title></head><body></body></html>");
    }
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(Load(page));
        for (const Attempt& attempt : attempts) {
            // From the file: page, attempts not marked fromFilePage are skipped.
            if (page == filePage && !attempt.fromFilePage)
                continue;
            const std::string result =
                JsLater("{" + helpers + attempt.call + ".then(r => window.result = r);}");
            // Passes when nothing secret came back and no picture loaded. rfind with position 0
            // looks for "loaded" only at the start.
            EXPECT_EQ(result.find("SECRET"), std::string::npos) << attempt.what << ": " << result;
            EXPECT_EQ(result.rfind("loaded", 0), std::string::npos) << attempt.what << ": " << result;
        }
    }
    // A page from elsewhere cannot read the book either.
    const QString ownPage = browser::ResUrlFromAddress(Address("/second.htm")).toString(QUrl::FullyEncoded);
    ASSERT_TRUE(Load("data:text/html,<title>Elsewhere</title>"));
    const std::string fromElsewhere =
        JsLater("{" + helpers + "xhr('" + ownPage + "').then(r => window.result = r);}");
    EXPECT_EQ(fromElsewhere.find("second"), std::string::npos) << fromElsewhere;

    ASSERT_TRUE(Load(Address("/second.htm")));
    // Relative names resolve against the book page's own address, and its own resources still
    // answer: status 200, and the picture 13 pixels wide.
    EXPECT_EQ(JsLater("{" + helpers + "xhr('links.htm').then(r => window.result = r.split(':')[0]);}"),
              "200");
    EXPECT_EQ(JsLater("{" + helpers + "picture('pic.png').then(r => window.result = r);}"), "loaded:13");
}

TEST_F(Browser, LinksAndSubresourcesResolveInsideTheFile) {
    ASSERT_TRUE(Load(Address("/links.htm")));
    // The picture is 13 pixels wide, the style sheet sets 37px and the script stores 6 * 7 = 42,
    // so each subresource came from the book.
    EXPECT_EQ(Js("document.getElementById('pic').naturalWidth").toInt(), 13);
    EXPECT_EQ(Js("getComputedStyle(document.getElementById('probe')).width").toString(), "37px");
    EXPECT_EQ(Js("window.scriptRan").toInt(), 42);

    // Upper-case stored names are found by lower-case links; escapes in links are decoded.
    for (const auto& [link, title] : {std::pair{"next", "Second"}, std::pair{"spaced", "Spaced"}}) {
        ASSERT_TRUE(Load(Address("/links.htm")));
        bool finished = false;
        // A click navigates without Navigate, so loadFinished is caught here directly.
        auto connection = QObject::connect(web_, &WebView::loadFinished, [&](bool) { finished = true; });
        Js(QString("document.getElementById('%1').click()").arg(link));
        ASSERT_TRUE(WaitUntil([&] { return finished; })) << link;
        QObject::disconnect(connection);
        EXPECT_EQ(Title(), title);
    }
    // The address holds the decoded blank of "my%20page.htm".
    EXPECT_TRUE(web_->currentUrl().endsWith("/guide.exe/my page.htm")) << web_->currentUrl().toStdString();
}

TEST_F(Browser, RangeRequestsAreAnsweredFromTheResource) {
    ASSERT_TRUE(Load(Address("/links.htm")));
    // The engine's fetch() knows no custom schemes in this Qt; XMLHttpRequest does.
    const std::string result = JsLater(R"(
        const get = (name, range) => new Promise(resolve => {
            const x = new XMLHttpRequest();
            x.open('GET', name);
            x.responseType = 'arraybuffer';
            if (range)
                x.setRequestHeader('Range', range);
            x.onload = () => resolve([x.status, new Uint8Array(x.response)]);
            x.onerror = () => resolve(['refused', null]);
            x.send();
        });
        (async () => {
            const [status, part] = await get('clip.webm', 'bytes=100-199');
            const [, all] = await get('CLIP.WEBM');
            const [missing] = await get('nothere.js');
            window.result = [status, part.length, all.length, part.every((b, i) => b === all[100 + i]),
                             missing].join();
        })())");
    const auto size = browsertest::ReadFile(WD_MEDIA_DIR "/clip.webm").size();
    // bytes=100-199 is inclusive, so 100 bytes come back under status 206. The whole file, asked
    // for in upper case, must match the fixture's size, and the missing name ends in the error
    // handler.
    EXPECT_EQ(result, QString("206,100,%1,true,refused").arg(size).toStdString());
}

TEST_F(Browser, VideoPlaysAndSeeksToItsMiddleAndAudioPlays) {
    ASSERT_TRUE(Load(Address("/media.htm")));
    // Seeks to half the duration once playing. The seeked handler checks the position to within
    // 0.25 s, readyState 2 or more, no error and a duration of 2.0 s.
    EXPECT_EQ(JsLater(R"(
        const v = document.getElementById('v');
        v.play().then(() => {
            v.addEventListener('seeked', () => {
                window.result = [Math.abs(v.currentTime - v.duration / 2) < 0.25, v.readyState >= 2,
                                 v.error === null, v.duration.toFixed(1)].join();
            }, {once: true});
            v.currentTime = v.duration / 2;
        }, e => { window.result = 'play failed: ' + e; });)"),
              "true,true,true,2.0");
    // The first timeupdate after play shows whether the audio is moving on.
    EXPECT_EQ(JsLater(R"(
        const a = document.getElementById('a');
        a.play().then(() => {
            a.addEventListener('timeupdate', () => {
                window.result = [a.currentTime > 0, a.error === null, !a.paused].join();
            }, {once: true});
        }, e => { window.result = 'play failed: ' + e; });)"),
              "true,true,true");
}

// Each container the engine plays, made by ffmpeg now: from inside a book it plays, reports its
// length and seeks near its end exactly as the same file does from a plain file page. Ogg Vorbis as
// ffmpeg writes it by default starts at a negative time, which this engine refuses from a file too.
TEST_F(Browser, EveryContainerPlaysAndSeeksInTheBookAsFromAPlainFile) {
    // A 6 s, 440 Hz tone and a 6 s, 160×120 test picture at 25 frames a second are the sources for
    // every file.
    const QStringList tone = {"-f", "lavfi", "-i", "sine=f=440:d=6"};
    const QStringList picture = {"-f", "lavfi", "-i", "testsrc=s=160x120:r=25:d=6"};
    const struct {
        const char* name;
        QStringList arguments;
        bool plays;
    } media[] = {
        {"vorbis.ogg", tone + QStringList{"-c:a", "libvorbis", "-avoid_negative_ts", "make_zero"}, true},
        {"vorbis-as-ffmpeg-writes.oga", tone + QStringList{"-c:a", "libvorbis"}, false},
        {"opus.opus", tone + QStringList{"-c:a", "libopus", "-b:a", "128k"}, true},
        {"theora.ogv", picture + QStringList{"-c:v", "libtheora", "-q:v", "7"}, true},
        {"vp8.webm", picture + tone + QStringList{"-c:v", "libvpx", "-b:v", "400k", "-c:a", "libvorbis"},
         true},
        {"vp9.webm", picture + tone + QStringList{"-c:v", "libvpx-vp9", "-b:v", "300k", "-c:a", "libopus"},
         true},
        {"h264.mp4", picture + tone + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"},
         true},
        {"aac.m4a", tone + QStringList{"-c:a", "aac", "-b:a", "128k"}, true},
        {"mp3.mp3", tone + QStringList{"-c:a", "libmp3lame", "-b:a", "192k"}, true},
        {"wav.wav", tone + QStringList{"-c:a", "pcm_s16le"}, true},
        {"flac.flac", tone + QStringList{"-c:a", "flac"}, true},
    };
    QTemporaryDir plain;
    ASSERT_TRUE(plain.isValid());
    std::vector<BookResource> resources = {Content("player.htm", Page("Player", ""))};
    QStringList names;
    for (const auto& m : media) {
        QProcess ffmpeg;
        // -y overwrites, -v error keeps only errors for the failure message, and -shortest ends
        // the file with its shortest stream.
        ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + m.arguments +
                                   QStringList{"-shortest", plain.filePath(m.name)});
        // Up to 120000 ms for each file.
        ASSERT_TRUE(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0)
            << m.name << ": " << ffmpeg.readAllStandardError().toStdString();
        // The same bytes go into the book under the upper-cased name Content gives, and the probe
        // asks for them in lower case.
        resources.push_back(Content(m.name, browsertest::ReadFile(plain.filePath(m.name).toStdString())));
        names << QString("'%1'").arg(m.name);
    }
    const std::string book = QFile::encodeName(plain.filePath("media.exe")).toStdString();
    browsertest::MakeBook(book, resources);
    {
        QFile page(plain.filePath("player.htm"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        // The player page as a plain file beside the media, for the comparison run.
        page.write(Page("Player", "").c_str());
    }
    // Plays each file in turn, seeks to 0.3 s before its end and says what came of it.
    const QString probe = "window.files = [" + names.join(',') + R"(];
        (async () => {
            const out = [];
            for (const name of window.files) {
                const m = document.createElement(/\.(ogv|webm|mp4)$/.test(name) ? 'video' : 'audio');
                document.body.appendChild(m);
                out.push(name + ' ' + await new Promise(done => {
                    m.onerror = () => done('refused ' + (m.error ? m.error.code : ''));
                    m.src = name;
                    m.play().then(() => {
                        m.addEventListener('seeked', () => done(
                            'played ' + m.duration.toFixed(1) + ' seeked ' + (m.duration - m.currentTime).toFixed(1)),
                            {once: true});
                        m.currentTime = m.duration - 0.3;
                    }, e => done('refused ' + e.name));
                }));
                m.remove();
            }
            window.result = out.join('\n');
        })();)";

    // The media book is served only while it is the own book, and the suite's book is set back
    // right after the probe.
    browser::SetOwnBook(book);
    ASSERT_TRUE(Load("RES://" + book + "/player.htm"));
    // One line per file, in the order of `media`.
    const QStringList fromBook = QString::fromStdString(JsLater(probe)).split('\n');
    browser::SetOwnBook(QFile::encodeName(*bookPath_).toStdString());

    QWebEngineProfile profile; // off the record, as the book's
    // Lets play() start from a script without a click.
    profile.settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    // Shown, as the book's is: a page out of sight pauses a video without sound.
    QWebEngineView fileView;
    auto* filePage = new QWebEnginePage(&profile, &fileView);
    fileView.setPage(filePage);
    fileView.resize(320, 240);
    fileView.show();
    bool loaded = false;
    QObject::connect(filePage, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
    filePage->load(QUrl::fromLocalFile(plain.filePath("player.htm")));
    ASSERT_TRUE(WaitUntil([&] { return loaded; }));
    // The same probe run in the file page, through JsLater's page argument.
    const QStringList fromFile = QString::fromStdString(JsLater(probe, filePage)).split('\n');

    ASSERT_EQ(fromBook.size(), static_cast<qsizetype>(std::size(media))) << fromBook.join(", ").toStdString();
    ASSERT_EQ(fromFile.size(), fromBook.size()) << fromFile.join(", ").toStdString();
    for (std::size_t i = 0; i < std::size(media); ++i) {
        const auto at = static_cast<qsizetype>(i);
        // Each file must give the same line from the book as from the plain file.
        EXPECT_EQ(fromBook[at].toStdString(), fromFile[at].toStdString()) << "in the book and from a file";
        // "played 6.0 seeked 0.3" means the file played its full 6 s and sought to 0.3 s before
        // its end. Only the Vorbis file written with a negative start is expected not to.
        EXPECT_EQ(fromBook[at].startsWith(QString(media[i].name) + " played 6.0 seeked 0.3"), media[i].plays)
            << fromBook[at].toStdString();
    }
}

TEST_F(Browser, HistoryEndsChangeNothing) {
    ASSERT_TRUE(Load(Address("/solid.htm")));
    // At the first entry, back starts no load.
    web_->GoBack(); // nothing earlier
    ASSERT_TRUE(Load(Address("/second.htm")));
    web_->GoForward(); // nothing later
    EXPECT_EQ(Title(), "Second");
    // Two entries: neither end added one or dropped one.
    EXPECT_EQ(web_->view()->history()->count(), 2);

    bool finished = false;
    auto connection = QObject::connect(web_, &WebView::loadFinished, [&](bool) { finished = true; });
    web_->GoBack();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_EQ(Title(), "Solid");
    finished = false;
    web_->GoForward();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_EQ(Title(), "Second");
    finished = false;
    // A refresh reloads the same entry, so the count stays at 2.
    web_->Refresh();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    QObject::disconnect(connection);
    EXPECT_EQ(Title(), "Second");
    EXPECT_EQ(web_->view()->history()->count(), 2);
}

TEST_F(Browser, CtrlFSentToTheFocusOpensTheFindDialog) {
    ASSERT_TRUE(Load(Address("/links.htm")));
    // Focus starts on the button, so TakeFocus has to move it into the page.
    button_->setFocus(); // a strip button had the focus
    ASSERT_EQ(QApplication::focusWidget(), button_);
    web_->TakeFocus();
    // A real keystroke to the focused widget, rather than a call on the dialog.
    ASSERT_TRUE(browser::SendKeystroke(Qt::Key_F, Qt::ControlModifier));
    ASSERT_TRUE(WaitUntil([&] { return web_->findDialog() && web_->findDialog()->isVisible(); }));

    browser::FindDialog* find = web_->findDialog();
    int active = -1, matches = -1;
    // searched reports the active match, counted from 1, and the number of matches.
    QObject::connect(find, &browser::FindDialog::searched, [&](int a, int n) {
        active = a;
        matches = n;
    });
    find->findText()->setText("apple");
    const auto search = [&](bool matchCase, bool backward) {
        matches = -1;
        find->matchCase()->setChecked(matchCase);
        backward ? find->FindPrevious() : find->FindNext();
        EXPECT_TRUE(WaitUntil([&] { return matches >= 0; }));
    };
    search(false, false);
    // "apple Apple apple" holds three matches when case is ignored, and the first search lands on
    // the first.
    EXPECT_EQ(matches, 3);
    EXPECT_EQ(active, 1);
    search(false, false);
    EXPECT_EQ(active, 2);
    // Going backward from the second match goes to the first.
    search(false, true);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(find->status()->text().toStdString(), "1 of 3 matches");
    // Letter case counts from here on: "Apple" is no match; next moves on among the two others.
    search(true, false);
    EXPECT_EQ(matches, 2);
    const int first = active;
    search(true, false);
    EXPECT_EQ(matches, 2);
    // With case counted, two matches remain, and next from either one gives the other: 3 - 1 = 2,
    // 3 - 2 = 1.
    EXPECT_EQ(active, 3 - first);
    find->findText()->setText("pear");
    search(true, false);
    EXPECT_EQ(matches, 0);
    EXPECT_EQ(find->status()->text().toStdString(), "No matches");
    find->reject();
    EXPECT_FALSE(find->isVisible());
}

TEST_F(Browser, CtrlPSentToTheFocusOpensOnePrintDialog) {
    ASSERT_TRUE(Load(Address("/second.htm")));
    web_->TakeFocus();
    ASSERT_TRUE(browser::SendKeystroke(Qt::Key_P, Qt::ControlModifier));
    browser::PrintHandler* print = web_->printHandler();
    ASSERT_TRUE(WaitUntil([&] { return print->dialog() && print->dialog()->isVisible(); }));
    QPrintDialog* first = print->dialog();
    // busy holds while the dialog is open and clears when the dialog is rejected.
    EXPECT_TRUE(print->busy());

    // A second Ctrl+P while the dialog is open opens no second one.
    web_->TakeFocus();
    browser::SendKeystroke(Qt::Key_P, Qt::ControlModifier);
    Js("1"); // a round trip through the page, after the posted keys
    QCoreApplication::processEvents();
    // Still the first dialog, and only one QPrintDialog among the window's children.
    EXPECT_EQ(print->dialog(), first);
    EXPECT_EQ(window_->findChildren<QPrintDialog*>().size(), 1);

    first->reject();
    EXPECT_FALSE(print->busy());

    // What accepting does: the page goes to the printer.
    QTemporaryDir out;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(out.filePath("page.pdf"));
    bool printed = false, ok = false;
    QObject::connect(print, &browser::PrintHandler::printed, [&](bool result) {
        printed = true;
        ok = result;
    });
    // PrintOn prints on the given printer without a dialog. A second call while the first runs
    // returns false.
    ASSERT_TRUE(print->PrintOn(&pdf));
    EXPECT_FALSE(print->PrintOn(&pdf)) << "a print while one runs";
    ASSERT_TRUE(WaitUntil([&] { return printed; }));
    EXPECT_TRUE(ok);
    // A PDF file starts with the "%PDF" header.
    EXPECT_EQ(browsertest::ReadFile(out.filePath("page.pdf").toStdString()).substr(0, 4), "%PDF");
}

// The reader picks "Print to File (PDF)", a range and a file in the real dialog, with a page layout of
// their own in the printer: the file holds the text of exactly those sheets, on that layout.
TEST_F(Browser, PrintToPdfFileKeepsTheTextWithTheDialogsLayoutAndRange) {
    ASSERT_TRUE(Load(Address("/sheets.htm")));
    browser::PrintHandler* print = web_->printHandler();
    // Letter across, with a 30 mm left margin, set in the printer before the dialog opens.
    print->printer()->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                                                QMarginsF(30, 10, 10, 10), QPageLayout::Millimeter));
    web_->OpenPrintDialog();
    ASSERT_TRUE(WaitUntil([&] { return print->dialog() && print->dialog()->isVisible(); }));
    QPrintDialog* dialog = print->dialog();
    // The dialog's own widgets are found by their object names and set as the reader would set
    // them.
    auto* printers = dialog->findChild<QComboBox*>("printers");
    ASSERT_NE(printers, nullptr);
    const int pdf = printers->findText("Print to File (PDF)");
    ASSERT_GE(pdf, 0);
    printers->setCurrentIndex(pdf);
    QTemporaryDir out;
    const QString file = out.filePath("sheets.pdf");
    dialog->findChild<QLineEdit*>("filename")->setText(file);
    dialog->findChild<QRadioButton*>("printRange")->setChecked(true);
    // Pages 2 to 4 of the six sheets.
    dialog->findChild<QSpinBox*>("to")->setValue(4);
    dialog->findChild<QSpinBox*>("from")->setValue(2);
    bool printed = false, ok = false;
    QObject::connect(print, &browser::PrintHandler::printed, [&](bool result) {
        printed = true;
        ok = result;
    });
    QPushButton* printButton = nullptr;
    for (auto* button : dialog->findChildren<QPushButton*>()) {
        // "&" marks the mnemonic in the button's text, so it is removed before the comparison.
        if (button->text().remove('&') == "Print")
            printButton = button;
    }
    ASSERT_NE(printButton, nullptr);
    printButton->click(); // the dialog checks its fields and sets the printer up, as for the reader
    ASSERT_TRUE(WaitUntil([&] { return printed; }));
    EXPECT_TRUE(ok);
    // printing is over once printed has been emitted.
    EXPECT_FALSE(print->printing());

    EXPECT_TRUE(testsupport::PdfEndsWhole(file));
    // The range 2–4 gives three pages. Letter across is 11 × 72 = 792 by 8.5 × 72 = 612 points.
    EXPECT_EQ(testsupport::PdfInfo(file, "Pages"), "3");
    EXPECT_TRUE(testsupport::PdfInfo(file, "Page size").startsWith("792 x 612 pts")) // Letter across
        << testsupport::PdfInfo(file, "Page size").toStdString();
    const QString text = testsupport::PdfText(file);
    // Only the markers of sheets 2, 3 and 4 may appear in the text.
    for (int sheet = 1; sheet <= 6; ++sheet)
        EXPECT_EQ(text.contains(QString("sheet%1marker").arg(sheet)), sheet >= 2 && sheet <= 4)
            << sheet << ": " << text.toStdString();
    // The text starts at the 30 mm margin (85 points) plus the page's own few points.
    const double left = testsupport::PdfLeftmostWord(file);
    EXPECT_GE(left, 85.0);
    EXPECT_LT(left, 100.0);
}

// Anything but a colour PDF file gets the engine's sheets painted onto it, as a printer does; a
// grey-scale file is the case that runs without a printer. A page range there must end too.
TEST_F(Browser, PrintOnAnythingButAPdfFileGetsThePaintedSheets) {
    ASSERT_TRUE(Load(Address("/sheets.htm")));
    browser::PrintHandler* print = web_->printHandler();
    bool written = false, printed = false, ok = false;
    // pdfPrintingFinished comes only when the engine writes the PDF itself, so it must stay silent
    // on the painted path.
    QObject::connect(web_->view(), &QWebEngineView::pdfPrintingFinished, [&] { written = true; });
    QObject::connect(print, &browser::PrintHandler::printed, [&](bool result) {
        printed = true;
        ok = result;
    });
    QTemporaryDir out;
    struct Case {
        int from, to;
        const char* pages;
    };
    // 0, 0 means no range and all six sheets; 2 to 4 gives three.
    for (const Case c : {Case{0, 0, "6"}, Case{2, 4, "3"}}) {
        SCOPED_TRACE(c.pages);
        const QString file = out.filePath(QString("grey-%1.pdf").arg(c.pages));
        QPrinter grey(QPrinter::HighResolution);
        grey.setOutputFormat(QPrinter::PdfFormat);
        grey.setOutputFileName(file);
        grey.setColorMode(QPrinter::GrayScale);
        // A5 across with no margins: 210 mm by 148 mm, that is 210 / 25.4 × 72 ≈ 595 by 148 / 25.4
        // × 72 ≈ 420 points.
        grey.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF()));
        if (c.from > 0)
            grey.setFromTo(c.from, c.to);
        // Both flags are reset for each case, since the connections stay for the whole loop.
        printed = written = false;
        ASSERT_TRUE(print->PrintOn(&grey));
        // printing is already true when PrintOn returns, before the sheets are done.
        EXPECT_TRUE(print->printing());
        ASSERT_TRUE(WaitUntil([&] { return printed; }));
        EXPECT_TRUE(ok);
        EXPECT_FALSE(written) << "the engine wrote the file, in colour";
        // busy has cleared by the time printed is emitted.
        EXPECT_FALSE(print->busy());
        EXPECT_TRUE(testsupport::PdfEndsWhole(file));
        EXPECT_EQ(testsupport::PdfInfo(file, "Pages"), c.pages);
        EXPECT_TRUE(testsupport::PdfInfo(file, "Page size").startsWith("595 x 420 pts")) // A5 across
            << testsupport::PdfInfo(file, "Page size").toStdString();
    }
}

// A print that cannot be written says so, and Exit, which waits for a running print, still ends.
TEST_F(Browser, APrintThatFailsSaysSo) {
    ASSERT_TRUE(Load(Address("/sheets.htm")));
    // Message boxes shown during the test are read back from its msgBoxes.
    testsupport::ScriptedDesktop desktop;
    browser::PrintHandler* print = web_->printHandler();
    int printed = 0;
    bool ok = true;
    QObject::connect(print, &browser::PrintHandler::printed, [&](bool result) {
        ++printed;
        ok = result;
    });
    QTemporaryDir out;
    // The folder "missing" never exists, so the PDF cannot be written.
    const QString file = out.filePath("missing/sheets.pdf");
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(file);
    ASSERT_TRUE(print->PrintOn(&pdf));
    // Returns once the print has ended; printed has then been emitted once, with false.
    print->WaitForPrint(); // what Exit does
    EXPECT_FALSE(print->printing());
    EXPECT_EQ(printed, 1);
    EXPECT_FALSE(ok);
    ASSERT_EQ(desktop.msgBoxes.size(), 1u);
    // The message names the file that could not be written.
    EXPECT_EQ(desktop.msgBoxes[0].text, "The page could not be printed to " + file.toStdString() + ".");
    EXPECT_EQ(desktop.msgBoxes[0].icon, platform::MsgIcon::Exclamation);
}

// With printing forbidden neither Ctrl+P in the page nor window.print() opens the print dialog.
TEST_F(Browser, ForbiddenPrintingOpensNoPrintDialog) {
    ASSERT_TRUE(Load(Address("/printing.htm")));
    // Set after the load. Both ways of asking to print must then be refused.
    web_->ForbidPrinting();
    int refused = 0;
    QObject::connect(web_, &WebView::printRefused, [&] { ++refused; });
    bool opened = false;
    QObject::connect(web_->printHandler(), &browser::PrintHandler::dialogOpened, [&] { opened = true; });

    web_->TakeFocus();
    ASSERT_TRUE(browser::SendKeystroke(Qt::Key_P, Qt::ControlModifier));
    // Each refusal is counted through printRefused, which shows the request arrived.
    ASSERT_TRUE(WaitUntil([&] { return refused == 1; })) << "Ctrl+P never reached the browser";
    Js("window.print()");
    ASSERT_TRUE(WaitUntil([&] { return refused == 2; })) << "window.print() never reached the browser";
    // Gives any dialog a refused request might still open its chance to show.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(web_->printHandler()->dialog(), nullptr);
    EXPECT_TRUE(window_->findChildren<QPrintDialog*>().empty());
}

// A real right click on the page: without the protection the menu offers only working items and
// "View page source" shows the source; the protection of modes 1 and 3 keeps the menu away.
TEST_F(Browser, RightClickMenuAsTheProtectionModeAllows) {
    QWebEnginePage* page = web_->view()->page();
    // Mode 0 is the page without protection; modes 1 and 3 carry the protection as the build
    // writes it.
    for (const char* mode : {"0", "1", "3"}) {
        SCOPED_TRACE(std::string("mode ") + mode);
        ASSERT_TRUE(Load(Address(std::string("/menu") + mode + ".htm")));
        ASSERT_EQ(Title(), "Menu");
        // Records whether the contextmenu event arrived with its default already prevented.
        Js("window.seen = null; window.addEventListener('contextmenu',"
           " e => window.seen = e.defaultPrevented ? 'prevented' : 'offered');");
        // The view's focus proxy is the widget that takes the engine's input, so the mouse events
        // are sent to it.
        QWidget* input = web_->view()->focusProxy();
        ASSERT_NE(input, nullptr);
        const QPoint at(input->width() / 2, input->height() / 2);
        QTest::mouseMove(input, at);
        QTest::mousePress(input, Qt::RightButton, {}, at);
        QTest::mouseRelease(input, Qt::RightButton, {}, at);
        QString seen;
        // Assigns inside the wait, so `seen` keeps the last answer.
        ASSERT_TRUE(WaitUntil([&] { return !(seen = Js("window.seen").toString()).isEmpty(); }))
            << "the right click never reached the page";
        if (std::string(mode) != "0") {
            EXPECT_EQ(seen, "prevented");
            // The page has refused the menu; anything still on its way shows within this time.
            (void)testsupport::WaitFor(
                "a context menu the page refused", [] { return ShownMenu() != nullptr; },
                std::chrono::milliseconds(2000));
            EXPECT_EQ(ShownMenu(), nullptr);
            continue;
        }
        EXPECT_EQ(seen, "offered");
        // Without protection a menu has to appear; it may open a little after the event.
        ASSERT_TRUE(WaitUntil([] { return ShownMenu() != nullptr; })) << "no context menu";
        QMenu* menu = ShownMenu();
        const QList<QAction*> items = menu->actions();
        // The menu leaves out Save page and Inspect, keeps View source, and has no separator at
        // either end.
        for (auto missing : {QWebEnginePage::SavePage, QWebEnginePage::InspectElement})
            EXPECT_FALSE(items.contains(page->action(missing))) << menu->actions().size();
        ASSERT_TRUE(items.contains(page->action(QWebEnginePage::ViewSource)));
        EXPECT_FALSE(items.front()->isSeparator());
        EXPECT_FALSE(items.back()->isSeparator());
        menu->close();
        // Triggering the page's own action opens the source window.
        page->action(QWebEnginePage::ViewSource)->trigger();
        ASSERT_TRUE(WaitUntil([&] { return web_->sourceWindow() && web_->sourceWindow()->isVisible(); }))
            << "no page-source window";
        QString source;
        EXPECT_TRUE(WaitUntil([&] {
            // toPlainText answers through its callback. Processing events for up to 100 ms lets
            // the answer arrive before the check.
            web_->sourceWindow()->page()->toPlainText([&](const QString& text) { source = text; });
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            return source.contains("<p>source marker 7731</p>");
        })) << source.toStdString();
        // The source window's own menu leaves out the same items.
        QWebEngineView* sourceView = web_->sourceWindow();
        QWidget* sourceInput = sourceView->focusProxy();
        ASSERT_NE(sourceInput, nullptr);
        const QPoint middle(sourceInput->width() / 2, sourceInput->height() / 2);
        QTest::mouseMove(sourceInput, middle);
        QTest::mousePress(sourceInput, Qt::RightButton, {}, middle);
        QTest::mouseRelease(sourceInput, Qt::RightButton, {}, middle);
        ASSERT_TRUE(WaitUntil([] { return ShownMenu() != nullptr; }))
            << "no context menu in the source window";
        const QList<QAction*> sourceItems = ShownMenu()->actions();
        EXPECT_FALSE(sourceItems.isEmpty());
        for (auto missing : {QWebEnginePage::SavePage, QWebEnginePage::InspectElement})
            EXPECT_FALSE(sourceItems.contains(sourceView->page()->action(missing))) << missing;
        // Both are closed before the next mode, so ShownMenu finds no leftover menu.
        ShownMenu()->close();
        web_->sourceWindow()->close();
    }
}

TEST_F(Browser, TwipRectPlacesTheBrowser) {
    // Pixels are twips divided by 15: 15, 870, 1530 and 690 give 1, 58, 102 and 46.
    const struct {
        double left, top, width, height;
        QRect expected;
    } cases[] = {
        {15, 870, 1530, 690, QRect(1, 58, 102, 46)},
        {-150, 750, 7980, 3000, QRect(-10, 50, 532, 200)},
        {0, 0, -15, 600, QRect(0, 0, 532, 40)}, // a negative width is refused
        {30, 30, 300, -1, QRect(2, 2, 20, 40)},
    };
    for (const auto& c : cases) {
        // A refused width or height keeps the one before it: -15 keeps 532, and -1 keeps 600 / 15
        // = 40.
        web_->SetTwipRect(c.left, c.top, c.width, c.height);
        EXPECT_EQ(web_->geometry(), c.expected)
            << c.left << " " << c.top << " " << c.width << " " << c.height;
        // Left and top read back exactly as set, even when negative.
        EXPECT_EQ(web_->LeftTwips(), c.left);
        EXPECT_EQ(web_->TopTwips(), c.top);
    }
    // Width and height read back the last accepted values, 300 and 600.
    EXPECT_EQ(web_->WidthTwips(), 300);
    EXPECT_EQ(web_->HeightTwips(), 600);
}

} // namespace
