#pragma once
// In the web build the data folder is a file system in memory that the page copies to and
// from the browser's own storage (IndexedDB): loaded whole before the game starts, and
// written back after each durable change. The copy back is one storage transaction, so what
// the browser keeps is the folder as it stood between two frames: every file complete, as
// after an fsync on the desktop. Elsewhere these do nothing.
namespace engine {

// The folder's files are final (after a rename and its folder sync): have them kept.
void CommitDataFolder();

}  // namespace engine
