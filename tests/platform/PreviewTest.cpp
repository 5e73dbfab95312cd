// The preview browser: shows local files, follows no link itself and reads no device or oversized resource.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScriptedDialogs.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtPreview.h"

namespace pendrel {
namespace {

// Opens the resource loader for tests.
class TTestBrowser : public TPreviewBrowser {
public:
    using TPreviewBrowser::loadResource;
};

// Each test gets a fresh folder under /tmp and a THeadlessShell installed as the shell service.
// TearDown puts the previous service back, so no test leaks its shell into the next one.
class PreviewBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the trailing XXXXXX in place, so the pattern must be a writable
        // array. On success the array holds the created folder's path.
        char pattern[] = "/tmp/pendrel-preview-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        FDir = pattern;
        // The raw pointer is taken before the move so tests can still read OpenedUrls once the
        // service owns the object.
        auto shell = std::make_unique<THeadlessShell>();
        Shell = shell.get();
        FPrevious = SetShellService(std::move(shell));
    }
    void TearDown() override
    {
        // The earlier service is restored first. The folder is then removed through the shell,
        // with single quotes around the path mkdtemp built.
        SetShellService(std::move(FPrevious));
        std::system(("rm -rf '" + FDir + "'").c_str());
    }
    // Write returns the full path even when the open fails. The EXPECT records the failure, and
    // the later checks then fail instead of crashing.
    std::string Write(const std::string& Name, const std::string& Bytes) const
    {
        const std::string name = FDir + "/" + Name;
        FILE* f = std::fopen(name.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(Bytes.data(), 1, Bytes.size(), f);
            std::fclose(f);
        }
        return name;
    }

    THeadlessShell* Shell = nullptr;
    std::string FDir;

private:
    std::unique_ptr<IShellService> FPrevious;
};

// The page links to a sibling file and has images pointing at a device and at a remote address.
// Showing it must still render its text.
TEST_F(PreviewBrowser, ShowsAFileAndFollowsNoLink)
{
    const std::string page =
        Write("Preview.html", "<html><body><p>Hello</p><a href=\"other.html\">next</a>"
                              "<img src=\"/dev/zero\"><img src=\"http://example.org/x.png\"></body></html>");
    Write("other.html", "<p>Other</p>");
    TTestBrowser browser;
    browser.ShowFile(page);
    EXPECT_TRUE(browser.toPlainText().contains("Hello"));
    // The source is kept to prove that no later click navigates away.
    const QUrl shown = browser.source();

    // A click on a local link is answered with an information message, which the scripted dialogs
    // accept with OK, and the page stays where it was.
    auto dialogs = TScriptedDialogs::Install();
    dialogs->AnswerMessageDlg(mrOk);
    emit browser.anchorClicked(QUrl("other.html"));
    EXPECT_EQ(browser.source(), shown);
    EXPECT_TRUE(browser.toPlainText().contains("Hello"));
    EXPECT_EQ(dialogs->LastCall().DlgType, TMsgDlgType::mtInformation);

    // A web address goes to the shell exactly once, unchanged and with its query, while the page
    // itself stays put.
    emit browser.anchorClicked(QUrl("https://example.org/a?b=c"));
    EXPECT_EQ(Shell->OpenedUrls, std::vector<std::string>{"https://example.org/a?b=c"});
    EXPECT_EQ(browser.source(), shown);
}

TEST_F(PreviewBrowser, LinkHandlerMayBeReplaced)
{
    TTestBrowser browser;
    std::vector<std::string> clicked;
    // Setting OnLinkClicked replaces the default handling, so the shell opens nothing and the URL
    // arrives as the same string.
    browser.OnLinkClicked = [&](const std::string& Url) { clicked.push_back(Url); };
    emit browser.anchorClicked(QUrl("mailto:a@b.c"));
    EXPECT_EQ(clicked, std::vector<std::string>{"mailto:a@b.c"});
    EXPECT_TRUE(Shell->OpenedUrls.empty());
}

TEST_F(PreviewBrowser, ReadsOnlyBoundedRegularLocalFiles)
{
    const std::string page = Write("Preview.html", "<p>x</p>");
    const std::string picture = Write("pic.png", "PNGDATA");
    const std::string huge = Write("huge.css", "");
    // truncate grows the empty file to one byte over MaxResourceSize without writing data, so it
    // is refused on size alone.
    ASSERT_EQ(truncate(huge.c_str(), TPreviewBrowser::MaxResourceSize + 1), 0);
    // A FIFO would block a reader. It is listed below among the refused resources because it is
    // not a regular file.
    ASSERT_EQ(mkfifo((FDir + "/pipe.css").c_str(), 0644), 0);
    TTestBrowser browser;
    browser.ShowFile(page);
    // A relative name resolves against the shown page's folder, so ShowFile must come first. The
    // bytes come back unchanged.
    EXPECT_EQ(browser.loadResource(QTextDocument::ImageResource, QUrl("pic.png")).toByteArray(), "PNGDATA");
    EXPECT_EQ(browser.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(QString::fromStdString(picture)))
                  .toByteArray(),
              "PNGDATA");
    // Each entry must yield an invalid QVariant: the device by plain path and by file URL, the
    // FIFO, the oversized file, a remote URL, a missing file and a folder. The URL is streamed
    // into any failure message.
    const QUrl refused[] = {QUrl("/dev/zero"), QUrl::fromLocalFile("/dev/zero"), QUrl("pipe.css"), QUrl("huge.css"),
                            QUrl("http://example.org/pic.png"), QUrl("missing.png"), QUrl(".")};
    for (const QUrl& url : refused)
        EXPECT_FALSE(browser.loadResource(QTextDocument::StyleSheetResource, url).isValid())
            << url.toString().toStdString();
}

// ShowFile throws EFOpenError for a folder, a device and a missing file alike.
TEST_F(PreviewBrowser, ShowFileRefusesWhatIsNoRegularFile)
{
    TTestBrowser browser;
    EXPECT_THROW(browser.ShowFile(FDir), EFOpenError);
    EXPECT_THROW(browser.ShowFile("/dev/zero"), EFOpenError);
    EXPECT_THROW(browser.ShowFile(FDir + "/missing.html"), EFOpenError);
}

} // namespace
} // namespace pendrel
