#pragma once

// SIGTERM and SIGHUP (a shutdown, a logout, kill) close the window as its close button does,
// with the run's searches ended at once, so that the run ends as a stopped run does: its
// outputs and journal whole (a later Run continues it) and its reports folder removed with
// the window. The handler only writes to a pipe; the window's thread reads it.

class MainWindow;

// From now on the signals close `window`. A second signal of the kind ends the program at once.
void CloseOnSignals(MainWindow& window);
