#pragma once

#include <memory>

#include "app/AppServices.h"
#include "app/startup/ApplicationBase.h"

// The game's application object: made by the renderer's native init, it
// fixes the design resolution and the frame rate at launch, records the
// launch options, picks the first scene, and pauses and resumes the game
// around the background. It owns the run (AppServices): a test puts the
// process back by destroying it.
class GameApplication : public ApplicationBase {
public:
    GameApplication(int width, int height);
    ~GameApplication() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationFocusLost() override;
    void applicationFocusGained() override;

    // Reads the launch options from the Java side and records the scene
    // target they name.
    static void getLaunchOptionsJni();

    // The design-resolution multiplier for a device's design scale: the
    // scale times 100 in single precision, rounded up, over 100 (1.2 gives
    // 1.21). A scale that is not a finite number above zero counts as 1.
    static float multiplierForScale(float scale);

    // The multiplier of the launch; the clipping layer is given it too, to
    // scale its scissor rectangle.
    static float resolutionMultiplier;

    int surfaceWidth() const { return width_; }
    int surfaceHeight() const { return height_; }
    bool hasFocus() const { return hasFocus_; }

private:
    // The run's services, and with them the whole state of the game: ending
    // the application ends the run.
    std::unique_ptr<AppServices> services_;
    int width_;
    int height_;
    bool directorWasPaused_ = false;
    bool effectsWerePaused_ = false;
    bool hasFocus_ = true;
};
