#pragma once

// Puts the process back as it was before start-up: ends the run (the
// application object and the services it owns: settings, music, the store,
// the operation layer, the profile and its sidebar, start-up's screens), then
// clears the static tables outside it (strings, sprite-sheet counts, the
// catalogs) and the engine's caches, notifications and director. For tests:
// call it before the test's engine harness goes, so each test starts clean
// without knowing which globals exist.
void resetProcessStateForTests();
