// Runs inside the game's module, before main. The data folder (/quellwick) is a file
// system in memory mirrored in the browser's IndexedDB: copied in whole before main starts,
// copied back after each durable write the game makes (the stores' own atomic writes, so
// the copy holds every file complete). One copy back is one IndexedDB transaction: the
// stored folder is always the folder as it stood between two frames.
Module.preRun = Module.preRun || [];
if (typeof Module.preRun === 'function') Module.preRun = [Module.preRun];
Module.preRun.push(function () {
  FS.mkdir('/quellwick');
  FS.mount(IDBFS, {}, '/quellwick');
  addRunDependency('quellwick-data-folder');
  FS.syncfs(true, function (err) {
    // Without the browser's storage (a private window may refuse it) the game still plays,
    // on an empty folder; the page is told so.
    if (err && Module.onStorageUnavailable) Module.onStorageUnavailable(String(err));
    removeRunDependency('quellwick-data-folder');
  });
});

(function () {
  var running = false;
  var again = false;
  var scheduled = false;
  function copyBack() {
    scheduled = false;
    if (running) {
      again = true;
      return;
    }
    running = true;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) console.warn('quellwick: the progress could not be kept in the browser storage: ' + err);
      if (Module.onDataFolderCommitted) Module.onDataFolderCommitted(err ? String(err) : null);
      if (again) {
        again = false;
        copyBack();
      }
    });
  }
  // Called by the game after a durable write; the copy starts once the frame that wrote is
  // over, so it never sees a file between its staging write and its rename.
  Module.qwCommitDataFolder = function () {
    if (scheduled) return;
    scheduled = true;
    setTimeout(copyBack, 0);
  };
  Module.qwCommitPending = function () {
    return scheduled || running || again;
  };
})();
