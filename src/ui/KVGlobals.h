#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Callbacks.h"
#include "engine/Color.h"

namespace engine {
class Array;
class Node;
class Scene;
class Sprite;
struct Point;
}  // namespace engine
struct BannerData;
class Brigade;
class Division;
class MatchSummary;
class MultiplayerFriend;
class MessageBox;

// Drawing and text helpers that every screen shares. Static functions only.
//
// Sizes are in points and already include the UI scale unless a function
// says it applies it. Every node made here is autoreleased: the caller owns
// it once added.
class KVGlobals {
public:
    KVGlobals() = delete;

    // --- icons ---
    // The picture scaled to the height, its lower-left corner at (0, 0) with
    // tag kIconTag, inside a plain node of (scaled width, height); the caller
    // places the node.
    static constexpr int kIconTag = 1;
    static engine::Node* silverIcon(float height);
    static engine::Node* lodestoneIcon(float height);
    // The same picture for every nation.
    static engine::Node* nationFavourIcon(int nation, float height);
    static engine::Node* renownIcon(float height);

    // --- the company banner ---
    // Values index the profile's banner lists from 1: value 1 the backing
    // colour, 3 the sigil, 4 the sigil layout, 5 the sigil colour, 6 the
    // pattern and 7 the pattern colour. An index outside its list means no
    // tint, no sigil or no pattern.

    // The small banner: the tinted backing with its pole and the tinted sigil
    // at its centre, scaled to the width (50 x UI scale without one). The
    // caller places the returned backing. The flag changes nothing.
    static engine::Sprite* bannerIcon(const BannerData& banner, bool flag);
    static engine::Sprite* bannerIcon(const BannerData& banner, float width, bool flag);
    // The same from the eight values, in the order the sidebar and the friend
    // row hold them.
    static engine::Sprite* bannerIcon(int value2, int value1, int value5, int value3, int value4, int value6,
                                      int value7, int value8, bool flag);
    static engine::Sprite* bannerIcon(int value2, int value1, int value5, int value3, int value4, int value6,
                                      int value7, int value8, float width, bool flag);

    // The standard-bearer's flag at the size: background, pattern and sigils
    // (laid out by value 4) cut by the flag's mask into an off-screen
    // texture, over its outline, in a plain node of the flag's size.
    static engine::Node* standardBearerIcon(const BannerData& banner, float size);

    // Process-wide, false at start; only the banner editor keeps it.
    static void setCacheBannerFlag(bool flag);
    static bool getCacheBannerFlag();

    // --- outlines ---
    // An outline of the sprite (or label) `width` points wide, drawn in the
    // colour, positioned for the sprite's parent: callers add it behind the
    // sprite (z -1). A sprite without a texture (a label with no text) gets
    // an empty sprite of its size, position and anchor.
    static engine::Sprite* createStroke(engine::Sprite* sprite, float width, const engine::Color3B& colour);

    // --- nations ---
    // The localized name ("Nations", key, "Name") of a NationID.
    static std::string nationName(int nation);
    static engine::Color3B nationColour(int nation);

    // --- fades and colours of whole trees ---
    // They act on every node of the tree that has colour and opacity, except
    // menus, menu items, nine-slice sprites and controls other than text-entry
    // boxes, and always go on into the children. Their fades carry
    // kFadeActionTag, so a later fade or stop replaces them. A null node does
    // nothing.
    static constexpr int kFadeActionTag = 23948;
    // From 0 to each node's opacity; with no time, only stops the fades.
    static void fadeInRecurse(engine::Node* node, float time);
    // To 0; with no time, at once.
    static void fadeOutRecurse(engine::Node* node, float time);
    static void fadeToRecurse(engine::Node* node, float time, std::uint8_t opacity);
    static void fadeStopRecurse(engine::Node* node);
    static void setColorRecurse(engine::Node* node, const engine::Color3B& colour);
    // Red, green and blue equal.
    static bool isSameColor(const engine::Color3B& a, const engine::Color3B& b);

    // --- text ---
    // These edit in place, as the text utilities of the shell do.
    static void replaceSlashNWithNewLines(std::string& text);
    static int stringByReplacingOccurrencesString(std::string& text, const std::string& pattern,
                                                  const std::string& replacement);
    static int stringByReplacingOccurrencesString(std::wstring& text, const std::wstring& pattern,
                                                  const std::wstring& replacement);
    static void trim(std::string& text, const std::string& characters);
    static void split(const std::string& text, char separator, std::vector<std::string>& pieces);
    static std::vector<std::string> split(const std::string& text, char separator);

    // The largest whole unit only: "1 day", "23 hours", "59 minutes", "1 second";
    // 0 and negative counts take the plural.
    static std::string getDurationString(long seconds);
    // The wall-clock moment in local time: "05 Mar 2024, 02:07PM".
    static std::string getFormattedTimeString(long seconds);

    // --- list-row templates and price prompts ---
    // A row template builds the row of one record, adds it to the parent at
    // z - 1 (z - 2 for division plates) when a parent is given, places it at
    // the cursor and moves the cursor down past it and its gap, so that a
    // screen builds a list by calling it once per record with the same
    // cursor. Sizes scale with the device's UI scale; texts are in
    // "nextel.ttf".

    // Children of the match row, for the lobby's lookups.
    static constexpr int kMatchRowBannerTag = 231;
    static constexpr int kMatchRowNameTag = 232;
    static constexpr int kMatchRowStatusTag = 241;
    static constexpr int kMatchRowLastUpdatedTag = 242;
    static constexpr int kMatchRowForfeitTag = 243;
    static constexpr int kMatchRowIdTag = 244;
    static constexpr int kMatchRowUnreadTag = 245;
    static constexpr int kMatchRowAcceptTag = 251;
    static constexpr int kMatchRowDeclineTag = 252;
    static constexpr int kMatchRowRetractTag = 253;
    static constexpr int kMatchRowViewTag = 254;
    // The lobby's row: the opponent's banner, name, status and times, and
    // the buttons its status offers; without a summary, the row of a pending
    // search for a random opponent. Every row with a summary appends one node
    // to each list (null lists are skipped): its accept, decline, retract and
    // view button, or an empty sprite outside the row where it has none, so
    // entry i of every list belongs to the i-th such row. The width and the
    // colour are not used. The cursor moves down by the row's height + 5.
    static engine::Sprite* addMatchSummaryTemplateToLayer(engine::Node* parent, engine::Point& cursor, float width,
                                                          int z, const MatchSummary* summary,
                                                          const engine::Color4B& colour, engine::Array* acceptButtons,
                                                          engine::Array* declineButtons, engine::Array* retractButtons,
                                                          engine::Array* viewButtons);

    static constexpr int kFriendRowBannerTag = 231;
    static constexpr int kFriendRowNameTag = 232;
    static constexpr int kFriendRowRemoveTag = 234;
    static constexpr int kFriendRowBackgroundTag = 235;
    // One friend of the opponent picker on a background in the colour (and
    // its alpha); an account friend's remove button is appended to the list.
    // Without a friend: an empty node, neither added nor placed. The cursor
    // moves down by the row's height + 25. The width is not used.
    static engine::Node* addFriendTemplateToLayer(engine::Node* parent, engine::Point& cursor, float width, int z,
                                                  const MultiplayerFriend* player, const engine::Color4B& colour,
                                                  engine::Array* removeButtons);

    static constexpr int kBrigadePlateNameTag = 202;
    // A plate in the colour with the name of the brigade's type; no brigade
    // gives an empty plate. The cursor moves down by its height, no gap. The
    // flags are not used and the plate has no button: *outButton becomes null.
    static engine::Sprite* addBrigadeTemplateToLayer(engine::Node* parent, engine::Point& cursor, int z,
                                                     const Brigade* brigade, bool flag1, bool flag2, bool flag3,
                                                     bool flag4, const engine::Color4B& colour,
                                                     engine::Node** outButton = nullptr);
    // The greyed cover of a brigade plate, added to it and returned.
    static engine::Sprite* addBrigadeDisabledOverlay(engine::Node* plate);

    static constexpr int kDivisionPlateNameTag = 221;
    static constexpr int kDivisionPlateOverlayTag = 222;
    static constexpr int kDivisionPlateReasonTag = 223;
    static constexpr int kDivisionPlateEditTag = 225;
    // Tags of the brigade plates of slots 1 to 4.
    static constexpr int kDivisionPlateFirstSlotTag = 302;
    // A division with the plates of its four slots, an edit button (returned
    // through outEditButton, else null) when the division is neither on a
    // contract nor in a match, and a disabled overlay with the first reason
    // that is asked for and applies: on a contract, in a match, resting
    // (the overlay then goes when the rest is over), first slot empty. The
    // cursor moves down by its height. The fifth flag is not used.
    static engine::Sprite* addDivisionTemplateToLayer(engine::Node* parent, engine::Point& cursor, int z,
                                                      const Division* division, bool showSlotEmpty, bool showOnContract,
                                                      bool showMultiplayer, bool showOnCooldown, bool flag5,
                                                      const engine::Color4B& colour, engine::Array* rowButtons,
                                                      engine::Node** outEditButton = nullptr);
    static engine::Sprite* addDivisionDisabledOverlay(engine::Node* plate, const std::string& reason);
    // The same for the division editor, without an edit button; the cursor
    // moves down by the plate's height + 5.
    static engine::Sprite* addEditDivisionTemplateToLayer(engine::Node* parent, engine::Point& cursor, int z,
                                                          const Division* division, bool showSlotEmpty,
                                                          bool showOnContract, bool showMultiplayer,
                                                          bool showOnCooldown, bool flag5,
                                                          const engine::Color4B& colour, engine::Array* rowButtons);
    static engine::Sprite* addEditDivisionDisabledOverlay(engine::Node* plate, const std::string& reason);

    static constexpr int kAdvisorPlateStatusTag = 207;
    // An advisor of the catalog with portrait, name, description and hire
    // length (in the colour), greyed with a "Hired" ribbon when hired. Its top
    // sits 5 above the cursor, which moves down by its height less 5.
    // *outStatusNode becomes the plate's status node, the caller's button.
    static engine::Sprite* addAdvisorTemplateToLayer(engine::Node* parent, engine::Point& cursor, int z, int advisorId,
                                                     bool hired, const engine::Color4B& colour,
                                                     engine::Node** outStatusNode = nullptr);

    // The brigade panel over the running scene, made by the run's screen
    // factory (the panel belongs to a screen above the kit).
    static void showBrigadeSummaryPage(int brigadeTypeId, int progressId);
    static void showAdvisorSummaryPage(int advisorId);

    // A bubble holding the count.
    static engine::Node* getUnreadMessagesBubbleNode(int count);

    // Message-box contents of texts with a currency icon inside, each line
    // centred: "You need 40 more [silver]." over "Would you like to buy
    // some?", and the like.
    static engine::Node* getBuySilverTextNode(int amount);
    static engine::Node* getBuyLodestonesTextNode(int amount);
    static engine::Node* getContractPricePromptTextNode(int price);
    static engine::Node* getConfirmContractPricePromptTextNode(int price);
    // Converting lodestones into silver at the profile's rate, and the same
    // offered with a purchase of the lodestones.
    static engine::Node* getLodestoneConvertTextNode(int lodestones);
    static engine::Node* getBuyLodestonesToConvertTextNode(int lodestones);

    // --- game-service achievements ---
    // The game-service account's ids of the three tutorial achievements, in
    // the order the tutorials earn them.
    static constexpr std::array<const char*, 3> kTutorialAchievementIds{
        "vosk_achievement_tutorial_1",
        "vosk_achievement_tutorial_2",
        "vosk_achievement_tutorial_3",
    };
    // Reports what the profile's tutorial progress has earned: state 500 the
    // first, 600 the first two, 700 or a completed campaign all three.
    static void checkGCAchievements();

    // --- busy layer, message boxes and the session ---
    // They work on the first scene among the node and its ancestors, so a
    // screen passes any node of its own and the layer or box covers the
    // whole scene. Without such a scene they do nothing and answer false or
    // null.
    static engine::Scene* getFirstSceneParent(engine::Node* node);

    // The busy layer: a black blocker of the window at opacity 192 that
    // swallows every touch of the screens below (message boxes stay above
    // it), with a text and optionally a loading animation.
    static constexpr int kBusyLayerTag = 80561;
    static constexpr int kBusyLabelTag = 80562;
    static constexpr int kBusyAnimationTag = 80563;
    static constexpr int kBusyLayerZOrder = 0x7ffffffa;
    static constexpr int kBusyLayerTouchPriority = -100000;
    // Shows the layer, or when the scene has one already, only changes its
    // text and whether the animation shows.
    static void addOrUpdateBusyLayerToFirstSceneParent(engine::Node* node, const std::string& text, bool showAnimation);
    static void addOrUpdateBusyLayerToScene(engine::Scene* scene, const std::string& text, bool showAnimation);
    static void removeBusyLayerFromFirstSceneParent(engine::Node* node);
    // Hides it; the caller removes it later.
    static void hideBusyLayerOfFirstSceneParentForRemoval(engine::Node* node);
    // Whether the scene holds a busy layer, hidden or not.
    static bool isBusyLayerOfFirstSceneParentVisible(engine::Node* node);

    // A message box added to the scene above the busy layer. A button calls
    // its target's callback with the box; the back key presses button 1 of
    // a one-button box, and in a two-button box the button given (0: none).
    static constexpr int kMessageBoxZOrder = 0x7ffffffe;
    static MessageBox* messageBox(engine::Node* node, const std::string& text, const std::string& buttonText,
                                  engine::Ref* target, engine::SEL_CallFuncO callback);
    static MessageBox* messageBox(engine::Node* node, engine::Node* content, const std::string& buttonText,
                                  engine::Ref* target, engine::SEL_CallFuncO callback);
    static MessageBox* messageBox(engine::Node* node, const std::string& text, const std::string& button1Text,
                                  engine::Ref* target1, engine::SEL_CallFuncO callback1, const std::string& button2Text,
                                  engine::Ref* target2, engine::SEL_CallFuncO callback2, int keyBackButton);
    static MessageBox* messageBox(engine::Node* node, engine::Node* content, const std::string& button1Text,
                                  engine::Ref* target1, engine::SEL_CallFuncO callback1, const std::string& button2Text,
                                  engine::Ref* target2, engine::SEL_CallFuncO callback2, int keyBackButton);
    static MessageBox* messageBox(engine::Node* node, const std::string& text, const std::string& buttonImage,
                                  const std::string& buttonSelectedImage, engine::Ref* target,
                                  engine::SEL_CallFuncO callback);
    static MessageBox* messageBox(engine::Node* node, engine::Node* content, const std::string& buttonImage,
                                  const std::string& buttonSelectedImage, engine::Ref* target,
                                  engine::SEL_CallFuncO callback);
    static MessageBox* messageBox(engine::Node* node, const std::string& text, const std::string& button1Image,
                                  const std::string& button1SelectedImage, engine::Ref* target1,
                                  engine::SEL_CallFuncO callback1, const std::string& button2Image,
                                  const std::string& button2SelectedImage, engine::Ref* target2,
                                  engine::SEL_CallFuncO callback2, int keyBackButton);
    static MessageBox* messageBox(engine::Node* node, engine::Node* content, const std::string& button1Image,
                                  const std::string& button1SelectedImage, engine::Ref* target1,
                                  engine::SEL_CallFuncO callback1, const std::string& button2Image,
                                  const std::string& button2SelectedImage, engine::Ref* target2,
                                  engine::SEL_CallFuncO callback2, int keyBackButton);

    // The localized time-out text, a line break and what the connection's
    // last status says. Valid until the next call.
    static const std::string& getTimeOutMessage();
    // Ends the session on the client (the stored session, the match list,
    // the store's prices, the scene target) and makes a new existing-account
    // login scene the only scene, unless the login screen is showing.
    static void returnToLoginScene();
};
