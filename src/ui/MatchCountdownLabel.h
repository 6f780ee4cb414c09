#pragma once

#include <string>

#include "ui/TimeLabel.h"

// The time the player still has for the current battle turn, in days and
// hours down to seconds; at 0 it turns red, stops and tells the battle once.
class MatchCountdownLabel : public TimeLabel<MatchCountdownLabel> {
public:
    // What the label needs of the battle screen, which sits above the UI kit
    // and implements it. The label does not keep the battle alive: the battle
    // holds the label.
    class Battle {
    public:
        // The seconds left for the turn when they were last received, and the
        // wall-clock second they were received at.
        virtual int getTimeRemaining() const = 0;
        virtual int getTimeRemainUpdateTime() const = 0;
        virtual void onMatchTimerRunOut() = 0;

    protected:
        ~Battle() = default;
    };

    // Counts the battle's time down from now on; a null battle only stops
    // the ticking.
    void startCooldownUpdatesForBattle(Battle* battle);
    void stopCooldownUpdates();
    // Shows the seconds left now (at least 0) when they changed, and answers
    // them; -1 without a battle.
    int updateText();

    // The "Templates" text under the key prefix ("Match", "Cooldown") for the
    // seconds: days and hours from a day, hours and minutes from an hour,
    // then minutes and seconds, and seconds below a minute.
    static std::string countdownText(const std::string& keyPrefix, int seconds);

    // The scheduled tick's interval; -1 when not ticking.
    float getTickInterval() const { return interval_; }
    void tick(float dt);

private:
    friend class TimeLabel<MatchCountdownLabel>;
    MatchCountdownLabel() = default;

    Battle* battle_ = nullptr;
    int lastShown_ = -1;
    float interval_ = -1;
};
