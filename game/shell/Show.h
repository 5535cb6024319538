#pragma once
// Screens, panels, control sets and markers are shown and hidden only by switching their
// entities live or not; an absent reference is skipped and the flow goes on. Popups and
// panels freeze the game while they are up.
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "game/shell/UserPrefs.h"

namespace game {

inline void SetLive(const engine::Ref<engine::Entity>& o, bool active) {
    if (engine::Entity* g = o.Get()) g->SetLive(active);
}

// Freezes the game: time stands still (delays and routines too) and, with `silence`, the
// sound is paused.
inline void FreezeGame(engine::Engine& e, bool silence = true) {
    e.SetTimeScale(0.f);
    if (silence) engine::Audio::SetPaused(true);
}

// Runs the game again; with `sound`, the sound too, unless the player switched it off.
inline void ThawGame(engine::Engine& e, bool sound = true) {
    e.SetTimeScale(1.f);
    if (sound) engine::Audio::SetPaused(!UserPrefs::PlaySound);
}

}  // namespace game
