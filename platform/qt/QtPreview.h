// The preview browser: shows a local file and hands clicked links to the URL rule instead of following them.
#pragma once

#include <QTextBrowser>

#include <cstdint>
#include <functional>
#include <string>

namespace pendrel {

class TPreviewBrowser : public QTextBrowser {
public:
    explicit TPreviewBrowser(QWidget* Parent = nullptr);

    // Shows a regular file; raises EFOpenError for a missing file, a folder or a device.
    void ShowFile(const std::string& FileName);

    // Largest file the preview reads, pictures and style sheets included.
    static constexpr int64_t MaxResourceSize = 32 * 1024 * 1024;

    // A clicked link (the URL as text). Default: the URL rule (web and mail targets open
    // through the shell, anything else is only shown).
    std::function<void(const std::string& Url)> OnLinkClicked;

protected:
    // Reads only regular local files of bounded size; nothing else is fetched.
    QVariant loadResource(int Type, const QUrl& Name) override;
};

} // namespace pendrel
