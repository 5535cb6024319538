#pragma once
// What the web page (and the browser tests driving it) may ask the live game: the state
// snapshot by path, where a UI object lies on the canvas, and a flush of the stores. The
// web build exports these as C functions; elsewhere the game is asked through scripts.
namespace app {

class Game;

// The game the page plays (null: none, or it ended).
void SetPageGame(Game* game);

}  // namespace app
