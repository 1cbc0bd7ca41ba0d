// Keys that went down where the program could not act on them, held on
// afterwards while the system repeats them as an X server does: pressed
// while a message box showed (the server keeps what is made meanwhile
// until the box is gone), or in another window before the focus came back.
// No such key acts as a press, however long the box showed and whatever
// times its events carry: it acts only once it is let go and pressed again.
// As a modifier it counts for the keys pressed after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/texture.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "scene/scene.h"
#include "support/played_world.h"
#include "support/virtual_keys.h"
#include "ui/editor_dialogs.h"
#include "ui/editor_windows.h"
#include "world/object.h"
#include "world/object_part.h"
#include "world/polygons_grid.h"
#include "world/world.h"

namespace {

constexpr int kSlotClearScene = 29;
constexpr InputCode kCodeLeftCtrl = 3;

class HeldKeys : public PlayedWorld {
protected:
    // X repeats a held key every 40 ms, each repeat typing its character
    // again; the frames run on meanwhile.
    void Repeat(int virtualKey, const char* text, int times)
    {
        for (int repeat = 0; repeat < times; ++repeat) {
            Wait(40);
            ServerKey(virtualKey, true, text);
            Pass();
        }
    }

    void Tap(int virtualKey)
    {
        ServerKey(virtualKey, true);
        ServerKey(virtualKey, false);
    }

    bool InWorld(const CNBObject* object)
    {
        const auto& objects = Scene().world->objects;
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    }

    // A box at the crosshair, made with the quick bar's first block.
    CNBObject* PlaceBox()
    {
        Tap('1');
        Tap('C');
        Pass();
        return Scene().world->objects.back();
    }

    // The next "Save" fails: a folder stands where the world's file goes.
    void MakeSavesFail()
    {
        const std::string own = folder_.File("Worlds/" + Scene().world->worldName);
        ASSERT_TRUE(platform::DeleteFile(own));
        ASSERT_TRUE(platform::CreateDirectory(own));
    }

    // "Save" clicked in the scene menu; the box it shows is answered by
    // `whileShown`.
    void SaveWithABox(const std::function<void()>& whileShown)
    {
        CScene& scene = Scene();
        Tap(kVkEscape);
        Pass(2);
        AnswerBoxes([&] {
            whileShown();
            return platform::IDOK;
        });
        const ImVec2 save = PointOver(kSceneMenuName, {"Save"}, [&scene] { DrawSceneMenu(scene); });
        ServerClick(save, save);
        Pass(4);
        AnswerBoxes({});
        ASSERT_NE(platform::LastMessageBoxText().find("could not be saved"), std::string::npos);
    }
};

// "Save" fails and says so in a box, which stays up a minute (a user
// reading it, or away). N (Clear Scene) goes down 100 ms before OK is
// clicked and is held on after it; the program reads the press only once
// the box is gone. Neither the press nor its repeats clear anything, nor
// do they when the press came from another client, with no time to tell
// it was made while the box showed. Let go and pressed again, N clears the
// scene.
TEST_F(HeldKeys, AKeyHeldAsALongBoxIsAnsweredActsOnlyWhenPressedAgain)
{
    CWorld& world = *Scene().world;
    PlaceBox();
    const size_t objects = world.objects.size();
    ASSERT_GT(objects, 0u);
    MakeSavesFail();
    for (const bool sent : {false, true}) {
        SaveWithABox([&] {
            Wait(60000);
            if (sent)
                SentKey('N', true, "n");
            else
                ServerKey('N', true, "n");
            Wait(100);
        });
        Wait(400);  // the first repeat
        Repeat('N', "n", 20);
        ServerKey('N', false);
        Pass(2);
        EXPECT_EQ(world.objects.size(), objects) << (sent ? "sent" : "made by the server");
    }

    Tap('N');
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
    CNBObject* box = PlaceBox();
    ServerFocus(false);
    Pass(2);
    ServerKey(kVkDelete, true);
    ServerFocus(true);
    scene.selectedObject = box;
    Repeat(kVkDelete, "", 10);
    ServerKey(kVkDelete, false);
    Pass(2);
    EXPECT_TRUE(InWorld(box));

    scene.selectedObject = box;
    Tap(kVkDelete);
    Pass(2);
    EXPECT_FALSE(InWorld(box));
}

// Left Ctrl, bound to "Clear Scene" by the user, held through a short box
// and then through a switch to another window. Each time it is held as a
// modifier, never pressed: T aimed at a box picks up the box's texture
// instead of giving it the texture in hand, and the scene is never cleared.
TEST_F(HeldKeys, AModifierHeldFromBeforeCountsForTheKeysAfterItButNeverActs)
{
    CScene& scene = Scene();
    CWorld& world = *scene.world;
    game_.keySlots[kSlotClearScene] = kCodeLeftCtrl;
    CNBObject* box = PlaceBox();
    CTexture* own = box->GetPart(0)->mainMesh->textures[0];
    ASSERT_NE(own, nullptr);
    CTexture* inHand = TextureOtherThan(own);
    ASSERT_NE(inHand, nullptr);
    const size_t objects = world.objects.size();
    const auto pickUpWithT = [&](const char* path) {
        if (!InWorld(box)) {
            ADD_FAILURE() << path << ": the scene was cleared";
            return false;
        }
        world.currentTexture = inHand;
        box->GetPart(0)->mainMesh->textures[0] = own;
        scene.selectedObject = box;
        Tap('T');
        Pass(2);
        EXPECT_EQ(world.currentTexture, own) << path;
        EXPECT_EQ(box->GetPart(0)->mainMesh->textures[0], own) << path;
        EXPECT_EQ(world.objects.size(), objects) << path;
        return true;
    };

    MakeSavesFail();
    SaveWithABox([&] {
        Wait(1000);
        ServerKey(kVkCtrl, true);
        Wait(1000);
    });
    Pass(2);
    ASSERT_TRUE(pickUpWithT("through a box"));
    ServerKey(kVkCtrl, false);
    Pass(2);

    ServerFocus(false);
    Pass(2);
    ServerKey(kVkCtrl, true);
    ServerFocus(true);
    Pass(2);
    ASSERT_TRUE(pickUpWithT("as the focus comes back"));
    ServerKey(kVkCtrl, false);
    Pass(2);
    EXPECT_EQ(world.objects.size(), objects);
}

}  // namespace
