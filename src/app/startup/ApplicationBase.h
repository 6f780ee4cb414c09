#pragma once

#include <string>

// The application object the engine drives: one per process, reached as the
// shared application. run() performs the launch; the platform calls the
// background and foreground operations around the activity's pause and
// resume.
class ApplicationBase {
public:
    enum class LanguageType { English = 0 };
    enum class TargetPlatform { Linux = 1, Android = 3 };

    ApplicationBase();
    virtual ~ApplicationBase();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // The director's frame interval.
    virtual void setAnimationInterval(double interval);
    virtual LanguageType getCurrentLanguage();
    virtual TargetPlatform getTargetPlatform();
    virtual void applicationFocusLost() {}
    virtual void applicationFocusGained() {}

    static ApplicationBase* sharedApplication();
    // Runs the launch; false when it reports failure.
    bool run();

    // The platform's orientation request; this platform has none to make.
    void setDeviceOrientation(int orientation) { orientation_ = orientation; }
    int deviceOrientation() const { return orientation_; }

private:
    int orientation_ = 0;
};
