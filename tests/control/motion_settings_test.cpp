// Motion-control input settings: defaults, the motion page's actions and their limits.
#include "control/motion_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "control/modifiers.h"

using namespace orv;

TEST(MotionSettings, DefaultsActionsAndLimits) {
    ResetMotionSettings();
    EXPECT_EQ(GetMotionControlOnOff(), 0);
    EXPECT_EQ(GetKinesysOnOff(), 0);
    EXPECT_EQ(GetSendKinesysTestPackets(), 0);
    EXPECT_STREQ(GetKinesysIPAddress(), "239.195.0.1");
    for (unsigned long n = 0; n < kKinesysAxes; ++n) {
        const ONE_KINESYS_AXIS* a = GetKinesysInputAxis(n);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->enabled, 0);
        EXPECT_EQ(a->generalController, 0);
    }
    EXPECT_EQ(GetKinesysInputAxis(15), nullptr);

    // The third general controller of the pop-up is 2002; "off" is 0.
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* gc = GetGCControllerParamKeysAutoInit(0, &count);
    EXPECT_TRUE(HUDClickMotionHUD(131333, 4, gc[3].value));
    EXPECT_EQ(GetKinesysInputAxis(4)->generalController, 2002);
    EXPECT_TRUE(HUDClickMotionHUD(131333, 4, gc[0].value));
    EXPECT_EQ(GetKinesysInputAxis(4)->generalController, 0);

    // The rows run in order on the same settings, and limits are tried in pairs: 99 then 100, 5
    // then 6, 40000 then 40001. The refused value comes second, so finding 40000 after the loop
    // shows that a refusal leaves the accepted value in place.
    struct Row {
        unsigned long id;
        long axis;
        double value;
        bool taken;
    } rows[] = {
        {131329, -1, 0, true},     {131330, 2, 0, true},        {131331, 2, 99, true},   {131331, 2, 100, false},
        {131332, 2, 5, true},      {131332, 2, 6, false},       {131337, 2, -400000, true}, {131340, 2, 400001, false},
        {131341, 2, 40000, true},  {131341, 2, 40001, false},   {131342, 2, 7, true},    {131333, 2, 1999, false},
        {131330, 15, 0, false},    {131330, -1, 0, false},      {131343, 2, 0, false},   {131337, 2, 0.0 / 0.0, false},
    };
    for (const Row& r : rows) EXPECT_EQ(HUDClickMotionHUD(r.id, r.axis, r.value), r.taken) << r.id << " " << r.value;
    // The rows passed the value 0 for this action and for the axis switch, yet both settings went
    // from 0 to 1: the click itself switches them on, not the value that comes with it.
    EXPECT_EQ(GetMotionControlOnOff(), 1);
    EXPECT_EQ(GetKinesysInputAxis(2)->enabled, 1);
    EXPECT_EQ(GetKinesysInputAxis(2)->constructID, 40000);
    EXPECT_EQ(GetKinesysInputAxis(2)->axisID, 7);
    // The later NaN for the same action was refused, so the -400000 stands.
    EXPECT_EQ(GetKinesysInputAxis(2)->scaling[0], -400000.0f);

    // An address that is too long is cut, not refused: 255 of the 300 characters are kept.
    SetKinesysIPAddress(std::string(300, '9').c_str());
    EXPECT_EQ(std::string(GetKinesysIPAddress()).size(), 255u);
    GetKinesysAxisIDKeysAutoInit(0, &count);
    EXPECT_EQ(count, 6u);
    EXPECT_STREQ(GetKinesysConstructIDKeysAutoInit(0, &count)[42].menuText, "Construct 42");
    EXPECT_EQ(WiiRemoteStartupRemotePorts(1), 0);

    // Also leaves the defaults behind for the next test, since these settings are shared by the
    // whole program.
    ResetMotionSettings();
    EXPECT_STREQ(GetKinesysIPAddress(), "239.195.0.1");
    EXPECT_EQ(GetKinesysInputAxis(2)->constructID, 0);
}
