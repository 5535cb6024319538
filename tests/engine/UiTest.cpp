// UI layout, pointer routing, button bindings and the script driver's view of the UI.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/Inspect.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/render/Image.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

using namespace engine;
using enginetest::EngineTest;

namespace {

// Shared log of every operation the tests' bindings end up calling. It is a global because the UI
// calls the components by operation name and the tests only see the effect here. It outlives each
// test, so the fixture clears it in SetUp.
std::vector<std::string> g_calls;

// Records every operation a button calls on it.
class UiTestListener : public Component {
public:
    // Stores the binding's argument as it arrives, so a test can tell apart buttons and events
    // that all call this one operation.
    void Record(const std::string& what) { g_calls.push_back(what); }
    void Ping() { g_calls.push_back("ping"); }
    // Takes an int, so a call shows that the binding's argument was converted: an argument of 3 or
    // "4" in a layout is logged as "level 3" or "level 4".
    void Level(int n) { g_calls.push_back("level " + std::to_string(n)); }
};

// The strings registered here are the names that bindings and FindButtonsBoundTo use, so renaming
// one breaks the layouts below. The three signatures cover a text argument, no argument and a
// number.
QW_COMPONENT(UiTestListener) {
    type.Op("Record", &UiTestListener::Record).Op("Ping", &UiTestListener::Ping).Op("Level", &UiTestListener::Level);
}

// Swaps two screens the way the game's screen manager does on a click: the first goes, the
// second shows, and the UI hears that a new screen is shown.
class UiTestScreenSwitch : public Component {
public:
    // Either one may be left unset; Switch checks each before using it.
    Ref<Entity> from, to;
    // Runs from inside a button's click, and in the test below it hides the canvas that this very
    // button sits on. NewScreenShown comes last, when the new screen is already live, so the UI
    // can tell presses begun before this moment from later ones.
    void Switch() {
        g_calls.push_back("switch");
        if (from) from->SetLive(false);
        if (to) to->SetLive(true);
        if (auto* ui = GetEngine().GetSubsystem<UiSystem>()) ui->NewScreenShown();
    }
};

QW_COMPONENT(UiTestScreenSwitch) { type.Op("Switch", &UiTestScreenSwitch::Switch); }

// Returns the log and empties it, so each expectation covers only the calls made since the
// previous Take. A bare Take() whose result is dropped just discards what came before.
std::vector<std::string> Take() {
    auto out = g_calls;
    g_calls.clear();
    return out;
}
using Calls = std::vector<std::string>;

class UiTest : public EngineTest {
protected:
    // The base class must set up the engine first, since everything after it goes through E(). The
    // screen size matches the design size in MakeCanvas, which is what makes layout units equal to
    // pixels in these tests.
    void SetUp() override {
        EngineTest::SetUp();
        g_calls.clear();
        input = E().AddSubsystem(std::make_unique<Input>());
        ui = E().AddSubsystem(std::make_unique<UiSystem>());
        ui->SetScreenSize(1280, 720);
        listenerObject = E().CreateObject("Listener");
        listener = listenerObject->Add<UiTestListener>();
    }

    // A canvas whose units are screen pixels at 1280x720.
    Entity* MakeCanvas(const std::string& name, int sortOrder = 0) {
        Entity* o = E().CreateObject(name);
        auto* c = o->Add<Canvas>();
        // With the 1280x720 screen from SetUp both ratios are 1 (1280/1280 and 720/720), so the
        // scale is 1 whichever way the canvas weighs width against height. A test that changes the
        // screen size loses this.
        c->designSize = {1280, 720};
        c->sortOrder = sortOrder;
        return o;
    }
    // An element at a top-left pixel rectangle of its parent.
    Entity* MakeRect(Entity* parent, const std::string& name, float x, float y, float w, float h) {
        Entity* o = E().CreateObject(name, parent);
        auto* r = o->Add<UiRect>();
        // Pinning anchors and pivot to the parent's top-left corner makes x and y plain distances
        // from that corner. Layout y grows upwards, hence the minus sign below: y = 100 with h =
        // 100 in a 720-high canvas gives layout 520 to 620, which is 100 to 200 in the top-down
        // pixels that pointers use.
        r->anchors.min = r->anchors.max = r->pivot = {0, 1};
        r->offset = {x, -y};
        r->size = {w, h};
        return o;
    }
    // The image is what gives the rectangle something to hit: HitTest returns graphics, and a
    // button whose image is disabled gets no clicks.
    Entity* MakeImage(Entity* parent, const std::string& name, float x, float y, float w, float h) {
        Entity* o = MakeRect(parent, name, x, y, w, h);
        o->Add<UiImage>();
        return o;
    }
    // An image button whose click, press and release record "<name> click" and so on.
    Button* MakeButton(Entity* parent, const std::string& name, float x, float y, float w, float h) {
        Entity* o = MakeImage(parent, name, x, y, w, h);
        auto* b = o->Add<Button>();
        // All three events go to the same operation and differ only in their argument, so the log
        // also shows their order. A full click on "A" reads "A press", "A release", "A click".
        b->onClick.push_back({listenerObject, "UiTestListener", "Record", name + " click"});
        b->onPress.push_back({listenerObject, "UiTestListener", "Record", name + " press"});
        b->onRelease.push_back({listenerObject, "UiTestListener", "Record", name + " release"});
        return b;
    }

    // Runs one frame per call, so the event has been handled when this returns. The position
    // travels with the button event, so a release can happen somewhere other than the press
    // without a move being queued first.
    void Mouse(Vec2 at, bool down) {
        input->QueuePointerButton(at, down);
        Frames(1);
    }
    // Press and release take one frame each, so a click moves the engine on by two frames.
    void Click(Vec2 at) {
        Mouse(at, true);
        Mouse(at, false);
    }
    // The id names the finger: the same id must be used from Began to Ended, and different ids are
    // independent pointers.
    void Touch(std::int64_t id, Vec2 at, Touch::Phase phase) {
        input->QueueTouch(id, at, phase);
        Frames(1);
    }

    // Plain pointers that own nothing: the subsystems were handed over to the engine as
    // unique_ptr, and the objects were created through it.
    Input* input = nullptr;
    UiSystem* ui = nullptr;
    Entity* listenerObject = nullptr;
    UiTestListener* listener = nullptr;
};

// Splits a dotted path into segments and asks the engine's inspector for the value:
// "Text.alignment" becomes "Text" and "alignment", while "text" stays a single segment.
nlohmann::json Inspect(const Entity* o, const std::string& path) {
    std::vector<std::string> segments;
    std::string seg;
    for (char ch : path) {
        if (ch == '.') {
            segments.push_back(seg);
            seg.clear();
        } else {
            seg += ch;
        }
    }
    // The last segment has no dot after it, so the loop does not store it. Without this line
    // "text" would give no segments at all.
    segments.push_back(seg);
    PathCursor cursor(segments);
    return InspectObject(o, cursor);
}

}  // namespace

// ---- layout -------------------------------------------------------------------------------

TEST(UiRectLayout, AnchorsPivotAndSizeMakeTheUsualRectangles) {
    // The origin is the bottom-left corner and y grows upwards, so an anchor of (1, 1) is the
    // top-right corner, at (1000, 500).
    const LayoutRect parent{{0, 0}, {1000, 500}};
    struct Case {
        const char* what;
        Vec2 anchorLow, anchorHigh, pivot, position, size;
        LayoutRect expected;
    };
    // The size is added to the span between the anchors. Stretched: the anchors span 1000 by 500,
    // and adding (-40, -20) gives 960 by 480 centred in the parent, so x runs from 20 to 980 and y
    // from 10 to 490. Top-right: the pivot lands at (1000 - 10, 500 - 20) = (990, 480), and a size
    // of 50 by 40 reaches back to (940, 440). A width of -30 counts as 0, so both x edges meet at
    // 500 and min never passes max.
    const Case cases[] = {
        {"centred fixed size", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}, {{400, 200}, {600, 300}}},
        {"top-right corner, pivot there, moved in", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {50, 40}, {{940, 440}, {990, 480}}},
        {"stretched with margins", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -20}, {{20, 10}, {980, 490}}},
        {"bottom strip", {0, 0}, {1, 0}, {.5f, 0}, {0, 5}, {0, 60}, {{0, 5}, {1000, 65}}},
        {"negative size collapses on the pivot", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {-30, 10}, {{500, 245}, {500, 255}}},
    };
    for (const Case& c : cases) {
        UiRect r;
        r.anchors.min = c.anchorLow;
        r.anchors.max = c.anchorHigh;
        r.pivot = c.pivot;
        r.offset = c.position;
        r.size = c.size;
        const LayoutRect got = r.Compute(parent, 1.f);
        EXPECT_EQ(got.min, c.expected.min) << c.what;
        EXPECT_EQ(got.max, c.expected.max) << c.what;
    }
    // Canvas units scale; anchors do not.
    UiRect r;
    r.anchors.min = r.anchors.max = r.pivot = {0, 0};
    r.offset = {10, 10};
    r.size = {100, 50};
    // The scale applies to offset and size, not to the parent: the offset 10 becomes 5, the size
    // 100 by 50 becomes 50 by 25, so the far corner is (5 + 50, 5 + 25) = (55, 30).
    const LayoutRect half = r.Compute(parent, 0.5f);
    EXPECT_EQ(half.min, Vec2(5, 5));
    EXPECT_EQ(half.max, Vec2(55, 30));
}

TEST(UiCanvasScale, MatchesWidthHeightOrABlend) {
    Canvas c;
    c.designSize = {1920, 1080};
    // Weight 0 looks at the width alone: 960 / 1920 = 0.5. Weight 1 looks at the height alone:
    // 1080 / 1080 = 1.
    c.heightWeight = 0;
    EXPECT_FLOAT_EQ(c.ScaleFor(960, 1080), 0.5f);
    c.heightWeight = 1;
    EXPECT_FLOAT_EQ(c.ScaleFor(960, 1080), 1.f);
    c.heightWeight = 0.5f;
    // The ratios are 3840 / 1920 = 2 and 540 / 1080 = 0.5. The blend has to multiply them, as
    // 2^0.5 * 0.5^0.5 = 1; a plain average would give 1.25.
    EXPECT_NEAR(c.ScaleFor(3840, 540), 1.f, 1e-5);  // twice as wide, half as tall: a wash
    EXPECT_FLOAT_EQ(c.ScaleFor(1920, 1080), 1.f);
    c.scaleWithScreenSize = false;
    // With screen scaling off the factor is used as it stands, and the screen size no longer
    // matters.
    c.scaleFactor = 2;
    EXPECT_FLOAT_EQ(c.ScaleFor(640, 480), 2.f);
    // Nonsense settings never give a zero or infinite scale.
    c.scaleWithScreenSize = true;
    // A design width of 0 would mean dividing 1920 by 0. The scale falls back to 1, as it does for
    // the NaN factor below, because a bad scale would spread into every rectangle on the canvas.
    c.designSize = {0, 1080};
    EXPECT_FLOAT_EQ(c.ScaleFor(1920, 1080), 1.f);
    c.scaleWithScreenSize = false;
    c.scaleFactor = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(c.ScaleFor(1920, 1080), 1.f);
}

// A HUD laid out for 1920x1080 keeps every button on screen and apart on phones from 4:3
// to 21:9.
TEST_F(UiTest, AnchoredLayoutKeepsButtonsOnScreenAtEveryAspect) {
    // With heightWeight 1 the scale is the screen height / 1080, so the canvas is always 1080
    // units high and only its width varies. The tightest shape is 4:3, which is 1440 units wide:
    // Right ends at 280 + 200 = 480, Enter spans 590 to 850, Brake spans 960 to 1160 and Accel
    // starts at 1200. Changing an offset or a size here uses up those gaps.
    content.Scene("Hud", R"({"objects": [{"name": "Hud", "components": [
        {"type": "Canvas", "designSize": [1920, 1080], "heightWeight": 1}],
      "children": [
        {"name": "Pause", "components": [{"type": "UiRect", "anchors": [1, 1, 1, 1], "pivot": [1, 1],
            "offset": [-30, -30], "size": [120, 120]}, {"type": "UiImage"}, {"type": "Button"}]},
        {"name": "Hint", "components": [{"type": "UiRect", "anchors": [0, 1, 0, 1], "pivot": [0, 1],
            "offset": [30, -30], "size": [120, 120]}, {"type": "UiImage"}, {"type": "Button"}]},
        {"name": "Left", "components": [{"type": "UiRect", "anchors": [0, 0, 0, 0], "pivot": [0, 0],
            "offset": [40, 40], "size": [200, 200]}, {"type": "UiImage"}, {"type": "Button"}]},
        {"name": "Right", "components": [{"type": "UiRect", "anchors": [0, 0, 0, 0], "pivot": [0, 0],
            "offset": [280, 40], "size": [200, 200]}, {"type": "UiImage"}, {"type": "Button"}]},
        {"name": "Brake", "components": [{"type": "UiRect", "anchors": [1, 0, 1, 0], "pivot": [1, 0],
            "offset": [-280, 40], "size": [200, 200]}, {"type": "UiImage"}, {"type": "Button"}]},
        {"name": "Accel", "components": [{"type": "UiRect", "anchors": [1, 0, 1, 0], "pivot": [1, 0],
            "offset": [-40, 40], "size": [200, 200]}, {"type": "UiImage"}, {"type": "Button"}]},
        {"name": "Enter", "components": [{"type": "UiRect", "anchors": [0.5, 0, 0.5, 0], "pivot": [0.5, 0],
            "offset": [0, 40], "size": [260, 120]}, {"type": "UiImage"}, {"type": "Button"}]},
        {"name": "Timer", "components": [{"type": "UiRect", "anchors": [0.5, 1, 0.5, 1], "pivot": [0.5, 1],
            "offset": [0, -20], "size": [400, 90]}, {"type": "Text", "text": "2 : 20"}]}]}]})");
    ASSERT_TRUE(E().LoadSceneNow("Hud")) << E().LastLoadError();
    struct Size {
        int w, h;
    };
    for (const Size s : {Size{1024, 768}, Size{1280, 720}, Size{1920, 1080}, Size{2400, 1080}, Size{2520, 1080}, Size{800, 600}}) {
        ui->SetScreenSize(s.w, s.h);
        // Calling Layout() after SetScreenSize gives rectangles for the new size without running a
        // frame. The rects collected below keep the order of this list, so the index i means the
        // same button in both.
        const auto& buttons = ui->Layout().Buttons();
        // Seven of the eight children have a Button; Timer is only a text.
        ASSERT_EQ(buttons.size(), 7u);
        std::vector<ScreenRect> rects;
        for (Button* b : buttons) {
            // Screen rectangles count from the top-left corner in pixels, unlike LayoutRect. The
            // result is empty for an object outside any canvas, so it is checked before it is
            // used.
            const auto r = ScreenRectOf(b->entity());
            ASSERT_TRUE(r);
            EXPECT_GE(r->Left(), 0) << b->entity().name << " at " << s.w << "x" << s.h;
            EXPECT_GE(r->Top(), 0) << b->entity().name << " at " << s.w << "x" << s.h;
            EXPECT_LE(r->Right(), s.w) << b->entity().name << " at " << s.w << "x" << s.h;
            EXPECT_LE(r->Bottom(), s.h) << b->entity().name << " at " << s.w << "x" << s.h;
            // The smallest case is 800x600, where a 120-unit button is 120 * 600 / 1080, or about
            // 67 pixels wide.
            EXPECT_GT(r->width, 40) << "still a thumb-sized target";
            rects.push_back(*r);
        }
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                // Two rectangles are apart when a gap separates them on at least one axis. The
                // comparison is <=, so buttons that share an edge count as apart.
                const bool apart = rects[i].Right() <= rects[j].Left() || rects[j].Right() <= rects[i].Left() ||
                                   rects[i].Bottom() <= rects[j].Top() || rects[j].Bottom() <= rects[i].Top();
                EXPECT_TRUE(apart) << buttons[i]->entity().name << " overlaps " << buttons[j]->entity().name
                                   << " at " << s.w << "x" << s.h;
            }
        // Matching the height: a button is the same share of the screen height everywhere.
        EXPECT_NEAR(ScreenRectOf(*E().Find("Hud/Pause"))->height / static_cast<float>(s.h), 120.f / 1080.f, 1e-4);
    }
}

TEST_F(UiTest, ObjectsOutsideAnyCanvasAreNeitherDrawnNorHit) {
    Entity* loose = E().CreateObject("Loose");
    loose->Add<UiRect>();
    loose->Add<UiImage>();
    Button* b = loose->Add<Button>();
    b->onClick.push_back({listenerObject, "UiTestListener", "Ping", ""});
    Frames(1);
    // The result of a hit test converts to false when no graphic was hit.
    EXPECT_FALSE(ui->HitTest({640, 360}));
    OverlayList list;
    ui->BuildOverlay(list, 1280, 720);
    EXPECT_TRUE(list.vertices.empty());
    EXPECT_FALSE(ScreenRectOf(*loose));
    // (-1, -1) is the answer when there is no screen rectangle to take a centre of. It lies off
    // the screen, so it can't be mistaken for a real position.
    EXPECT_EQ(ScreenCenter(*loose), Vec2(-1, -1));
    Click({640, 360});
    EXPECT_TRUE(Take().empty());
    // The script driver's search follows the same rule: a bound button outside a canvas isn't
    // reported, although its binding matches.
    EXPECT_TRUE(FindButtonsBoundTo(E(), "", "Ping", nullptr).empty());
}

// ---- hit testing and pointer routing ------------------------------------------------------

TEST_F(UiTest, HitTestPicksTheTopmostShownElement) {
    Entity* low = MakeCanvas("Low", 0);
    Entity* high = MakeCanvas("High", 5);  // made later in the tree, but on top by sort order anyway
    Entity* under = MakeImage(low, "Under", 100, 100, 200, 200);
    Entity* over = MakeImage(low, "Over", 150, 150, 200, 200);  // later sibling: drawn above
    // Under covers 100 to 300 and Over covers 150 to 350 on both axes, so (200, 200) is in both,
    // while (120, 120) is in Under alone.
    const Vec2 overlap(200, 200);
    EXPECT_EQ(&ui->HitTest(overlap).graphic->entity(), over);
    EXPECT_EQ(&ui->HitTest({120, 120}).graphic->entity(), under);
    EXPECT_FALSE(ui->HitTest({10, 10}));

    // Each way of taking Over out of the way is undone before the next one is tried, so every
    // check tests a single cause. No frame runs in between: HitTest has to reflect the current
    // state of the elements when it is called.
    over->Get<UiImage>()->takesPointer = false;
    EXPECT_EQ(&ui->HitTest(overlap).graphic->entity(), under);
    over->Get<UiImage>()->takesPointer = true;
    over->Get<UiImage>()->SetEnabled(false);
    EXPECT_EQ(&ui->HitTest(overlap).graphic->entity(), under);
    over->Get<UiImage>()->SetEnabled(true);
    over->SetLive(false);
    EXPECT_EQ(&ui->HitTest(overlap).graphic->entity(), under);
    over->SetLive(true);

    // A canvas with a higher sort order is above, whatever the tree order; among equal
    // sort orders the later one in the tree is.
    Entity* top = MakeImage(high, "Top", 180, 180, 50, 50);
    // Top covers 180 to 230, so three images now overlap at (200, 200) and only the canvas order
    // decides between Top and the other two.
    EXPECT_EQ(&ui->HitTest(overlap).graphic->entity(), top);
    // At -1 the High canvas drops below Low at 0. At 0 the two tie and High wins again as the
    // later one in the tree, until Low is raised to 1.
    high->Get<Canvas>()->sortOrder = -1;
    EXPECT_EQ(&ui->HitTest(overlap).graphic->entity(), over);
    high->Get<Canvas>()->sortOrder = 0;
    EXPECT_EQ(&ui->HitTest(overlap).graphic->entity(), top);
    low->Get<Canvas>()->sortOrder = 1;
    EXPECT_EQ(&ui->HitTest(overlap).graphic->entity(), over);
}

TEST_F(UiTest, InactiveAndDisabledElementsTakeNoPointerEvents) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; they get the
        // canvas and the button as arguments instead.
        void (*spoil)(Entity& canvas, Entity& button);
        bool driverSeesIt;  // shown and interactable, though the pointer cannot reach it
    };
    const Case cases[] = {
        {"object inactive", [](Entity&, Entity& b) { b.SetLive(false); }, false},
        {"parent inactive", [](Entity& c, Entity&) { c.SetLive(false); }, false},
        {"image disabled", [](Entity&, Entity& b) { b.Get<UiImage>()->SetEnabled(false); }, false},
        {"image not a raycast target", [](Entity&, Entity& b) { b.Get<UiImage>()->takesPointer = false; }, true},
        {"button disabled", [](Entity&, Entity& b) { b.Get<Button>()->SetEnabled(false); }, false},
        {"button not interactable", [](Entity&, Entity& b) { b.Get<Button>()->interactable = false; }, false},
        {"canvas disabled", [](Entity& c, Entity&) { c.Get<Canvas>()->SetEnabled(false); }, false},
    };
    for (const Case& c : cases) {
        Entity* canvas = MakeCanvas("Canvas");
        Button* b = MakeButton(canvas, "B", 100, 100, 100, 100);
        // The change is made before the pointer goes down, so this covers presses that must not
        // start. Buttons that go away while they are held are tested further down.
        c.spoil(*canvas, b->entity());
        Click({150, 150});
        EXPECT_TRUE(Take().empty()) << c.what;
        // The search asks whether the button is shown and interactable, not whether a pointer
        // could reach it. That is why only the image with takesPointer off still counts as 1.
        EXPECT_EQ(FindButtonsBoundTo(E(), "", "Record", nullptr).size(), c.driverSeesIt ? 1u : 0u) << c.what;
        // Each case builds its own canvas and removes it again; a leftover button would make the
        // next case's count too high.
        E().Destroy(canvas);
        Frames(1);
    }
}

TEST_F(UiTest, ACoveredButtonCannotBeClicked) {
    Entity* canvas = MakeCanvas("Canvas");
    Button* b = MakeButton(canvas, "B", 100, 100, 200, 100);
    // A label on the button passes the pointer to it, even when it takes raycasts itself.
    Entity* label = MakeRect(&b->entity(), "Label", 0, 0, 200, 100);
    // The label is the topmost graphic here, so the button is found by going up from the graphic
    // that was hit to its parents.
    label->Add<Text>()->takesPointer = true;
    Click({200, 150});
    EXPECT_EQ(Take(), (Calls{"B press", "B release", "B click"}));

    Entity* popup = MakeImage(canvas, "Popup", 0, 0, 1280, 720);  // a full-screen panel above
    Click({200, 150});
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(&ui->HitTest({200, 150}).graphic->entity(), popup);
    // Popup has no button on itself or above it, so the hit carries none. The search does not go
    // on to the elements behind it, which is what makes a panel block the screen below.
    EXPECT_EQ(ui->HitTest({200, 150}).button, nullptr);
    // A see-through panel that lets the pointer pass does not block.
    popup->Get<UiImage>()->takesPointer = false;
    Click({200, 150});
    EXPECT_EQ(Take(), (Calls{"B press", "B release", "B click"}));
}

TEST_F(UiTest, PressReleaseAndClickSequences) {
    Entity* canvas = MakeCanvas("Canvas");
    MakeButton(canvas, "A", 100, 100, 100, 100);
    MakeButton(canvas, "B", 300, 100, 100, 100);
    // A covers x 100 to 200 and B covers 300 to 400, both at y 100 to 200; the third point lies on
    // no element.
    const Vec2 a(150, 150), b(350, 150), nowhere(700, 600);

    Mouse(a, true);
    EXPECT_EQ(Take(), (Calls{"A press"}));
    Frames(3);  // holding sends nothing more
    EXPECT_TRUE(Take().empty());
    Mouse(a, false);
    EXPECT_EQ(Take(), (Calls{"A release", "A click"}));

    // Released outside: a release, no click; over another button: still only the first.
    Mouse(a, true);
    // The move gets a frame of its own, so the UI sees the pointer outside the button while it is
    // still held.
    input->QueuePointerMove(nowhere);
    Frames(1);
    Mouse(nowhere, false);
    EXPECT_EQ(Take(), (Calls{"A press", "A release"}));
    Mouse(a, true);
    // The release belongs to the button that took the press, wherever the pointer is by then. The
    // click also needs the release to be over that same button, so B hears nothing.
    Mouse(b, false);
    EXPECT_EQ(Take(), (Calls{"A press", "A release"}));
    // Dragged out and back in before letting go: a click.
    Mouse(a, true);
    input->QueuePointerMove(nowhere);
    Frames(1);
    Mouse(a, false);
    EXPECT_EQ(Take(), (Calls{"A press", "A release", "A click"}));
    // Pressed on nothing, released over a button: nothing at all.
    Mouse(nowhere, true);
    Mouse(a, false);
    EXPECT_TRUE(Take().empty());
    // A tap queued within one frame still presses on one frame and clicks on the next.
    input->QueuePointerButton(b, true);
    input->QueuePointerButton(b, false);
    Frames(1);
    EXPECT_EQ(Take(), (Calls{"B press"}));
    Frames(1);
    EXPECT_EQ(Take(), (Calls{"B release", "B click"}));
}

TEST_F(UiTest, AHeldButtonThatGoesAwayIsReleasedWithoutAClick) {
    Entity* canvas = MakeCanvas("Canvas");
    Button* accel = MakeButton(canvas, "Accel", 100, 100, 100, 100);
    struct Case {
        const char* what;
        // Each pair must undo itself completely, because all the cases share the one button.
        void (*hide)(Button&);
        void (*restore)(Button&);
    };
    const Case cases[] = {
        {"hidden", [](Button& b) { b.entity().SetLive(false); }, [](Button& b) { b.entity().SetLive(true); }},
        {"disabled", [](Button& b) { b.SetEnabled(false); }, [](Button& b) { b.SetEnabled(true); }},
        {"not interactable", [](Button& b) { b.interactable = false; }, [](Button& b) { b.interactable = true; }},
    };
    for (const Case& c : cases) {
        Mouse({150, 150}, true);
        EXPECT_TRUE(accel->IsPressed());
        c.hide(*accel);
        // The UI notices the change on the next frame, while the pointer is still down. The
        // release is sent although the button is hidden or disabled by then, so whatever the press
        // started, such as a held accelerator, gets stopped.
        Frames(1);
        EXPECT_EQ(Take(), (Calls{"Accel press", "Accel release"})) << c.what;
        EXPECT_FALSE(accel->IsPressed()) << c.what;
        c.restore(*accel);
        // The button is usable again and the pointer is over it, yet letting go sends nothing: the
        // earlier release ended this press, and a click needs a new one.
        Mouse({150, 150}, false);
        EXPECT_TRUE(Take().empty()) << c.what << ": the press was already over";
    }
    // Destroyed while held: nothing to call, nothing left held.
    Mouse({150, 150}, true);
    // Drops the "Accel press" entry, so the last check sees only what follows the destruction.
    Take();
    E().Destroy(&accel->entity());
    Frames(2);
    EXPECT_EQ(ui->HeldPointers(), 0u);
    Mouse({150, 150}, false);
    EXPECT_TRUE(Take().empty());
}

// A quick double tap on a popup's button whose click shows another screen with a button
// under the same spot: the second tap began before the new screen showed and never acts on
// it, however the taps were split over the frames; a tap made after it does.
TEST_F(UiTest, ATapBegunBeforeANewScreenNeverActsOnIt) {
    // Rate and Home fill the same rectangle and Popup sorts above Menu. Once the popup is hidden,
    // the same point hits Rate, which is the situation a second tap could fall into.
    Entity* menu = MakeCanvas("Menu", 0);
    MakeButton(menu, "Rate", 100, 100, 200, 100);
    Entity* popup = MakeCanvas("Popup", 1);
    Button* home = MakeButton(popup, "Home", 100, 100, 200, 100);
    auto* switcher = listenerObject->Add<UiTestScreenSwitch>();
    switcher->from = popup;
    switcher->to = menu;
    // Added after the "Home click" binding from MakeButton, so the log shows the click first and
    // then "switch".
    home->onClick.push_back({listenerObject, "UiTestScreenSwitch", "Switch", ""});
    const Vec2 at(200, 150);
    using P = Touch::Phase;
    struct Case {
        const char* what;
        // These need std::function rather than a function pointer because the lambdas capture the
        // tap position and the fixture. Some run frames themselves, to place an event in a
        // particular frame.
        std::function<void()> taps;
    };
    const Case cases[] = {
        {"mouse, both taps queued in one frame",
         [&] {
             input->QueuePointerButton(at, true);
             input->QueuePointerButton(at, false);
             input->QueuePointerButton(at, true);
             input->QueuePointerButton(at, false);
         }},
        {"one finger, both taps queued in one frame",
         [&] {
             input->QueueTouch(1, at, P::Began);
             input->QueueTouch(1, at, P::Ended);
             input->QueueTouch(1, at, P::Began);
             input->QueueTouch(1, at, P::Ended);
         }},
        {"mouse, the second press in the frame of the first release",
         [&] {
             input->QueuePointerButton(at, true);
             Frames(1);
             input->QueuePointerButton(at, false);
             input->QueuePointerButton(at, true);
             Frames(1);
             input->QueuePointerButton(at, false);
         }},
        {"a second finger down in the frame the first lifts",
         [&] {
             input->QueueTouch(1, at, P::Began);
             Frames(1);
             input->QueueTouch(1, at, P::Ended);
             input->QueueTouch(2, at, P::Began);
             Frames(1);
             input->QueueTouch(2, at, P::Ended);
         }},
        {"a second finger held on the button as the first lifts",
         [&] {
             // Both fingers have pressed Home before the switch. The first lift clicks and swaps
             // the screens; the second must neither click Home again nor reach Rate.
             input->QueueTouch(1, at, P::Began);
             input->QueueTouch(2, at, P::Began);
             Frames(1);
             input->QueueTouch(1, at, P::Ended);
             Frames(1);
             input->QueueTouch(2, at, P::Ended);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the popup back, since the previous case ended with the menu showing.
        popup->SetLive(true);
        menu->SetLive(false);
        Take();
        c.taps();
        // Enough for four events queued at once when each press and each release takes a frame of
        // its own; the cases that already ran frames have fewer left to handle.
        Frames(4);
        const Calls calls = Take();
        // Only the click and the switch are counted. The number of presses and releases of Home
        // depends on how the taps were split, so it is left open.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "Home click"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "switch"), 1);
        // rfind with position 0 can only match at the start, so this checks that no entry begins
        // with "Rate": not even a press may reach the menu.
        for (const std::string& call : calls) EXPECT_EQ(call.rfind("Rate", 0), std::string::npos) << call;
        EXPECT_EQ(ui->HeldPointers(), 0u);
        EXPECT_FALSE(input->PointerHeld()) << "nothing left held";
        // A tap made once the menu is up clicks it.
        Click(at);
        // Shows that the guard covers only the old taps: after them the menu answers normally,
        // with nothing to reset.
        EXPECT_EQ(Take(), (Calls{"Rate press", "Rate release", "Rate click"}));
    }
}

TEST_F(UiTest, TwoTouchesHoldTwoButtonsAtOnce) {
    Entity* canvas = MakeCanvas("Canvas");
    Button* left = MakeButton(canvas, "Left", 50, 500, 150, 150);
    Button* accel = MakeButton(canvas, "Accel", 1000, 500, 150, 150);
    // The ids need not start at 0 or follow each other; they only have to differ.
    Touch(7, {120, 570}, Touch::Phase::Began);
    Touch(9, {1070, 570}, Touch::Phase::Began);
    EXPECT_EQ(Take(), (Calls{"Left press", "Accel press"}));
    EXPECT_TRUE(left->IsPressed());
    EXPECT_TRUE(accel->IsPressed());
    EXPECT_EQ(ui->HeldPointers(), 2u);
    // Sliding one finger off its button keeps it held until it lifts.
    Touch(7, {400, 300}, Touch::Phase::Moved);
    EXPECT_TRUE(left->IsPressed());
    Touch(9, {1070, 570}, Touch::Phase::Ended);
    EXPECT_EQ(Take(), (Calls{"Accel release", "Accel click"}));
    EXPECT_TRUE(left->IsPressed());
    EXPECT_FALSE(accel->IsPressed());
    // The mouse is one more pointer.
    Mouse({1070, 570}, true);
    EXPECT_EQ(Take(), (Calls{"Accel press"}));
    // The finger lifts away from Left, so there is a release and no click, just as with the mouse.
    Touch(7, {400, 300}, Touch::Phase::Ended);
    EXPECT_EQ(Take(), (Calls{"Left release"}));
    Mouse({1070, 570}, false);
    EXPECT_EQ(Take(), (Calls{"Accel release", "Accel click"}));
    // Two fingers on one button: held until both lift; each finger is its own press.
    Touch(1, {1060, 560}, Touch::Phase::Began);
    Touch(2, {1080, 580}, Touch::Phase::Began);
    Touch(1, {1060, 560}, Touch::Phase::Ended);
    // The button counts as pressed while at least one finger is on it, so the first lift, though
    // it already sends a release and a click, does not clear the state.
    EXPECT_TRUE(accel->IsPressed());
    Touch(2, {1080, 580}, Touch::Phase::Ended);
    EXPECT_FALSE(accel->IsPressed());
    EXPECT_EQ(Take(), (Calls{"Accel press", "Accel press", "Accel release", "Accel click", "Accel release", "Accel click"}));
}

TEST_F(UiTest, PointerWorksWhileTheGameIsPaused) {
    Entity* canvas = MakeCanvas("Canvas");
    MakeButton(canvas, "Resume", 100, 100, 100, 100);
    // A time scale of 0 stops game time while frames keep running. The UI has to go by frames, or
    // a pause menu could not be closed.
    E().SetTimeScale(0);
    Click({150, 150});
    EXPECT_EQ(Take(), (Calls{"Resume press", "Resume release", "Resume click"}));
}

// ---- bindings from layout files -----------------------------------------------------------

TEST_F(UiTest, BindingsCallTheOperationWithItsArgument) {
    // Targets are ids from the same file, not names or paths. Level3 gives its argument as the
    // number 3 and Level4 as the text "4", and both must reach the int parameter of Level. The two
    // onClick entries run in the order listed.
    content.Scene("Menu", R"({"objects": [
        {"id": "menu", "name": "Menu", "components": [{"type": "UiTestListener"}]},
        {"name": "Canvas", "components": [{"type": "Canvas", "designSize": [1280, 720]}], "children": [
          {"name": "Level3", "components": [
            {"type": "UiRect", "anchors": [0, 1, 0, 1], "pivot": [0, 1],
             "offset": [100, -100], "size": [100, 100]},
            {"type": "UiImage", "color": "#3366ff"},
            {"type": "Button",
             "onPress": [{"target": "menu", "type": "UiTestListener", "operation": "Record", "argument": "down"}],
             "onRelease": [{"target": "menu", "type": "UiTestListener", "operation": "Record", "argument": "up"}],
             "onClick": [{"target": "menu", "type": "UiTestListener", "operation": "Level", "argument": 3},
                         {"target": "menu", "type": "UiTestListener", "operation": "Ping"}]}]},
          {"name": "Level4", "components": [
            {"type": "UiRect", "anchors": [0, 1, 0, 1], "pivot": [0, 1],
             "offset": [300, -100], "size": [100, 100]},
            {"type": "UiImage"},
            {"type": "Button", "onClick": [{"target": "menu", "type": "UiTestListener", "operation": "Level", "argument": "4"}]}]}
        ]}]})");
    ASSERT_TRUE(E().LoadSceneNow("Menu")) << E().LastLoadError();
    Click({150, 150});
    EXPECT_EQ(Take(), (Calls{"down", "up", "level 3", "ping"}));

    // What the script driver does: find the button by its binding and click its centre.
    const std::string four = "4", five = "5";
    // An argument is compared as text, so "4" finds Level4 alone. An empty type name matches any
    // type and a null argument matches any argument, as the searches below use.
    auto found = FindButtonsBoundTo(E(), "UiTestListener", "Level", &four);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->entity().name, "Level4");
    // Level4 spans x 300 to 400 and y 100 to 200 from the top left, so its centre is (350, 150).
    // The result is in the pixels the pointer uses and can be passed straight to Click.
    EXPECT_EQ(ScreenCenter(found[0]->entity()), Vec2(350, 150));
    Click(ScreenCenter(found[0]->entity()));
    EXPECT_EQ(Take(), (Calls{"level 4"}));
    EXPECT_EQ(FindButtonsBoundTo(E(), "", "Level", nullptr).size(), 2u);
    // Level3 has two Record bindings, one for press and one for release, but the button is listed
    // once.
    EXPECT_EQ(FindButtonsBoundTo(E(), "", "Record", nullptr).size(), 1u) << "onPress bindings count";
    EXPECT_TRUE(FindButtonsBoundTo(E(), "", "Level", &five).empty());
    EXPECT_TRUE(FindButtonsBoundTo(E(), "OtherType", "Level", nullptr).empty());

    // A target destroyed later is skipped, not followed.
    E().Destroy(E().Find("Menu"));
    Frames(1);
    Click({150, 150});
    EXPECT_TRUE(Take().empty());
}

TEST_F(UiTest, CopiesOfATemplateBindToTheirOwnCopies) {
    // The binding points at the template's own root by id. Copying has to redirect it to the new
    // root; otherwise a click on one popup would act on the template.
    content.Template("Popups/Ok", R"({"object": {"id": "root", "name": "Popup",
        "components": [{"type": "Canvas", "designSize": [1280, 720]}, {"type": "UiTestListener"}],
        "children": [{"name": "Ok", "components": [{"type": "UiImage"},
            {"type": "Button", "onClick": [{"target": "root", "type": "UiTestListener", "operation": "Ping"}]}]}]}})");
    Entity* tmpl = E().LoadTemplate("Popups/Ok");
    ASSERT_NE(tmpl, nullptr);
    Entity* copy = E().Copy(tmpl);
    Button* b = copy->transform().Child(0)->Get<Button>();
    EXPECT_EQ(b->onClick[0].target.Get(), copy);
    // Ok has no UiRect in the layout and is still hit at the centre of the 1280x720 screen.
    Click({640, 360});
    EXPECT_EQ(Take(), (Calls{"ping"}));
}

TEST_F(UiTest, BadBindingsAreRefusedAtLoadWithFileAndPlace) {
    struct Case {
        const char* what;
        const char* binding;
        // The path inside the Button component, written as in a JSON pointer: "/onClick/0/type" is
        // the type key of the first click binding. A missing key has no place of its own, so those
        // cases point at the binding itself.
        const char* place;
        const char* message;
    };
    const Case cases[] = {
        {"unknown type", R"({"target": "l", "type": "UiTestListenr", "operation": "Ping"})", "/onClick/0/type",
         "unknown component type 'UiTestListenr' (did you mean 'UiTestListener'?)"},
        {"unknown operation", R"({"target": "l", "type": "UiTestListener", "operation": "Pong"})", "/onClick/0/operation",
         "UiTestListener has no operation 'Pong' (did you mean 'Ping'?)"},
        {"argument to an operation that takes none", R"({"target": "l", "type": "UiTestListener", "operation": "Ping", "argument": "x"})",
         "/onClick/0/argument", "takes no argument"},
        {"target without the component", R"({"target": "other", "type": "UiTestListener", "operation": "Ping"})",
         "/onClick/0/target", "object 'Other' has no UiTestListener component"},
        {"no target", R"({"type": "UiTestListener", "operation": "Ping"})", "/onClick/0", "needs \"target\""},
        {"null target", R"({"target": null, "type": "UiTestListener", "operation": "Ping"})", "/onClick/0/target",
         "needs a target"},
        {"dangling target", R"({"target": "nobody", "type": "UiTestListener", "operation": "Ping"})", "/onClick/0/target",
         "no object with id 'nobody'"},
        {"no operation", R"({"target": "l", "type": "UiTestListener"})", "/onClick/0", "needs \"operation\""},
        {"misspelt key", R"({"target": "l", "type": "UiTestListener", "operation": "Ping", "argumnet": "x"})",
         "/onClick/0/argumnet", "unknown key 'argumnet'"},
    };
    for (const Case& c : cases) {
        const std::string scene = std::string(R"({"objects": [
            {"id": "l", "name": "L", "components": [{"type": "UiTestListener"}]},
            {"id": "other", "name": "Other"},
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
              {"name": "B", "components": [{"type": "UiImage"}, {"type": "Button", "onClick": [)") +
                                  c.binding + "]}]}]}]}";
        // The binding is checked while the scene loads, so a typing error shows up at once and not
        // when a player presses the button.
        EXPECT_FALSE(E().LoadSceneFromJson("Bad", scene, "scenes/Bad.json")) << c.what;
        const std::string& error = E().LastLoadError();
        // The Canvas is the third object, B its first child and the Button its second component,
        // which gives /objects/2/children/0/components/1. The closing ": " makes sure the path
        // ends there and isn't just the start of a longer one.
        EXPECT_NE(error.find("scenes/Bad.json: /objects/2/children/0/components/1" + std::string(c.place) + ": "), std::string::npos)
            << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
    // Nothing of a refused file is left behind.
    EXPECT_EQ(E().Find("Canvas"), nullptr);
}

// ---- values -------------------------------------------------------------------------------

TEST_F(UiTest, FillAmountStaysWithinZeroAndOne) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float set, expected;
    };
    // The limit is applied on assignment, so no reader of fill has to check it. NaN needs its own
    // rule, as it is neither below 0 nor above 1; it becomes 0.
    for (const Case c : {Case{-1, 0}, Case{0, 0}, Case{0.25f, 0.25f}, Case{1, 1}, Case{1.5f, 1}, Case{inf, 1}, Case{-inf, 0},
                         Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        UiImage img;
        img.fill = c.set;
        EXPECT_EQ(static_cast<float>(img.fill), c.expected) << "set " << c.set;
    }
    UiImage img;
    img.fill = 0.95f;
    // Unlimited, the sum would be about 0.95 + 0.1 = 1.05. The compound operators keep the range
    // too, so the bar stops at 1, and taking away 5 gives 0 and not -4.
    for (int i = 0; i < 10; ++i) img.fill += 0.01f;  // a loading bar that keeps adding
    EXPECT_EQ(static_cast<float>(img.fill), 1.f);
    img.fill -= 5.f;
    EXPECT_EQ(static_cast<float>(img.fill), 0.f);

    // And when a layout sets it.
    struct Loaded {
        const char* json;
        float expected;
    };
    // 1e300 is a valid JSON number but too big for a float, so the loader has to bring it into
    // range rather than pass on an infinity or refuse the file.
    for (const Loaded l : {Loaded{"2", 1}, Loaded{"-3", 0}, Loaded{"0.6", 0.6f}, Loaded{"1e30", 1}, Loaded{"1e300", 1}, Loaded{"-1e300", 0}}) {
        const std::string scene = std::string(R"({"objects": [{"name": "Bar", "components": [{"type": "UiImage", "fill": )") +
                                  l.json + "}]}]}";
        ASSERT_TRUE(E().LoadSceneFromJson("Fill", scene, "Fill.json")) << E().LastLoadError();
        EXPECT_EQ(static_cast<float>(E().Find("Bar")->Get<UiImage>()->fill), l.expected) << l.json;
    }
    // Numbers out of range are corrected, but a value of the wrong type is an error.
    EXPECT_FALSE(E().LoadSceneFromJson("Fill", R"({"objects": [{"name": "Bar", "components": [{"type": "UiImage", "fill": "full"}]}]})", "Fill.json"));
}

TEST_F(UiTest, EnumerationsReadByNameOrNumber) {
    ASSERT_TRUE(E().LoadSceneFromJson("E", R"({"objects": [{"name": "X", "components": [
        {"type": "UiImage", "fillMethod": "Radial360", "fillOrigin": "Top"},
        {"type": "Text", "alignment": 8}]}]})", "E.json"))
        << E().LastLoadError();
    Entity* x = E().Find("X");
    EXPECT_EQ(x->Get<UiImage>()->fillMethod, FillMethod::Radial360);
    EXPECT_EQ(x->Get<UiImage>()->fillOrigin, FillOrigin::Top);
    EXPECT_EQ(x->Get<Text>()->alignment, TextAnchor::LowerRight);
    // The value was loaded as the number 8, but it is read back by name, so scripts see the same
    // text whichever form the layout used.
    EXPECT_EQ(Inspect(x, "Text.alignment"), "LowerRight");
    EXPECT_FALSE(E().LoadSceneFromJson("E", R"({"objects": [{"components": [{"type": "Text", "alignment": "Middle"}]}]})", "E.json"));
    // The message lists the accepted names, so whoever wrote the layout can correct it without
    // looking at the code.
    EXPECT_NE(E().LastLoadError().find("unknown value 'Middle' (one of UpperLeft,"), std::string::npos) << E().LastLoadError();
    // A number is checked against the known values as well; it isn't simply cast to the
    // enumeration.
    EXPECT_FALSE(E().LoadSceneFromJson("E", R"({"objects": [{"components": [{"type": "UiImage", "fillMethod": 9}]}]})", "E.json"));
}

TEST_F(UiTest, SpritesLoadFromTheContentFolderOnly) {
    Image png(8, 4);
    // The image file is created in the test's own content folder, so the test needs no asset from
    // the game.
    std::filesystem::create_directories(content.Root() / "ui");
    ASSERT_TRUE(png.WritePng(content.Root() / "ui" / "dot.png", nullptr));
    ASSERT_TRUE(E().LoadSceneFromJson("S", R"({"objects": [{"name": "I", "components": [{"type": "UiImage", "sprite": "ui/dot.png"}]}]})", "S.json"))
        << E().LastLoadError();
    const Image* sprite = E().Find("I")->Get<UiImage>()->SpriteImage();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->width, 8);
    // Reports the path as the layout wrote it, relative to the content folder, and not where the
    // file lies on disk.
    EXPECT_EQ(Inspect(E().Find("I"), "UiImage.sprite"), "ui/dot.png");
    // One path that doesn't exist, one that climbs out of the content folder and one that is
    // absolute. Each must fail the load, with an error that points at the sprite key.
    for (const char* bad : {"ui/missing.png", "../outside.png", "/etc/passwd"}) {
        const std::string scene = std::string(R"({"objects": [{"name": "I", "components": [{"type": "UiImage", "sprite": ")") + bad + "\"}]}]}";
        EXPECT_FALSE(E().LoadSceneFromJson("S", scene, "S.json")) << bad;
        EXPECT_NE(E().LastLoadError().find("S.json: /objects/0/components/0/sprite: "), std::string::npos) << E().LastLoadError();
    }
}

// ---- what the script driver reads ---------------------------------------------------------

TEST_F(UiTest, ObjectPropertiesForTheScriptDriver) {
    Entity* canvas = MakeCanvas("Canvas");
    Button* b = MakeButton(canvas, "Start", 100, 100, 300, 80);
    Entity* label = MakeRect(&b->entity(), "Label", 0, 0, 300, 80);
    label->Add<Text>()->text = "START";
    Entity* bar = MakeImage(canvas, "Bar", 100, 300, 500, 20);
    bar->Get<UiImage>()->fill = 0.6f;

    // The button has no text of its own, so "text" looks through its children. A script can then
    // name a button by what the player reads on it.
    EXPECT_EQ(Inspect(&b->entity(), "text"), "START") << "the first label below a button";
    EXPECT_EQ(Inspect(label, "text"), "START");
    EXPECT_FLOAT_EQ(Inspect(bar, "fill").get<float>(), 0.6f);
    EXPECT_EQ(Inspect(&b->entity(), "interactable"), true);
    EXPECT_EQ(Inspect(bar, "enabled"), true);
    EXPECT_EQ(Inspect(bar, "shown"), true);
    bar->Get<UiImage>()->SetEnabled(false);
    // The three flags answer different questions: "enabled" follows the image component, "active"
    // the object, and "shown" needs both. With the image off, the first and the last turn false
    // while "active" stays true.
    EXPECT_EQ(Inspect(bar, "enabled"), false);
    EXPECT_EQ(Inspect(bar, "shown"), false) << "active but its image is off";
    EXPECT_EQ(Inspect(bar, "active"), true);
    b->interactable = false;
    EXPECT_EQ(Inspect(&b->entity(), "interactable"), false);
    canvas->SetLive(false);
    // Nothing on the label itself has changed; it is hidden because the canvas above it is no
    // longer live.
    EXPECT_EQ(Inspect(label, "shown"), false);
    EXPECT_EQ(Inspect(label, "text"), "START") << "hidden labels can still be read";
    // The listener object has no graphic or canvas that could hide it, so "shown" depends only on
    // the object and its parents being live.
    EXPECT_EQ(Inspect(listenerObject, "shown"), true) << "objects without UI elements: active in the hierarchy";
}
