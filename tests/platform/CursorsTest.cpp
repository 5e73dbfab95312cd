// Numbered cursors: registered once, shown by the Qt window as their image, recorded by the headless one.
#include <gtest/gtest.h>

#include <QBitmap>
#include <QImage>

#include "platform/Cursors.h"
#include "platform/EditorHost.h"
#include "platform/qt/QtEditorHost.h"

using namespace pendrel;

namespace {

TCursorImage Square(int Hot)
{
    TCursorImage C;
    for (int y = 4; y < 12; ++y) {
        C.Mask[y] = 0x0FF00000u;
        C.Image[y] = y < 8 ? 0x0FF00000u : 0;
    }
    C.HotX = Hot;
    C.HotY = Hot;
    return C;
}

TEST(HeadlessHostCursors, RegisteredOnceAndRecorded)
{
    EXPECT_EQ(FindCursor(4101), nullptr);
    EXPECT_TRUE(RegisterCursor(4101, Square(5)));
    EXPECT_FALSE(RegisterCursor(4101, Square(9)));  // the first one stays
    ASSERT_NE(FindCursor(4101), nullptr);
    EXPECT_EQ(FindCursor(4101)->HotX, 5);
    // A hot spot off the image is clamped onto it.
    EXPECT_TRUE(RegisterCursor(4102, Square(40)));
    EXPECT_EQ(FindCursor(4102)->HotY, 31);
    THeadlessHost Host(100, 100);
    Host.SetCursor(4101);
    EXPECT_EQ(Host.Cursor(), 4101);
}

TEST(QtHostCursors, ARegisteredNumberShowsItsImage)
{
    RegisterCursor(4103, Square(6));
    TQtEditorHost Host;
    Host.SetCursor(4103);
    const QCursor C = Host.cursor();
    ASSERT_EQ(C.shape(), Qt::BitmapCursor);
    EXPECT_EQ(C.hotSpot(), QPoint(6, 6));
    const QImage Bits = C.bitmap().toImage().convertToFormat(QImage::Format_Mono);
    const QImage Mask = C.mask().toImage().convertToFormat(QImage::Format_Mono);
    ASSERT_EQ(Bits.size(), QSize(32, 32));
    // Black at (4, 4), white at (4, 10), transparent at (0, 0).
    auto Set = [](const QImage& I, int x, int y) { return qGray(I.pixel(x, y)) < 128; };
    EXPECT_TRUE(Set(Bits, 4, 4) && Set(Mask, 4, 4));
    EXPECT_TRUE(!Set(Bits, 4, 10) && Set(Mask, 4, 10));
    EXPECT_FALSE(Set(Mask, 0, 0));
    // An unregistered number keeps its system shape.
    Host.SetCursor(crIBeam);
    EXPECT_EQ(Host.cursor().shape(), Qt::IBeamCursor);
}

} // namespace
