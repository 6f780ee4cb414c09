/*
 * Declares the camera-pan action, made through makeNew() because its constructor is private, and
 * keeping its target and timing as plain numbers read from the template.
 */
#pragma once

#include "battle/TriggerAction.h"

// Moves the camera to a tile, linearly, ending at a zoom.
class TriggerActionPanCameraToXY : public TriggerAction {
public:
    static constexpr const char* kClassName = "TriggerActionPanCameraToXY";
    static TriggerAction* makeNew(engine::Dictionary* actionTemplate);

    bool initTriggerAction(engine::Dictionary* actionTemplate) override;
    void run(BattleScene* scene) override;
    void panCamera(BattleScene* scene);

    int getPanToX() const { return x_; }
    int getPanToY() const { return y_; }
    float getZoom() const { return zoom_; }
    float getPanDuration() const { return duration_; }

private:
    explicit TriggerActionPanCameraToXY(engine::Dictionary* actionTemplate);
    int x_ = 0;
    int y_ = 0;
    // Zero or less counts as not given; panCamera() turns it into 1.
    float zoom_ = 0;
    float duration_ = 0;
};
