#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Containers.h"
#include "engine/Layer.h"
#include "ui/ListScroller.h"
#include "ui/PressTracker.h"

namespace engine {
class Sprite;
}
class ClippingLayer;

// The company-standard editor beside the sidebar: a preview of the banner
// and an accept button on the left; on the right three category buttons
// (banner colours, sigil types, sigil colours) that each slide a grid of
// choices open below themselves, the right half scrolling. Accepting saves
// the banner with the server and, once it answers, in the profile and the
// sidebar.
class CompanyStandardLayer : public engine::Layer {
public:
    enum CompanyBannerBtnID { BannerColours = 10, SigilColours = 11, SigilTypes = 12 };
    static constexpr int kTouchPriority = -40;
    static constexpr int kAcceptMenuPriority = -41;
    static constexpr int kSigilItemType = 3;
    static constexpr const char* kFile = "CompanyStandard.plist";
    static constexpr const char* kAchievement = "achievement_company_standard";
    static constexpr const char* kConfirmText = "Confirm update to current banner customizations?";
    static constexpr const char* kUpdatingText = "Updating banner...";

    static CompanyStandardLayer* create();
    // The choices read from another file in place of kFile.
    static CompanyStandardLayer* createWithFile(const std::string& file);
    bool init() override;
    bool initWithFile(const std::string& file);
    ~CompanyStandardLayer() override;

    void populateTextureMaps();
    void updateBanner();
    void showHideBannerColours();
    void showHideSigilTypes();
    void showHideSigilColours();
    void resetShowHideCategory(float dt);
    void updateTapped(engine::Ref* sender);
    void cancelUpdate(engine::Ref* sender);
    void confirmUpdate(engine::Ref* sender);
    void updateCompanyStandard();
    void OnBannerUpdate(engine::Ref* sentOperation);
    void removeBusyLayer(engine::Ref* sender);
    void returnToLoginScene(engine::Ref* sender);

    int getBackingColour() const { return backingColour_; }
    int getSigilColour() const { return sigilColour_; }
    int getSigilType() const { return sigilType_; }
    const std::vector<engine::Color3B>& getColours() const { return colours_; }
    const std::vector<int>& getSigilNumbers() const { return sigilNumbers_; }
    // By tag: BannerColours, SigilColours or SigilTypes.
    engine::Sprite* getCategoryButton(int tag) const;
    ClippingLayer* getList(int tag) const;
    const std::vector<engine::Sprite*>& getTiles(int tag) const;
    bool isShown(int tag) const;
    bool isSliding() const { return sliding_; }
    float getListHeight(int tag) const;
    engine::Layer* getRightPanel() const { return rightPanel_; }
    engine::Sprite* getBannerIcon() const { return bannerIcon_; }
    const ListScroller& scroller() const { return scroller_; }

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

private:
    CompanyStandardLayer();
    static int slot(int tag);
    void glideTick(float dt);
    void slide(int tag, const std::vector<engine::Sprite*>& buttonsBelow);
    bool inRightPanel(engine::Touch* touch) const;
    void unhighlight();
    float trailingEdge() const;

    float ui_ = 1;
    engine::Size size_;
    int backingColour_ = 1;
    int sigilColour_ = 1;
    int sigilType_ = 1;
    engine::RefPtr<engine::Dictionary> plist_;
    std::vector<engine::Color3B> colours_;
    std::vector<std::string> sigilNames_;
    std::vector<int> sigilNumbers_;  // 0-based positions in "SigilTypes"
    // Indexed by slot(): banner colours, sigil colours, sigil types.
    std::array<engine::Sprite*, 3> buttons_{};
    std::array<ClippingLayer*, 3> lists_{};
    std::array<std::vector<engine::Sprite*>, 3> tiles_;
    std::array<bool, 3> shown_{};
    std::array<float, 3> listHeights_{};
    bool sliding_ = false;
    int colourRows_ = 0;
    int sigilRows_ = 0;
    engine::Layer* rightPanel_ = nullptr;
    engine::Sprite* backdrop_ = nullptr;
    engine::Sprite* bannerIcon_ = nullptr;
    ListScroller scroller_;
    PressTracker presses_;
};
