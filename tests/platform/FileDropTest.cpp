// File drop: local files dropped on a window are handed over in order; other drags are refused.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/Guard.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtFileDrop.h"

namespace pendrel {
namespace {

class FileDrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Target owns the drop target created below, so both go away when Target is destroyed.
        Target = std::make_unique<QWidget>();
        Drop = new TFileDropTarget(*Target);
        // Each drop appends its list of files, so Dropped.size() counts the drops.
        Drop->OnDrop = [this](const std::vector<std::string>& Files) { Dropped.push_back(Files); };
    }

    bool Enter(const QMimeData& Data, Qt::DropActions Actions)
    {
        QDragEnterEvent enter(QPoint(5, 5), Actions, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Target.get(), &enter);
        // Accepted means the target will take this drag.
        return enter.isAccepted();
    }
    // A drop as the toolkit delivers it: after the drag entered.
    bool DropOn(const QMimeData& Data, Qt::DropActions Actions)
    {
        Enter(Data, Actions);
        QDropEvent drop(QPointF(5, 5), Actions, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Target.get(), &drop);
        return drop.isAccepted();
    }

    std::unique_ptr<QWidget> Target;
    TFileDropTarget* Drop = nullptr;  // owned by the target
    std::vector<std::vector<std::string>> Dropped;
};

TEST_F(FileDrop, LocalFilesArriveInDeliveryOrder)
{
    // Creating the drop target turns on acceptDrops for the widget.
    EXPECT_TRUE(Target->acceptDrops());
    QMimeData data;
    // The http URL is not a local file and is skipped, while the other URLs keep their order.
    data.setUrls({QUrl::fromLocalFile("/tmp/z.txt"), QUrl("http://example.org/x.txt"),
                  QUrl::fromLocalFile(QString::fromUtf8("/tmp/\u00E9 t\u00E9.c")), QUrl::fromLocalFile("/tmp/-x")});
    EXPECT_TRUE(Enter(data, Qt::CopyAction | Qt::MoveAction));
    EXPECT_TRUE(DropOn(data, Qt::CopyAction | Qt::MoveAction));
    ASSERT_EQ(Dropped.size(), 1u);
    // A non-ASCII name arrives as UTF-8 bytes, and a name starting with "-" is passed on
    // unchanged.
    EXPECT_EQ(Dropped[0], (std::vector<std::string>{"/tmp/z.txt", "/tmp/\xC3\xA9 t\xC3\xA9.c", "/tmp/-x"}));
}

TEST_F(FileDrop, NamesKeepTheirBytes)
{
    QMimeData data;
    // In a raw uri-list, percent escapes decode to the exact bytes and %25 gives "%". localhost
    // counts as local, and a file URL on another host is left out.
    data.setData("text/uri-list", "file:///tmp/%FF%FE%20x.txt\r\nfile://localhost/tmp/b%25c.txt\r\n"
                                  "file://otherhost/share/c.txt\r\n");
    EXPECT_TRUE(DropOn(data, Qt::CopyAction));
    ASSERT_EQ(Dropped.size(), 1u);
    EXPECT_EQ(Dropped[0], (std::vector<std::string>{"/tmp/\xFF\xFE x.txt", "/tmp/b%c.txt"}));
}

TEST_F(FileDrop, OtherDragsAreRefused)
{
    QMimeData web;
    web.setUrls({QUrl("https://example.org/")});
    QMimeData text;
    text.setText("/tmp/a.txt");
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
    EXPECT_FALSE(Enter(web, Qt::CopyAction));
    EXPECT_FALSE(Enter(text, Qt::CopyAction));
    EXPECT_FALSE(Enter(file, Qt::MoveAction));  // the files are never moved away
    // A drag that allows linking is accepted for local files.
    EXPECT_TRUE(Enter(file, Qt::LinkAction));
    EXPECT_FALSE(DropOn(web, Qt::CopyAction));
    EXPECT_FALSE(DropOn(file, Qt::MoveAction));
    EXPECT_TRUE(Dropped.empty());
}

TEST_F(FileDrop, HandlerErrorsGoToTheGuard)
{
    std::vector<std::string> errors;
    SetApplicationExceptionHandler([&](const std::exception& E) { errors.push_back(E.what()); });
    // The handler throws, the exception reaches the application exception handler, and the drop is
    // still accepted.
    Drop->OnDrop = [](const std::vector<std::string>&) { throw Exception("File not found !"); };
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
    EXPECT_TRUE(DropOn(file, Qt::CopyAction));
    // The handler is reset before the checks, so the lambda capturing errors does not outlive the
    // test.
    SetApplicationExceptionHandler({});
    EXPECT_EQ(errors, std::vector<std::string>{"File not found !"});
}

} // namespace
} // namespace pendrel
