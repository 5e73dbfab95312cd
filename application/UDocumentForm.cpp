// The document window base: caption, file name, modified flag and close question shared by every document kind.
#include "application/UDocumentForm.h"

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include "application/UMain.h"
#include "editor/view/EasyEditor.h"
#include "platform/AppShell.h"
#include "platform/Guard.h"
#include "platform/qt/QtMainWindowHost.h"

namespace pendrel {

TDocumentForm::TDocumentForm(TMain& Main, const char* ClassName, const char* Name, QWidget* Parent)
    : QWidget(Parent), FMain(Main)
{
    setObjectName(Name);
    // The root gets this widget and the class name, and takes the same name as the widget.
    FRoot = std::make_unique<TFormRoot>(this, ClassName);
    FRoot->SetName(Name);
}

TDocumentForm::~TDocumentForm() = default;

bool TDocumentForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // Presses during teardown are ignored, since FMain's menu must not be reached then.
    if (Event->type() == QEvent::MouseButtonPress && !FDestroying) {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->button() == Qt::RightButton) {
            const QPoint at = mouse->globalPosition().toPoint();
            // The popup is queued so that it opens after this press has finished delivery; popup
            // and at are captured by value.
            if (QMenu* popup = FMain.Host().Menu("uiBarPopupMenu"))
                QMetaObject::invokeMethod(popup, [popup, at] { popup->popup(at); }, Qt::QueuedConnection);
        }
    }
    // The base filter does not consume the event, so the view still receives the press.
    return QWidget::eventFilter(Watched, Event);
}

void TDocumentForm::SetModified(bool Value)
{
    // Panel 0 is reset to StatusReady on every call, even when the flag does not change.
    if (FMain.StatusText(0) != StatusReady)
        FMain.SetStatusText(0, StatusReady);
    if (Value == FModified)
        return;
    // With a read-only main editor, the flag is left as it is and only panel 3 is written.
    if (MainEditor() && MainEditor()->ReadOnly()) {
        FMain.SetStatusText(3, "Not Modified");
        return;
    }
    FModified = Value;
    FMain.SetStatusText(3, Value ? "Modified" : "Not modified");
}

void TDocumentForm::FormCloseQuery(bool& CanClose)
{
    CanClose = true;
    // An unmodified document closes without a question.
    if (!FModified)
        return;
    // The question names the file, or the caption while the document has never been saved.
    const std::string name = SaveDialog.FileName.empty() ? FCaption : SaveDialog.FileName;
    const int answer = MessageDlg("Save changes to \"" + name + "\"", TMsgDlgType::mtConfirmation,
                                  {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, 0);
    if (answer == mrYes) {
        // The asked document is the one saved, whichever tab is active.
        QPointer<TDocumentForm> self(this);
        try {
            FMain.SaveDocument(*this);
        } catch (const EAbort&) {
            CanClose = false;
            return;
        } catch (const std::exception& e) {
            HandleException(e);
            CanClose = false;
            return;
        }
        // The window closes only if the save really cleared the modified flag.
        CanClose = self && !self->FModified;
    } else if (answer != mrNo) {
        // Any answer but Yes or No, such as Cancel, keeps the window open.
        CanClose = false;
    }
}

} // namespace pendrel
