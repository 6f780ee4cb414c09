// The list-row templates of the lobby, the battle and the army screens, and
// the price prompts of message boxes.
#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/TextUtils.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "profile/AdvisorsData.h"
#include "profile/Brigade.h"
#include "profile/BrigadeData.h"
#include "profile/Division.h"
#include "profile/MatchSummary.h"
#include "profile/MultiplayerFriend.h"
#include "profile/PlayerProfile.h"
#include "ui/Bubble.h"
#include "ui/DivisionCooldownChecker.h"
#include "ui/ForfeitTimeLabel.h"
#include "ui/KVGlobals.h"
#include "ui/LastUpdatedLabel.h"
#include "ui/ScreenFactory.h"

namespace {

using engine::Color3B;
using engine::LabelTTF;
using engine::Node;
using engine::Point;
using engine::Size;
using engine::Sprite;
using engine::platform::LogLevel;

constexpr const char* kFont = "nextel.ttf";
constexpr const char* kTag = "KVGlobals";
constexpr Color3B kBrown{80, 40, 0};
constexpr Color3B kReasonColour{220, 220, 220};
constexpr std::size_t kMaxTextBytes = 255;
// This is 21 below the largest 32-bit int, so the summary panel lies over siblings of ordinary
// z-order while a few values above it stay free.
constexpr int kBrigadeSummaryZ = 2147483626;

float uiScale() { return SettingsManager::sharedInstance()->getDeviceBasedUIScale(); }

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// Inside this function the name text means the parameter and hides the lookup function above. The
// text is cut to the byte limit before the label is created, so long player-made names cannot
// exceed it.
LabelTTF* label(const std::string& text, float size, const Color3B& colour) {
    LabelTTF* l = LabelTTF::create(cutUtf8(text, kMaxTextBytes), kFont, size);
    l->setColor(colour);
    return l;
}

// The shared placement: the top gap off the cursor, the node's top-left
// corner there (moved right by the offset), then its height and the bottom
// gap off the cursor.
void placeAtCursor(Node* node, Point& cursor, float topGap, float bottomGap, float xOffset) {
    // With the cursor at y 200, no top gap, a node 50 high and a bottom gap of 5, the node's top
    // edge lands at 200 and the cursor ends at 145. The height is read here, so a node's content
    // size must be final before the call. The cursor's x is left alone; the offset moves only the
    // node.
    cursor.y -= topGap;
    node->setAnchorPoint({0, 1});
    node->setPosition(cursor.x + xOffset, cursor.y);
    cursor.y -= node->getContentSize().height + bottomGap;
}

void append(engine::Array* list, engine::Ref* entry) {
    // A caller that does not want the buttons passes null; they are still shown in the row, just
    // not collected.
    if (list) list->addObject(entry);
}

// The position is the middle of the button's right edge, so buttons of different widths line up on
// the right. Scaling does not change the content size, and callers that need the drawn width must
// multiply by the scale themselves.
Sprite* button(Node* row, const char* image, float scale, int tag, const Point& position) {
    Sprite* b = Sprite::create(image);
    b->setScale(scale);
    b->setAnchorPoint({1, 0.5f});
    b->setPosition(position);
    row->addChild(b, 0, tag);
    return b;
}

// The status line of a match: a format for the turn or the opponent where
// the status text has one.
std::string matchStatusText(const MatchSummary& summary) {
    const std::string phrase = text("Multiplayer", matchStatusTextKey(summary.status));
    // The looked-up phrase serves as the format, so each translation has to match its group: an
    // integer for the two turn states, a string for the states that name the opponent. Other
    // states return the phrase unformatted, so a percent sign in it stays as written.
    switch (summary.status) {
        case MatchStatusTurnMy:
        case MatchStatusTurnOther: return Localization::format(phrase, summary.turnNumber);
        case MatchStatusWin:
        case MatchStatusLose:
        case MatchStatusSurrendered:
        case MatchStatusSurrenderedOpponent:
        case MatchStatusDeclinedOpponent:
        case MatchStatusRetractedOpponent: return Localization::format(phrase, summary.opponentName.c_str());
        default: return phrase;
    }
}

std::string matchIdText(const MatchSummary& summary) {
    // The cases are the raw numbers of the status enum, so renumbering that enum would silently
    // swap which id a row shows. A match that is still a request is known by its request id, the
    // others by their match id, and an unlisted value gives an empty text.
    switch (static_cast<int>(summary.status)) {
        case 0:
        case 1:
        case 2:
        case 9:
        case 10:
        case 11:
        case 12: return "Request ID: " + std::to_string(summary.requestId);
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 13: return "Match ID: " + std::to_string(summary.matchId);
        default: return {};
    }
}

// The reason a division plate is disabled, or null: the busy and resting
// reasons before an empty first slot.
const char* disabledReason(const Division& division, bool showSlotEmpty, bool showOnContract, bool showMultiplayer,
                           bool showOnCooldown) {
    // The first hit wins, and a condition whose flag is off is passed over. A division on contract
    // with an empty first slot gives "OnContract", but with showOnContract false and showSlotEmpty
    // true it gives "SlotEmpty". The result is a localization key, not display text, and callers
    // look it up in different tables.
    if (showOnContract && division.onContract) return "OnContract";
    if (showMultiplayer && division.inMultiplayerMatch) return "Multiplayer";
    if (showOnCooldown && division.isAnyBrigadeOnCooldown()) return "OnCooldown";
    if (showSlotEmpty && division.isSlot1Empty()) return "SlotEmpty";
    return nullptr;
}

Sprite* addDisabledOverlay(Node* plate, const char* image, const std::string& reason) {
    const float u = uiScale();
    Sprite* overlay = Sprite::create(image);
    overlay->setAnchorPoint({0, 1});
    overlay->setPosition(0, plate->getContentSize().height);
    // At z 100 the overlay lies over the name, which is added at 0. Slot plates sit inside the
    // plate at the caller's z minus 1, so a z well above 100 would lift them over the overlay.
    plate->addChild(overlay, 100, KVGlobals::kDivisionPlateOverlayTag);
    LabelTTF* why = label(reason, 11 * u, kReasonColour);
    why->setRotation(-37);
    // The offset is measured from the overlay's top left corner, since y grows upwards; it keeps
    // the tilted text in place whatever the height of the image.
    why->setPosition(31 * u, overlay->getContentSize().height - 26 * u);
    overlay->addChild(why, 0, KVGlobals::kDivisionPlateReasonTag);
    return overlay;
}

// The plates of the four slots from (7, 193) in the plate down.
void addSlotPlates(Sprite* plate, int z, const Division& division, engine::Array* rowButtons) {
    const float u = uiScale();
    // One cursor is shared by the four calls below, and each moves it down by the height of the
    // plate it placed. With a scale of 1 and plates 40 high, the tops are at 193, 153, 113 and 73.
    Point cursor(7 * u, 193 * u);
    for (int slot = 1; slot <= 4; ++slot) {
        // An id below 1 marks an empty slot and is not looked up. The slot still gets a plate,
        // only without a name, so the ones below keep their places.
        const int progressId = division.GetBrigadeProgressIDAtSlot(slot);
        const Brigade* brigade =
            progressId >= 1 ? PlayerProfile::sharedProfile().getBrigadeWithID(progressId) : nullptr;
        Node* rowButton = nullptr;
        Sprite* row = KVGlobals::addBrigadeTemplateToLayer(plate, cursor, z, brigade, false, false, false, false,
                                                           {255, 255, 255, 255}, &rowButton);
        // Must follow the call, which sets the plate's tag to 0. The four slots get consecutive
        // tags, so the values after the first slot's tag have to stay free for the others.
        row->setTag(KVGlobals::kDivisionPlateFirstSlotTag + slot - 1);
        if (rowButton) append(rowButtons, rowButton);
    }
}

void addDivisionName(Sprite* plate, const Division& division) {
    const float u = uiScale();
    // The sprite is created only to measure its image. Both kinds of division plate take the
    // name's width and centre from this one image, whatever their own background is.
    const float boxWidth = Sprite::create("division_plate.png")->getContentSize().width;
    LabelTTF* name = LabelTTF::create(cutUtf8(division.name, kMaxTextBytes), kFont, 15 * u,
                                      Size(std::max(boxWidth - 20 * u, 1.0f), 0), engine::kTextAlignmentCenter);
    name->setColor(kBrown);
    name->setAnchorPoint({0.5f, 1});
    name->setPosition(boxWidth / 2, plate->getContentSize().height - 11 * u);
    plate->addChild(name, 0, KVGlobals::kDivisionPlateNameTag);
}

// --- price prompts ---

// A line of a prompt: texts and currency icons, left to right.
struct Icon {
    // Holds a function rather than a finished node, because the icon's height depends on the UI
    // scale, which is read only when the prompt is built.
    Node* (*make)(float height);
};
using Piece = std::variant<std::string, Icon>;
using Line = std::vector<Piece>;

// The lines one under the other, each centred; an icon sits 3 after the text
// before it and 4 lower, the next text 1 after it. A line is as high as its
// first text.
Node* promptNode(const std::vector<Line>& lines) {
    const float u = uiScale();
    const float textSize = 16 * u, iconHeight = 12 * u;
    // Lines are measured in a first pass and placed in a second, because centring needs the width
    // of the widest line and the top needs the sum of all heights.
    struct Built {
        std::vector<Node*> nodes;
        std::vector<bool> isIcon;
        float width = 0, height = 0;
    };
    std::vector<Built> built;
    float width = 0, height = 0;
    for (const Line& line : lines) {
        Built b;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const bool icon = std::holds_alternative<Icon>(line[i]);
            Node* n = icon ? std::get<Icon>(line[i]).make(iconHeight)
                           : label(std::get<std::string>(line[i]), textSize, engine::colors::white);
            // isIcon.back() is still the previous piece here, as the current one is pushed at the
            // end of the loop body. At scale 1, a text 100 wide, an icon 12 wide and a full stop 4
            // wide give 100 + 3 + 12 + 1 + 4 = 120.
            if (i > 0) b.width += icon ? 3 * u : (b.isIcon.back() ? u : 0);
            // Only a text sets the height, so a line made of icons alone would count as 0 high and
            // the next line would be placed over it.
            if (!icon && b.height == 0) b.height = n->getContentSize().height;
            b.width += n->getContentSize().width;
            b.nodes.push_back(n);
            b.isIcon.push_back(icon);
        }
        width = std::max(width, b.width);
        height += b.height;
        built.push_back(std::move(b));
    }
    Node* node = Node::create();
    node->setContentSize({width, height});
    // Lines are placed from the top edge down. With heights of 20 and 18 the node is 38 high, the
    // first line's top is at 38 and the second's at 18.
    float top = height;
    for (Built& b : built) {
        // A lone text is centred through its anchor. A line with icons needs a computed left edge,
        // as its pieces are separate nodes; an empty line also goes there and adds nothing.
        if (b.nodes.size() == 1 && !b.isIcon[0]) {
            b.nodes[0]->setAnchorPoint({0.5f, 1});
            b.nodes[0]->setPosition(width / 2, top);
            node->addChild(b.nodes[0]);
        } else {
            // In a prompt 160 wide, the 120-wide line from the example above starts at 20, its
            // icon at 123 and its full stop at 136.
            float x = (width - b.width) / 2;
            for (std::size_t i = 0; i < b.nodes.size(); ++i) {
                // These gaps must stay equal to those summed in the measuring pass, or the line
                // would no longer be centred.
                if (i > 0) x += b.isIcon[i] ? 3 * u : (b.isIcon[i - 1] ? u : 0);
                b.nodes[i]->setAnchorPoint({0, 1});
                b.nodes[i]->setPosition(x, b.isIcon[i] ? top - 4 * u : top);
                node->addChild(b.nodes[i]);
                x += b.nodes[i]->getContentSize().width;
            }
        }
        top -= b.height;
    }
    return node;
}

// The key is looked up in the "Menus" table, and the text found there is the format that takes the
// amount. That holds for "into%d" too: it is a key, although it looks like a format.
std::string filled(const char* key, int amount) { return Localization::format(text("Menus", key), amount); }

// These constants hold only a function's address, so no engine node is created while the program's
// globals are being initialised.
const Icon kSilver{&KVGlobals::silverIcon};
const Icon kLodestone{&KVGlobals::lodestoneIcon};

int silverForLodestones(int lodestones) {
    // The product is formed in double, where two large ints cannot overflow, and clamped before
    // the cast, because converting an out-of-range double to int is undefined. At 100 silver each,
    // 5 lodestones give 500, while 2,000,000,000 lodestones give 2,147,483,647. The cast drops any
    // fraction.
    const double silver = static_cast<double>(lodestones) * PlayerProfile::sharedProfile().getLodestoneToSilverValue();
    return static_cast<int>(std::clamp(silver, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace

// --- rows ---

engine::Sprite* KVGlobals::addMatchSummaryTemplateToLayer(Node* parent, Point& cursor, float, int z,
                                                          const MatchSummary* summary, const engine::Color4B&,
                                                          engine::Array* acceptButtons, engine::Array* declineButtons,
                                                          engine::Array* retractButtons, engine::Array* viewButtons) {
    const float u = uiScale();
    Sprite* row = Sprite::create("MultiplayerMatchesBG.png");
    row->setTag(0);
    if (parent) parent->addChild(row, z - 1);
    placeAtCursor(row, cursor, 0, 5 * u, 0);
    // Changes only the horizontal anchor set by the placement: the row is now centred on the
    // cursor's x instead of starting there, while its top edge and the cursor's new y stay right.
    row->setAnchorPoint({0.5f, 1});
    const float w = row->getContentSize().width, h = row->getContentSize().height;

    // No summary means the search for a random opponent is still running. Such a row returns
    // before the button lists are touched, so it takes up no index in them.
    if (!summary) {
        LabelTTF* looking = label(text("Multiplayer", "LookingForRandomOpponent"), 16 * u, kBrown);
        looking->setPosition(w / 2, h / 2 + 14 * u);
        row->addChild(looking);
        LabelTTF* told = label(text("Multiplayer", "LookingForRandomOpponent2"), 12 * u, kBrown);
        told->setPosition(w / 2, h / 2 - 8 * u);
        row->addChild(told);
        return row;
    }

    Sprite* banner = bannerIcon(summary->opponentBanner, false);
    banner->setAnchorPoint({0, 0.5f});
    banner->setPosition(10 * u, 0.54f * h);
    row->addChild(banner, 0, kMatchRowBannerTag);

    if (summary->unreadChatCount > 0) {
        Node* unread = getUnreadMessagesBubbleNode(summary->unreadChatCount);
        unread->setAnchorPoint({0, 1});
        unread->setPosition(11 * u, h - 7 * u);
        row->addChild(unread, 0, kMatchRowUnreadTag);
    }

    // A second cursor, local to the row, starts at its top edge. The name goes 5 below it, and the
    // status line directly under the name, so a taller name pushes the status down.
    Point inner(5 * u, h);
    LabelTTF* name = label(summary->opponentName, 14 * u, kBrown);
    placeAtCursor(name, inner, 5 * u, 0, 66 * u);
    row->addChild(name, 0, kMatchRowNameTag);

    LabelTTF* id = label(matchIdText(*summary), 9 * u, engine::colors::black);
    id->setAnchorPoint({1, 1});
    id->setPosition(w - 15 * u, h - 6 * u);
    row->addChild(id, 0, kMatchRowIdTag);

    LabelTTF* statusLine = LabelTTF::create(cutUtf8(matchStatusText(*summary), kMaxTextBytes), kFont, 12 * u,
                                            Size(0.35f * w, 0), engine::kTextAlignmentLeft);
    statusLine->setColor(engine::colors::black);
    placeAtCursor(statusLine, inner, 0, 0, 66 * u);
    row->addChild(statusLine, 0, kMatchRowStatusTag);

    const long now = LastUpdatedLabel::now();
    const double listTime = PlayerProfile::sharedProfile().getMatchSummariesUpdateTime();
    LastUpdatedLabel* updated = LastUpdatedLabel::create("", kFont, 9 * u);
    updated->setColor(engine::colors::black);
    updated->setAnchorPoint({1, 0});
    updated->setPosition(w - 15 * u, 0.16f * h);
    updated->referenceTime = now;
    // The summary's age and countdown count from the moment the list was fetched, so the time
    // passed since then is added to the age. An age of 30 in a list fetched at 1000 reads 90 at
    // 1060.
    updated->ageAtReference = LastUpdatedLabel::clampToInt(summary->age + (static_cast<double>(now) - listTime));
    row->addChild(updated, 0, kMatchRowLastUpdatedTag);
    updated->startUpdates();

    // The same shift, subtracted: a countdown of 600 fetched at 1000 leaves 540 at 1060. The value
    // is zero or negative once the time has run out.
    const int remaining = LastUpdatedLabel::clampToInt(summary->countdown + listTime - static_cast<double>(now));
    const int status = summary->status;
    // A sent request shows the countdown only while time is left; once it is used up, the retract
    // button below takes over. Both tests use the same remaining value, so a row never has both,
    // and the choice is made once, when the row is built.
    if (status == MatchStatusTurnMy || status == MatchStatusTurnOther ||
        (status == MatchStatusSentRequestWaiting && remaining > 0)) {
        // The reference time and the seconds left belong together and must be set before the
        // updates start, as must the mode, which separates a retraction from a forfeiture.
        ForfeitTimeLabel* forfeit = ForfeitTimeLabel::create("", kFont, 8 * u);
        forfeit->mode = status == MatchStatusSentRequestWaiting ? ForfeitTimeLabel::kModeRetraction
                                                                : ForfeitTimeLabel::kModeForfeiture;
        forfeit->referenceTime = now;
        forfeit->secondsLeftAtReference = remaining;
        forfeit->setAnchorPoint({0, 0});
        forfeit->setPosition(72 * u, 0.16f * h);
        row->addChild(forfeit, 0, kMatchRowForfeitTag);
        forfeit->startUpdates();
    }

    const Point place(w - 10 * u, h / 2 + 3 * u);
    Node* accept = nullptr;
    Node* decline = nullptr;
    Node* retract = nullptr;
    Node* view = nullptr;
    switch (status) {
        case MatchStatusSentRequestWaiting:
            if (remaining <= 0) retract = button(row, "RetractBtn.png", 0.5f, kMatchRowRetractTag, place);
            break;
        case MatchStatusMyRequestPending: {
            accept = button(row, "CompanyBanner_Accept_Unselected.png", 0.5f, kMatchRowAcceptTag, place);
            // The scale is needed because the content size is unscaled. An accept image 100 wide
            // at scale 0.5 is drawn 50 wide, and the shift of 55 leaves a gap of 5 between the two
            // buttons.
            const float shift = 1.1f * accept->getScale() * accept->getContentSize().width;
            decline = button(row, "RetractBtn.png", 0.67f, kMatchRowDeclineTag, Point(place.x - shift, place.y));
            break;
        }
        case MatchStatusTurnMy:
        case MatchStatusTurnOther: view = button(row, "ViewBtn.png", 0.67f, kMatchRowViewTag, place); break;
        case MatchStatusWin:
        case MatchStatusLose:
        case MatchStatusSurrendered:
        case MatchStatusSurrenderedOpponent:
        case MatchStatusDraw:
            // A finished match can be opened unless its summary forbids it, whereas a running
            // match always gets the button.
            if (!summary->noView) view = button(row, "ViewBtn.png", 0.5f, kMatchRowViewTag, place);
            break;
        default: break;
    }
    // Each list grows by exactly one entry per summary, with a blank sprite for a button the row
    // lacks. Lists that start out empty therefore share indices: entry 2 of each belongs to the
    // third row with a summary. The blanks are not added to the row.
    append(acceptButtons, accept ? accept : Sprite::create());
    append(declineButtons, decline ? decline : Sprite::create());
    append(retractButtons, retract ? retract : Sprite::create());
    append(viewButtons, view ? view : Sprite::create());
    return row;
}

Node* KVGlobals::addFriendTemplateToLayer(Node* parent, Point& cursor, float, int z, const MultiplayerFriend* player,
                                          const engine::Color4B& colour, engine::Array* removeButtons) {
    Node* row = Node::create();
    // Without a player the empty node is returned unattached and the cursor does not move, unlike
    // the other templates, which still place their plate.
    if (!player) return row;
    const float u = uiScale();
    const bool facebook = player->kind == 1;

    Sprite* background = Sprite::create("FriendTemplateBG.png");
    background->setColor(colour.rgb());
    background->setOpacity(colour.a);
    const Size back = background->getContentSize();
    // Bottom-centred, so the row's box holds the whole background.
    background->setAnchorPoint({0.5f, 0});
    background->setPosition(back.width / 2, 0);
    row->addChild(background, 0, kFriendRowBackgroundTag);

    const std::array<int, 8>& v = player->banner;
    Sprite* banner = bannerIcon(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], 50 * u, false);
    // Placed at the background's top edge with an anchor below the middle, the banner sticks out
    // upwards by 60% of its height, or 55% for a Facebook friend.
    banner->setAnchorPoint({0.5f, facebook ? 0.45f : 0.4f});
    banner->setPosition(back.width / 2, back.height);
    row->addChild(banner, 1, kFriendRowBannerTag);

    LabelTTF* name = label(facebook ? player->facebookName : player->name, 14 * u, {240, 180, 40});
    name->setPosition(back.width / 2, 0.55f * back.height);
    row->addChild(name, 1, kFriendRowNameTag);

    // Facebook friends get no remove button and no blank in its place, so the indices in this list
    // follow the removable friends, not the rows.
    if (!facebook) {
        Sprite* remove = Sprite::create("cancel_btn.png");
        remove->setScale(1.5f);
        remove->setAnchorPoint({0, 1});
        remove->setPosition(banner->getContentSize().width, banner->getContentSize().height - 2 * u);
        banner->addChild(remove, 2, kFriendRowRemoveTag);
        append(removeButtons, remove);
    }

    // Has to come before the placement below, which reads this height. At scale 1, a background 60
    // high makes a row of 70, and with the gap of 25 the cursor drops by 95.
    row->setContentSize({back.width * background->getScale(), back.height * background->getScale() + 10 * u});
    if (parent) parent->addChild(row, z - 1);
    placeAtCursor(row, cursor, 0, 25 * u, 0);
    return row;
}

engine::Sprite* KVGlobals::addBrigadeTemplateToLayer(Node* parent, Point& cursor, int z, const Brigade* brigade, bool,
                                                     bool, bool, bool, const engine::Color4B& colour,
                                                     Node** outButton) {
    if (outButton) *outButton = nullptr;
    const float u = uiScale();
    Sprite* plate = Sprite::create("MenuBackingSmall.png");
    plate->setTag(0);
    plate->setColor(colour.rgb());
    if (parent) {
        engine::platform::log(LogLevel::Debug, kTag, "Node Add Child");
        parent->addChild(plate, z - 1);
    }
    plate->setAnchorPoint({0, 1});
    plate->setPosition(cursor);
    const float before = cursor.y;
    // Plates follow each other without a gap; the slots of a division plate rely on this for their
    // spacing.
    cursor.y -= plate->getContentSize().height;
    engine::platform::logf(LogLevel::Debug, kTag, "Before: %f, After: %f", before, cursor.y);

    if (brigade) {
        // A null brigade just leaves the plate blank, as for an empty slot. A brigade whose type
        // is not in the data is logged as well, since its plate would otherwise look like an empty
        // slot.
        if (const BrigadeData* data = BrigadeData::getBrigadeDataForBrigadeID(brigade->brigadeTypeId)) {
            LabelTTF* name = label(data->name, 18 * u, kBrown);
            name->setAnchorPoint({0, 0.5f});
            name->setPosition(0.2f * plate->getContentSize().width, plate->getContentSize().height / 2);
            plate->addChild(name, 15, kBrigadePlateNameTag);
        } else {
            engine::platform::logf(LogLevel::Warn, kTag, "brigade %d: no brigade type %d; its plate shows no name",
                                   brigade->progressId, brigade->brigadeTypeId);
        }
    }
    return plate;
}

engine::Sprite* KVGlobals::addBrigadeDisabledOverlay(Node* plate) {
    const float u = uiScale();
    Sprite* overlay = Sprite::create("brigade_plate_disabled.png");
    overlay->setAnchorPoint({0, 1});
    overlay->setPosition(4.6f * u, plate->getContentSize().height - u);
    plate->addChild(overlay, 100, 0);
    return overlay;
}

engine::Sprite* KVGlobals::addDivisionTemplateToLayer(Node* parent, Point& cursor, int z, const Division* division,
                                                      bool showSlotEmpty, bool showOnContract, bool showMultiplayer,
                                                      bool showOnCooldown, bool, const engine::Color4B& colour,
                                                      engine::Array* rowButtons, Node** outEditButton) {
    // Cleared first, so the caller gets null whenever no edit button is made: without a division,
    // on contract, or during a multiplayer match. The show flags play no part in that.
    if (outEditButton) *outEditButton = nullptr;
    const float u = uiScale();
    Sprite* plate = Sprite::create("division_plate.png");
    plate->setTag(0);
    plate->setColor(colour.rgb());
    if (parent) parent->addChild(plate, z - 2);
    placeAtCursor(plate, cursor, 0, 0, 0);
    if (!division) return plate;

    addDivisionName(plate, *division);
    addSlotPlates(plate, z, *division, rowButtons);
    if (!division->onContract && !division->inMultiplayerMatch) {
        Sprite* edit = Sprite::create("managearmy_editDivision_btn.png");
        edit->setAnchorPoint({1, 0.5f});
        edit->setPosition(210 * u, plate->getContentSize().height - 32 * u);
        // Z 105 keeps the button above the disabled overlay at 100, so a resting division, or one
        // with an empty first slot, still shows it.
        plate->addChild(edit, 105, kDivisionPlateEditTag);
        if (outEditButton) *outEditButton = edit;
    }
    if (const char* reason =
            disabledReason(*division, showSlotEmpty, showOnContract, showMultiplayer, showOnCooldown)) {
        addDivisionDisabledOverlay(plate, text("Brigade", reason));
        // Building a string compares the characters; comparing the two pointers would not be
        // reliable. The checker is made only when the cooldown is the reason shown, so a division
        // that is both on contract and resting shows the contract and gets none.
        if (std::string(reason) == "OnCooldown") {
            DivisionCooldownChecker* checker = DivisionCooldownChecker::create(division->id);
            plate->addChild(checker);
            checker->startCooldownChecking();
        }
    }
    return plate;
}

engine::Sprite* KVGlobals::addDivisionDisabledOverlay(Node* plate, const std::string& reason) {
    return addDisabledOverlay(plate, "division_plate_disabled.png", reason);
}

engine::Sprite* KVGlobals::addEditDivisionTemplateToLayer(Node* parent, Point& cursor, int z, const Division* division,
                                                          bool showSlotEmpty, bool showOnContract, bool showMultiplayer,
                                                          bool showOnCooldown, bool, const engine::Color4B& colour,
                                                          engine::Array* rowButtons) {
    const float u = uiScale();
    Sprite* plate = Sprite::create("divisionPlate_bg.png");
    plate->setTag(0);
    plate->setColor(colour.rgb());
    if (parent) parent->addChild(plate, z - 2);
    placeAtCursor(plate, cursor, 0, 5 * u, 0);
    if (!division) return plate;

    addDivisionName(plate, *division);
    addSlotPlates(plate, z, *division, rowButtons);
    // The reason is looked up in the "Division" table, while the other division plate uses
    // "Brigade", so a new reason key needs a text in both.
    if (const char* reason = disabledReason(*division, showSlotEmpty, showOnContract, showMultiplayer, showOnCooldown))
        addEditDivisionDisabledOverlay(plate, text("Division", reason));
    return plate;
}

engine::Sprite* KVGlobals::addEditDivisionDisabledOverlay(Node* plate, const std::string& reason) {
    return addDisabledOverlay(plate, "divisionPlate_onContract_overlay.png", reason);
}

engine::Sprite* KVGlobals::addAdvisorTemplateToLayer(Node* parent, Point& cursor, int z, int advisorId, bool hired,
                                                     const engine::Color4B& colour, Node** outStatusNode) {
    const float u = uiScale();
    Sprite* plate = Sprite::create("brigade_plate_bg.png");
    plate->setTag(0);
    if (parent) parent->addChild(plate, z - 1);
    // Raises the cursor so that neighbouring plates overlap by 5. From y 200 a plate 60 high has
    // its top at 205 and leaves the cursor at 145; the next one starts at 150.
    cursor.y += 5 * u;
    placeAtCursor(plate, cursor, 0, 0, 0);
    const float w = plate->getContentSize().width, h = plate->getContentSize().height;

    const AdvisorsData* advisor = AdvisorsData::getAdvisorsData(advisorId);
    if (!advisor)
        engine::platform::logf(LogLevel::Warn, kTag, "advisor %d is not in the catalog; its plate is empty", advisorId);
    // Tracks where the text column may begin. Without a background image the text moves left to
    // 10, and no portrait is tried, as it would be a child of that background.
    float portraitRight = 5 * u;
    if (const char* backgroundFile = AdvisorsData::getAdvisorBackground(advisorId)) {
        Sprite* background = Sprite::create(backgroundFile);
        background->setAnchorPoint({0, 0.5f});
        background->setPosition(5 * u, h / 2);
        plate->addChild(background, 1);
        portraitRight += background->getContentSize().width;
        if (const char* portraitFile = AdvisorsData::getAdvisorPortrait(advisorId)) {
            Sprite* portrait = Sprite::create(portraitFile);
            const Size b = background->getContentSize();
            portrait->setPosition(b.width / 2, b.height / 2);
            background->addChild(portrait);
        }
    }
    if (advisor) {
        const float textX = portraitRight + 5 * u;
        LabelTTF* name = label(advisor->name, 14 * u, kBrown);
        name->setAnchorPoint({0, 1});
        name->setPosition(textX, h - 5 * u);
        plate->addChild(name, 2);
        LabelTTF* description =
            LabelTTF::create(cutUtf8(advisor->description, kMaxTextBytes), kFont, 9 * u,
                             Size(std::max(w - textX - 5 * u, 1.0f), 0), engine::kTextAlignmentLeft);
        description->setColor(engine::colors::black);
        description->setAnchorPoint({0, 1});
        // Hangs from the bottom edge of the name, whose anchor is its top, so the description
        // follows if the name's height changes.
        description->setPosition(textX, name->getPositionY() - name->getContentSize().height);
        plate->addChild(description, 2);
        // Integer division drops the remainder, so a duration of 72 reads 3 and one of 36 reads 1.
        // The colour argument tints this text here, not the plate as in the brigade and division
        // templates.
        LabelTTF* days = label(Localization::format("%d day", advisor->duration / 24), 10 * u, colour.rgb());
        days->setAnchorPoint({1, 0});
        days->setPosition(w - 5 * u, 5 * u);
        plate->addChild(days, 2);
    }

    // An empty box of fixed size in the top right corner, handed out for the caller to fill. A
    // hired advisor's ribbon is added one z higher and covers that corner.
    Node* status = Node::create();
    status->setContentSize({30 * u, 30 * u});
    status->setAnchorPoint({1, 1});
    status->setPosition(w - 5 * u, h - 5 * u);
    plate->addChild(status, 3, kAdvisorPlateStatusTag);
    if (outStatusNode) *outStatusNode = status;

    if (hired) {
        plate->setColor({128, 128, 128});
        Sprite* ribbon = Sprite::create("brigade_ribbon.png");
        ribbon->setAnchorPoint({1, 1});
        ribbon->setPosition(w, h);
        plate->addChild(ribbon, 4);
        LabelTTF* hiredText = label("Hired", 10 * u, engine::colors::white);
        hiredText->setPosition(ribbon->getContentSize().width / 2, ribbon->getContentSize().height / 2);
        ribbon->addChild(hiredText);
    }
    return plate;
}

void KVGlobals::showBrigadeSummaryPage(int brigadeTypeId, int progressId) {
    engine::Scene* scene = engine::Director::sharedDirector()->getRunningScene();
    ScreenFactory* screens = ScreenFactory::current();
    // Both are needed: the factory builds the panel and the running scene holds it. If either is
    // absent, the call logs which one and changes nothing. A factory that returns null is accepted
    // silently.
    if (!screens || !scene) {
        engine::platform::logf(LogLevel::Warn, kTag, "no brigade panel for brigade type %d: %s", brigadeTypeId,
                               scene ? "no screen factory is installed" : "no scene is running");
        return;
    }
    if (Node* panel = screens->brigadeSummary(brigadeTypeId, progressId)) scene->addChild(panel, kBrigadeSummaryZ);
}

void KVGlobals::showAdvisorSummaryPage(int) {}

engine::Node* KVGlobals::getUnreadMessagesBubbleNode(int count) {
    const float u = uiScale();
    LabelTTF* number = label(std::to_string(count), 13 * u, kBrown);
    Node* holder = Node::create();
    // The box is 6 wider than the digits, so it grows with the count, and the number sits 1 right
    // of its centre.
    holder->setContentSize({number->getContentSize().width + 6 * u, number->getContentSize().height});
    number->setPosition(u + holder->getContentSize().width / 2, holder->getContentSize().height / 2);
    holder->addChild(number);
    return Bubble::create(3, 3, 0, holder);
}

// --- price prompts ---

engine::Node* KVGlobals::getBuySilverTextNode(int amount) {
    return promptNode({{filled("SilverPrompt1", amount), kSilver, "."}, {text("Menus", "SilverPrompt2")}});
}

engine::Node* KVGlobals::getBuyLodestonesTextNode(int amount) {
    return promptNode({{filled("LodestonePrompt1", amount), kLodestone, "."}, {text("Menus", "LodestonePrompt2")}});
}

engine::Node* KVGlobals::getContractPricePromptTextNode(int price) {
    return promptNode({{filled("ContractPricePrompt1", price), kSilver, "."}, {text("Menus", "ContractPricePrompt2")}});
}

engine::Node* KVGlobals::getConfirmContractPricePromptTextNode(int price) {
    return promptNode({{filled("ConfirmContractPricePrompt", price), kSilver, "?"}});
}

engine::Node* KVGlobals::getLodestoneConvertTextNode(int lodestones) {
    // The amount of silver is worked out from the current exchange value when the prompt is built,
    // so a later change of that value does not alter a prompt already on screen.
    return promptNode({{filled("ConvertPrompt1", lodestones), kLodestone, text("Menus", "ConvertPrompt2")},
                       {filled("into%d", silverForLodestones(lodestones)), kSilver, "?"}});
}

engine::Node* KVGlobals::getBuyLodestonesToConvertTextNode(int lodestones) {
    return promptNode({{filled("LodestonePrompt1", lodestones), kLodestone, text("Menus", "LodestonePrompt3")},
                       {filled("into%d", silverForLodestones(lodestones)), kSilver, "."},
                       {text("Menus", "LodestonePrompt2")}});
}
