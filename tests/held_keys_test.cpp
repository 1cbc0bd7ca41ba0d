// Keys that went down where the program could not act on them, held on
// afterwards while the system repeats them as an X server does: pressed
// while a message box showed, or in another window before the focus came
// back. No repeat is a new press: such a key acts only once it is let go
// and pressed again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/window_test_events.h"
#include "scene/scene.h"
#include "support/played_world.h"
#include "support/virtual_keys.h"
#include "ui/editor_dialogs.h"
#include "ui/editor_windows.h"
#include "world/object.h"
#include "world/world.h"

namespace {

class HeldKeys : public PlayedWorld {
protected:
    // X repeats a held key every 40 ms, each repeat typing its character
    // again; the frames run on meanwhile.
    void Repeat(int virtualKey, const char* text, int times, bool sdlSawItDown)
    {
        for (int repeat = 0; repeat < times; ++repeat) {
            Wait(40);
            ServerKey(virtualKey, true, sdlSawItDown || repeat > 0);
            if (*text) platform::PushTextInputEvent(gpu().Window(), text);
            Pass();
        }
    }

    bool InWorld(const CNBObject* object)
    {
        const auto& objects = Scene().world->objects;
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    }
};

// "Save" fails and says so in a box. N (Clear Scene) goes down while the
// box shows and is held on after OK; its repeats clear nothing. Let go and
// pressed again, N clears the scene.
TEST_F(HeldKeys, AKeyHeldThroughAMessageBoxActsOnlyWhenPressedAgain)
{
    CScene& scene = Scene();
    CWorld& world = *scene.world;
    Tap('1');
    Tap('C');
    Pass();
    const size_t objects = world.objects.size();
    ASSERT_GT(objects, 0u);
    const std::string own = folder_.File("Worlds/" + world.worldName);
    ASSERT_TRUE(platform::DeleteFile(own));
    ASSERT_TRUE(platform::CreateDirectory(own));  // so the save fails
    Tap(kVkEscape);
    Pass(2);
    platform::SetMessageBoxStandIn([&](const std::string&, unsigned) {
        Wait(300);
        ServerKey('N', true);
        platform::PushTextInputEvent(gpu().Window(), "n");
        Wait(700);  // the first repeat comes as OK is clicked
        return platform::IDOK;
    });
    Click(PointOver(kSceneMenuName, {"Save"}, [&scene] { DrawSceneMenu(scene); }));
    Pass(4);
    platform::SetMessageBoxStandIn({});
    ASSERT_NE(platform::LastMessageBoxText().find("could not be saved"), std::string::npos);
    Repeat('N', "n", 20, true);
    ServerKey('N', false);
    Pass(2);
    EXPECT_EQ(world.objects.size(), objects);

    ServerKey('N', true);
    ServerKey('N', false);
    Pass(2);
    EXPECT_LT(world.objects.size(), objects);
}

// Delete goes down in another window with the selected object in view and
// is held as the window gets the keyboard back. SDL never saw it go down,
// so it takes the first repeat for a press; the server reports the key down
// as the focus comes back. The object stays until Delete is pressed again.
TEST_F(HeldKeys, AKeyHeldAsTheFocusComesBackActsOnlyWhenPressedAgain)
{
    CScene& scene = Scene();
    Tap('1');
    Tap('C');
    Pass();
    CNBObject* box = scene.world->objects.back();
    Focus(false);
    Pass(2);
    Focus(true);
    ServerKeymap({kVkDelete});
    scene.selectedObject = box;
    Repeat(kVkDelete, "", 10, false);
    ServerKey(kVkDelete, false);
    Pass(2);
    EXPECT_TRUE(InWorld(box));

    scene.selectedObject = box;
    ServerKey(kVkDelete, true);
    ServerKey(kVkDelete, false);
    Pass(2);
    EXPECT_FALSE(InWorld(box));
}

}  // namespace
