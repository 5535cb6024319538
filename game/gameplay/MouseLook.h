#pragma once
// Looking with the mouse on the desktop: while the hero is under the player's control the
// pointer is captured (hidden, and its motion turns the view without ever stopping at the
// window's edge); anything that puts the game aside lets it go, and a click into the game
// takes it back. It sits on the HUD's object, so hiding the HUD behind a popup lets go too.
//
// Captured only while all of these hold:
//   - the game is in play (no menu, popup or loading screen), with time running;
//   - no mission statement, level hint or tutorial page is up, and no full-screen ad;
//   - the level is not over;
//   - the hero is controllable: on foot or flying with its input on and alive, on the
//     motorbike, or in a car with the follow view (a fixed car view has nothing to aim).
// Escape and the window losing the focus let go as well; the pointer then stays free until
// a mouse button goes down on the game itself (not on a HUD control). That click takes the
// pointer only: it fires nothing.
//
// The look settings live in the plain store (prefs.json), read when the level starts:
//   "LookSensitivity"  degrees of turn per pixel of mouse motion (float, default 0.12)
//   "InvertLook"       1 turns the mouse's up and down round (int, default 0)
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace game {

class HudMenuEventListener;

class MouseLook : public engine::Component {
public:
    // The HUD whose panels it watches; empty: the one on this object.
    engine::Ref<HudMenuEventListener> hud;

    static constexpr const char* kSensitivityKey = "LookSensitivity";
    static constexpr const char* kInvertKey = "InvertLook";
    // What the settings are held to: a stored value out of range is brought back into it.
    static constexpr float kMinSensitivity = 0.01f;
    static constexpr float kMaxSensitivity = 2.f;

    // The facts the rule looks at, gathered each frame.
    struct Situation {
        bool playing = true;        // the game-wide state is gameplay
        bool frozen = false;        // time stands still
        bool panelUp = false;       // mission statement, hint or tutorial page shown
        bool adUp = false;          // a full-screen ad covers the game
        bool levelOver = false;     // won or lost, the popup on its way
        int mode = 0;               // 0 on foot (or flying), 1 on the motorbike, 2 in a car
        bool heroControlled = true; // on foot: the character takes input and is alive
        bool carFollowView = true;  // in a car: the follow camera drives the view
    };
    static bool CaptureAllowed(const Situation& s);
    // The stored sensitivity as used: the default when absent or not a number, clamped.
    static float SensitivityFrom(float stored, float fallback);

    void OnFirstRun() override;
    void OnFrame() override;
    void OnDormant() override;

private:
    HudMenuEventListener* Hud() const;
    Situation Gather() const;
    void SetCaptured(bool captured);
};

}  // namespace game
