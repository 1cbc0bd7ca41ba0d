// A blank world played through the program's whole input path (see
// played_program.h), entered straight away: window and back buffer are
// 640 x 480.
#pragma once

#include "support/played_program.h"

class CNBObject;
class CScene;
class CTexture;

class PlayedWorld : public PlayedProgram {
protected:
    PlayedWorld() : PlayedProgram(640, 480) {}
    void SetUp() override;

    CScene& Scene() { return *game_.scene; }
    // Opens an empty console and lets the frames that show it (and hold the
    // mouse again) run: the point over its command line.
    ImVec2 OpenConsole();
    // A box of the first quick-bar slot that stays where it is put, `ahead`
    // along the view and `aside` to its right.
    CNBObject* BoxAt(float ahead, float aside);
    // A texture of the world other than `texture`; null when it has none.
    CTexture* TextureOtherThan(const CTexture* texture);
};
