// The preview browser: shows a local file and hands clicked links to the URL rule instead of following them.
#include "platform/qt/QtPreview.h"

#include <QFile>
#include <QUrl>

#include "platform/AppShell.h"
#include "platform/FileFacts.h"
#include "platform/qt/QtGuard.h"
#include "platform/qt/QtText.h"

namespace pendrel {

TPreviewBrowser::TPreviewBrowser(QWidget* Parent) : QTextBrowser(Parent)
{
    // Both internal and external link following are off, so a click only raises anchorClicked. The
    // URL then goes to OnLinkClicked if it is set, otherwise to OpenSafeUrl.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    GuardedConnect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& Url) {
        const std::string text = FromQString(Url.toString());
        if (OnLinkClicked)
            OnLinkClicked(text);
        else
            OpenSafeUrl(text);
    });
}

void TPreviewBrowser::ShowFile(const std::string& FileName)
{
    // The check comes before setSource, which reads the file itself through loadResource.
    CheckRegularFile(FileName);
    setSource(QUrl::fromLocalFile(FileNameToQString(FileName)));
}

QVariant TPreviewBrowser::loadResource(int Type, const QUrl& Name)
{
    Q_UNUSED(Type);
    if (!Name.isLocalFile() && !Name.scheme().isEmpty())
        return {};
    QUrl url = Name;
    if (url.isRelative() && source().isLocalFile())
        url = source().resolved(Name);
    const QString local = url.isLocalFile() ? url.toLocalFile() : url.path();
    if (local.isEmpty())
        return {};
    const TFileFacts facts = GetFileFacts(FileNameFromQString(local));
    // Files that are not regular or exceed MaxResourceSize give an empty result, and the read
    // itself is capped at the same size.
    if (facts.Kind != TFileKind::fkRegular || facts.Size > MaxResourceSize)
        return {};
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(MaxResourceSize);
}

} // namespace pendrel
