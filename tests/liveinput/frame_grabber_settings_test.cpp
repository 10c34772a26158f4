// The frame-grabber settings' dialog setters: what each operation answers and stores.
#include <gtest/gtest.h>

#include "liveinput/frame_grabber_settings.h"

namespace orv {
namespace {

TEST(FrameGrabberSettings, OperationsAnswerAndStoreAsTheDialogExpects) {
    ResetFrameGrabberSettingsForTest();
    using Setter = long (*)(short, long);
    struct Case {
        Setter setter;
        short op;
        long value;
        long answer;
        long storedAfter;  // what operation 1 reads afterwards
    };
    const Case cases[] = {
        {&SetLFGDirectMode, 2, 1, 1, 1},
        {&SetLFGDirectMode, 3, 0, 0, 1},  // 3 is not a store for this setting
        {&SetLFGDirectMode, 5, 0, 1, 1},
        {&SetLFGDirectMode, 7, 0, 0, 1},
        {&SetLFGBlueCutMode, 2, 1, 1, 1},
        {&SetLFGInputSize, 2, 4, 4, 4},
        {&SetLFGInputSize, 2, 0x12345, 0x12345, 0x2345},  // read back as 16 bits
        {&SetLFGMaxActiveVideoInputs, 1, 0, 20, 20},       // 20 before any store
        {&SetLFGMaxActiveVideoInputs, 3, 0, 1, 1},         // held to 1..20: the tables hold twenty
        {&SetLFGMaxActiveVideoInputs, 3, 35, 20, 20},
        {&SetLFGMaxActiveVideoInputs, 2, 7, 7, 7},
        {&SetLFGMaxActiveVideoInputs, 5, 0, 1, 7},
        {&SetLFGMaxActiveVideoInputs, 7, 0, 20, 7},
        {&SetLFGMaxActiveVideoInputs, 8, 0, 20, 7},
        {&SetLFGMaxActiveVideoInputs, 6, 9, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " value " << c.value);
        EXPECT_EQ(c.setter(c.op, c.value), c.answer);
        EXPECT_EQ(c.setter(1, 0), c.storedAfter);
    }
    EXPECT_EQ(SetLFGMaxActiveVideoInputs(4, 0), 7);
    ResetFrameGrabberSettingsForTest();
}

}  // namespace
}  // namespace orv
