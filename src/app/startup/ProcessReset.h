#pragma once

// Puts the process back as it was before start-up: the application object,
// every singleton and static table of the system (settings, strings, sprite-sheet
// counts, music, the operation layer, the profile, the catalogs) and the
// engine's caches, notifications and director. For tests: call it before the
// test's engine harness goes, so each test starts clean without knowing which
// globals exist.
void resetProcessStateForTests();
