// What the UI draws: text layout, overlay geometry, caching, and the pixels that come out.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/input/Input.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/OverlayRaster.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

using namespace engine;
using enginetest::EngineTest;

namespace {

// These tests follow UI drawing through its stages and check the result of each one. Text layout
// is tested alone, through LayoutText and DecodeUtf8. The fixture then builds a canvas in a bare
// engine, turns it into an OverlayList of vertices, indices and batches, and can rasterise that
// list on the CPU to inspect pixels. Further tests hold the caches to their promises: steady
// labels are not laid out again and the glyph atlas stays bounded. The last one draws a sample
// menu with the real renderer and compares it with the CPU raster.
std::string Utf8Of(const std::u32string& s, std::uint32_t a, std::uint32_t b) {
    std::string out;
    for (std::uint32_t i = a; i < b; ++i) out += static_cast<char>(s[i] < 0x80 ? s[i] : '?');
    return out;
}

// Starts from the upper-left anchor and leaves the other options at their defaults, so a test sets
// only the option it is about.
TextLayoutParams Params(std::string_view text, float w, float h, int px = 24) {
    TextLayoutParams p;
    p.text = text;
    p.font = &FontLibrary::Get().Face(false);
    p.pixelSize = px;
    p.width = w;
    p.height = h;
    p.alignment = TextAnchor::UpperLeft;
    return p;
}

class UiDrawTest : public EngineTest {
protected:
    void SetUp() override {
        // The base set-up runs first, since everything below works on the engine reached through
        // E().
        EngineTest::SetUp();
        E().AddSubsystem(std::make_unique<Input>());
        ui = E().AddSubsystem(std::make_unique<UiSystem>());
        // Screen and design size are equal, so one canvas unit is one pixel and the tests can
        // state vertex positions directly in pixels.
        ui->SetScreenSize(1280, 720);
        canvas = E().CreateObject("Canvas");
        canvas->Add<Canvas>()->designSize = {1280, 720};
    }
    // An element at a top-left pixel rectangle of the canvas.
    Entity* MakeRect(const std::string& name, float x, float y, float w, float h, Entity* parent = nullptr) {
        // Without a parent the element goes directly under the canvas.
        Entity* o = E().CreateObject(name, parent ? parent : canvas);
        auto* r = o->Add<UiRect>();
        // Anchors and pivot sit at the parent's top-left corner, where y grows upwards, hence the
        // negated y: an element asked for at y = 100 gets offset -100 and its top edge lands on
        // pixel row 100.
        r->anchors.min = r->anchors.max = r->pivot = {0, 1};
        r->offset = {x, -y};
        r->size = {w, h};
        return o;
    }
    UiImage* MakeImage(const std::string& name, float x, float y, float w, float h, Color c = {1, 1, 1, 1}) {
        auto* img = MakeRect(name, x, y, w, h)->Add<UiImage>();
        img->color = c;
        return img;
    }
    Text* MakeLabel(const std::string& name, const std::string& text, float x, float y, float w, float h) {
        auto* t = MakeRect(name, x, y, w, h)->Add<Text>();
        t->text = text;
        return t;
    }
    OverlayList Build(int w = 1280, int h = 720) {
        // A new list each time, so nothing from an earlier build can leak into the counts. The
        // test on buffer reuse calls BuildOverlay itself for that reason.
        OverlayList list;
        ui->BuildOverlay(list, w, h);
        return list;
    }
    Image Raster(const OverlayList& list, int w = 1280, int h = 720) {
        Image img(w, h);
        // Starting at 3 in steps of 4 touches the alpha bytes alone.
        for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;  // opaque black
        RasterizeOverlay(list, img);
        return img;
    }

    // The engine owns both objects; these pointers are borrowed for the length of a test.
    UiSystem* ui = nullptr;
    Entity* canvas = nullptr;
};

bool Near(const std::uint8_t* p, int r, int g, int b, int tolerance = 12) {
    // Each colour channel is judged by itself and alpha is ignored. With the default tolerance, an
    // expected 51 accepts 39 to 63.
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

}  // namespace

// ---- text layout --------------------------------------------------------------------------

TEST(UiTextLayout, WrapsAtSpacesWithinTheBox) {
    ASSERT_TRUE(FontLibrary::Get().Face(false).Ok()) << "DejaVu Sans is missing (fonts-dejavu-core)";
    const std::string text = "Deliver the car to the marked garage before the timer runs out";
    TextLayoutResult r;
    LayoutText(Params(text, 220, 400), r);
    // Also guards the use of lines[0] and lines[1] further down.
    ASSERT_GT(r.lines.size(), 2u);
    std::string joined;
    for (const TextLine& line : r.lines) {
        EXPECT_LE(line.width, 220.f);
        const std::string s = Utf8Of(r.codepoints, line.first, line.end);
        EXPECT_FALSE(s.empty());
        EXPECT_NE(s.front(), ' ');
        EXPECT_NE(s.back(), ' ') << "breaks fall on spaces, which hang";
        // Lines are rejoined with one space each. A break inside a word would add a space and a
        // dropped word would leave a gap, so either makes the result differ from the text.
        joined += (joined.empty() ? "" : " ") + s;
    }
    EXPECT_EQ(joined, text) << "no word is lost or split";
    EXPECT_FALSE(r.brokeInsideWord);
    EXPECT_TRUE(r.fits);
    for (const GlyphQuad& q : r.glyphs) {
        EXPECT_GE(q.min.x, -2.f);  // a glyph's ink may start a pixel before its pen
        EXPECT_LE(q.max.x, 222.f);
        EXPECT_EQ(q.min.x, std::round(q.min.x)) << "whole pixels keep text crisp";
        EXPECT_EQ(q.min.y, std::round(q.min.y));
    }
    // Lines go down by the line height, scaled by the spacing.
    const float step = r.lines[1].baseline - r.lines[0].baseline;
    TextLayoutParams spaced = Params(text, 220, 400);
    spaced.lineSpacing = 1.5f;
    TextLayoutResult r2;
    LayoutText(spaced, r2);
    EXPECT_NEAR(r2.lines[1].baseline - r2.lines[0].baseline, step * 1.5f, 1.f);
}

TEST(UiTextLayout, BreaksLinesWordsAndAlignsAsAsked) {
    // One result object serves several layouts here, so LayoutText must replace what the previous
    // call left: the single line expected further down follows a layout of several.
    TextLayoutResult r;
    // Explicit breaks, an empty line between.
    LayoutText(Params("LEVEL\n\nCOMPLETE", 500, 300), r);
    ASSERT_EQ(r.lines.size(), 3u);
    // An empty line is still a line, with an empty range of codepoints.
    EXPECT_EQ(r.lines[1].first, r.lines[1].end);
    // A word wider than the box breaks inside itself, and says so.
    LayoutText(Params("Supercalifragilistic", 90, 300), r);
    EXPECT_GT(r.lines.size(), 1u);
    EXPECT_TRUE(r.brokeInsideWord);
    for (const TextLine& line : r.lines) EXPECT_LE(line.width, 90.f);
    // Without wrapping one line runs past the edge and does not fit.
    TextLayoutParams nowrap = Params("Deliver the car to the marked garage", 100, 300);
    // With wrapping off the width no longer breaks the line but still counts in the verdict on
    // whether the text fits.
    nowrap.wrap = false;
    LayoutText(nowrap, r);
    EXPECT_EQ(r.lines.size(), 1u);
    EXPECT_FALSE(r.fits);

    struct Case {
        TextAnchor anchor;
        float left;    // expected left edge of the line
        float bottom;  // expected bottom of the ink box (baseline + descent)
    };
    const FontMetrics m = FontLibrary::Get().Face(false).MetricsAt(24);
    // The text is measured first, so the expected positions follow the font's real metrics and not
    // fixed numbers.
    TextLayoutResult probe;
    LayoutText(Params("OK", 400, 200), probe);
    const float w = probe.lines[0].width, h = m.ascent + m.descent;
    // With a width of 40 and a height of 28, for example, the centred line starts at (400 - 40) /
    // 2 = 180 and its ink box ends at (200 + 28) / 2 = 114, half its height below the middle of
    // the box.
    const Case cases[] = {{TextAnchor::UpperLeft, 0, h},
                          {TextAnchor::MiddleCenter, (400 - w) / 2, (200 + h) / 2},
                          {TextAnchor::LowerRight, 400 - w, 200},
                          {TextAnchor::UpperRight, 400 - w, h},
                          {TextAnchor::LowerLeft, 0, 200}};
    for (const Case& c : cases) {
        TextLayoutParams p = Params("OK", 400, 200);
        p.alignment = c.anchor;
        LayoutText(p, r);
        EXPECT_NEAR(r.lines[0].x, c.left, 0.01f) << static_cast<int>(c.anchor);
        EXPECT_NEAR(r.lines[0].baseline + m.descent, c.bottom, 1.f) << static_cast<int>(c.anchor);
    }
}

TEST(UiTextLayout, BestFitShrinksUntilTheTextFits) {
    const std::string text = "Find the briefcase and bring it back to the safe house";
    // 60 pixels is far too big for a box of 300 by 80. Without best fit the size is kept and the
    // overflow is only reported.
    TextLayoutParams p = Params(text, 300, 80, 60);
    TextLayoutResult r;
    LayoutText(p, r);
    EXPECT_FALSE(r.fits);
    EXPECT_EQ(r.pixelSize, 60);
    p.bestFit = true;
    p.bestFitMinPixelSize = 10;
    LayoutText(p, r);
    EXPECT_TRUE(r.fits);
    EXPECT_LT(r.pixelSize, 60);
    EXPECT_LE(r.contentHeight, 80.5f);
    // Saved now because r is overwritten by the next layout.
    const int chosen = r.pixelSize;
    TextLayoutParams bigger = p;
    bigger.bestFit = false;
    // One pixel more must overflow. Without this check, a search that stopped at any smaller
    // fitting size would pass too.
    bigger.pixelSize = chosen + 1;
    LayoutText(bigger, r);
    EXPECT_FALSE(r.fits) << "best fit takes the largest size that fits";
    // Short text keeps its size; hopeless text stops at the minimum.
    p.text = "GO";
    LayoutText(p, r);
    EXPECT_EQ(r.pixelSize, 60);
    p.text = text;
    // No size fits a height of 2, so the search has to end at the lower limit of 10.
    p.height = 2;
    LayoutText(p, r);
    EXPECT_EQ(r.pixelSize, 10);
}

TEST(UiTextLayout, DecodesUtf8AndReplacesWhatIsNotText) {
    struct Case {
        const char* bytes;
        std::u32string expected;
    };
    // Malformed input yields one U+FFFD per bad byte, not one per sequence, so the two bytes of a
    // cut-off euro sign give two. The literals are split after some escapes because a hex escape
    // takes in every hex digit that follows, and the next letter would become part of it.
    const Case cases[] = {
        {"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac", U"Grüße €"},
        {"a\xff" "b", U"a\uFFFDb"},
        {"\xc0\xaf", U"\uFFFD\uFFFD"},              // overlong '/'
        {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},    // a lone surrogate
        {"\xe2\x82", U"\uFFFD\uFFFD"},              // cut short
        {"\xf0\x9f\x9a\x97", U"\U0001F697"},        // outside the basic plane
    };
    for (const Case& c : cases) {
        std::u32string out;
        DecodeUtf8(c.bytes, out);
        EXPECT_EQ(out, c.expected) << c.bytes;
    }
    // Glyphs the font lacks still lay out (as its missing-glyph box), nothing crashes.
    TextLayoutResult r;
    // The car lies outside the basic plane and must not cause a line break.
    LayoutText(Params("car \U0001F697", 400, 100), r);
    EXPECT_EQ(r.lines.size(), 1u);
}

// ---- overlay geometry ---------------------------------------------------------------------

TEST_F(UiDrawTest, RadialFillIsAFanFromTheCentre) {
    // Spans 100 to 300 on both axes, so its centre is (200, 200).
    UiImage* ring = MakeImage("Ring", 100, 100, 200, 200);
    ring->fillMethod = FillMethod::Radial360;
    ring->fillOrigin = FillOrigin::Top;
    // A fan of n vertices has n - 2 triangles: the half fill has the centre, two edge points and
    // two corners, thus 5 vertices, 3 triangles and 9 indices.
    struct Case {
        float fill;
        std::size_t vertices, indices;
    };
    // 0: nothing; a quarter: centre, top middle, the top-right corner, right middle; a half
    // passes two corners; full: the plain rectangle.
    for (const Case c : {Case{0, 0, 0}, Case{0.25f, 4, 6}, Case{0.5f, 5, 9}, Case{0.75f, 6, 12}, Case{1, 4, 6}}) {
        ring->fill = c.fill;
        const OverlayList list = Build();
        EXPECT_EQ(list.vertices.size(), c.vertices) << c.fill;
        EXPECT_EQ(list.indices.size(), c.indices) << c.fill;
    }
    ring->fill = 0.25f;
    const OverlayList quarter = Build();
    // Vertex 0 is the hub; the others follow the outline from the fill's origin in the direction
    // of the fill.
    EXPECT_EQ(quarter.vertices[0].position, Vec2(200, 200));
    EXPECT_EQ(quarter.vertices[1].position, Vec2(200, 100));
    EXPECT_EQ(quarter.vertices[2].position, Vec2(300, 100));
    EXPECT_EQ(quarter.vertices[3].position, Vec2(300, 200));
    // Counter-clockwise from the left goes down first.
    ring->fillOrigin = FillOrigin::Left;
    ring->fillClockwise = false;
    const OverlayList ccw = Build();
    // The walk now goes from the left middle past the bottom-left corner to the bottom middle.
    // Overlay y grows downwards, so that last point has the larger y.
    EXPECT_EQ(ccw.vertices[1].position, Vec2(100, 200));
    EXPECT_EQ(ccw.vertices[3].position, Vec2(200, 300));
}

TEST_F(UiDrawTest, ShapesAndBatches) {
    UiImage* bar = MakeImage("Bar", 100, 100, 400, 40);
    bar->fillMethod = FillMethod::Horizontal;
    bar->fill = 0.6f;
    OverlayList list = Build();
    ASSERT_EQ(list.vertices.size(), 4u);
    // The bar runs from 100 to 500, and 60 % of its 400 pixels ends at 100 + 240 = 340.
    EXPECT_FLOAT_EQ(list.vertices[1].position.x, 340.f);
    EXPECT_FLOAT_EQ(list.vertices[1].uv.x, 0.6f) << "the fill shows that part of a sprite";
    bar->fillOrigin = FillOrigin::Right;
    list = Build();
    // Filling from the right keeps the right edge and moves the left one to 500 - 240 = 260.
    EXPECT_FLOAT_EQ(list.vertices[0].position.x, 260.f);
    bar->fill = 0;
    EXPECT_TRUE(Build().vertices.empty());

    // Rounded corners: a centre and an inner and outer ring with a soft outer edge.
    bar->fillMethod = FillMethod::None;
    bar->cornerRadius = 16;
    list = Build();
    // The segment count is asked of the writer, so the test holds if the smoothness changes. Each
    // of the four corners has n + 1 points on both rings: with n = 4 that would be 1 + 2 * 4 * 5 =
    // 41 vertices.
    const int n = OverlayWriter::CornerSegments(16);
    EXPECT_EQ(list.vertices.size(), 1u + 2u * 4u * static_cast<std::size_t>(n + 1));
    // This relies on the vertex order: index 2 has to belong to the outer ring, whose alpha fades
    // to zero.
    EXPECT_EQ(list.vertices[2].color.a, 0.f);
    // A radius larger than the element turns it into a pill, never inside out.
    bar->cornerRadius = 500;
    // The bar covers 100 to 500; the limits leave about half a pixel on each side for the soft
    // edge. Looping over a member of the returned list keeps the whole temporary alive until the
    // loop ends.
    for (const OverlayVertex& v : Build().vertices) {
        EXPECT_GE(v.position.x, 99.4f);
        EXPECT_LE(v.position.x, 500.6f);
    }
    // Back to square corners, so that the slicing below is tested by itself.
    bar->cornerRadius = 0;

    // Nine-slice from a sprite: a 4x4 grid.
    auto sprite = std::make_shared<Image>(32, 32);
    bar->SetSprite(sprite);
    bar->sliceBorder = {8, 8, 8, 8};
    list = Build();
    // Sixteen grid points enclose nine cells of two triangles each, so 9 * 6 = 54 indices.
    EXPECT_EQ(list.vertices.size(), 16u);
    EXPECT_EQ(list.indices.size(), 54u);
    // The first inner column lies 8 pixels in from x = 100, and 8 of the sprite's 32 pixels is a u
    // of 0.25.
    EXPECT_FLOAT_EQ(list.vertices[1].position.x, 108.f);
    EXPECT_FLOAT_EQ(list.vertices[1].uv.x, 0.25f);

    // Consecutive shapes of one texture share a batch; text switches to the atlas.
    bar->SetSprite(nullptr);
    MakeImage("Second", 100, 200, 50, 50);
    list = Build();
    EXPECT_EQ(list.batches.size(), 1u);
    MakeLabel("Label", "Hi", 100, 300, 200, 50);
    MakeImage("Third", 100, 400, 50, 50);
    list = Build();
    // The third image uses no texture, like the first two, but cannot join their batch: the label
    // comes between them and drawing order must hold.
    ASSERT_EQ(list.batches.size(), 3u);
    EXPECT_EQ(list.batches[0].texture, nullptr);
    EXPECT_NE(list.batches[1].texture, nullptr);
    EXPECT_EQ(list.batches[2].texture, nullptr);
    // Every index must point into the list's vertex array.
    for (const std::uint32_t i : list.indices) EXPECT_LT(i, list.vertices.size());
    // Fully transparent elements draw nothing (but still take the pointer).
    E().FindIncludingInactive("Canvas/Third")->Get<UiImage>()->color.a = 0;
    // The third batch held only that image, so it disappears along with it.
    EXPECT_EQ(Build().batches.size(), 2u);
}

TEST_F(UiDrawTest, ButtonStatesTintTheirGraphic) {
    UiImage* img = MakeImage("B", 100, 100, 100, 100, {1, 0.5f, 1, 1});
    Button* b = img->entity().Add<Button>();
    b->pressedColor = {0.5f, 0.5f, 0.5f, 1};
    b->disabledColor = {1, 1, 1, 0.25f};
    EXPECT_EQ(Build().vertices[0].color, (Color{1, 0.5f, 1, 1}));
    // The point lies inside the button, which covers 100 to 200 on both axes. Input is only queued
    // here; the frame that follows delivers it.
    Input::Get()->QueuePointerButton({150, 150}, true);
    Frames(1);
    // The state colour multiplies the graphic's own: green is 0.5 * 0.5 = 0.25.
    EXPECT_EQ(Build().vertices[0].color, (Color{0.5f, 0.25f, 0.5f, 1}));
    // Released before the next step, so that the disabled colour is not checked on a button still
    // held down.
    Input::Get()->QueuePointerButton({150, 150}, false);
    Frames(1);
    b->interactable = false;
    // No frame runs in between: the disabled state shows in the very next build.
    EXPECT_EQ(Build().vertices[0].color, (Color{1, 0.5f, 1, 0.25f}));
    // The tint goes to a chosen graphic instead when one is named.
    Text* label = MakeLabel("L", "X", 0, 0, 100, 100);
    label->transform().SetParent(&img->entity(), false);
    b->targetGraphic = label;
    const OverlayList list = Build();
    // The parent's image comes first in the list and the label's glyphs last. The image is back to
    // its own colour although the button is still disabled.
    EXPECT_EQ(list.vertices[0].color, (Color{1, 0.5f, 1, 1}));
    EXPECT_FLOAT_EQ(list.vertices.back().color.a, 0.25f);
}

TEST_F(UiDrawTest, ASteadyScreenReusesItsLayoutsAndBuffers) {
    Text* timer = MakeLabel("Timer", "2 : 20", 500, 20, 280, 60);
    timer->outlineWidth = 2;
    MakeLabel("Money", "$ 1200", 20, 20, 200, 60);
    UiImage* bar = MakeImage("Bar", 100, 600, 400, 30);
    bar->fillMethod = FillMethod::Horizontal;
    OverlayList list;
    // The first build pays for layouts, glyphs and buffer growth. The counts taken after it are
    // baselines, since the counters are shared by the whole process and do not start at zero.
    ui->BuildOverlay(list, 1280, 720);
    const std::uint64_t layouts = Text::LayoutsBuilt();
    const std::size_t glyphs = FontLibrary::Get().RasterisedGlyphs();
    const std::vector<OverlayVertex> first = list.vertices;
    const auto* data = list.vertices.data();
    const std::size_t capacity = list.vertices.capacity();
    for (int frame = 0; frame < 5; ++frame) {
        // Clearing must keep the allocation; the same data pointer and capacity after five frames
        // prove that nothing was reallocated.
        list.Clear();
        bar->fill = 0.1f * static_cast<float>(frame);  // fills change every frame
        ui->BuildOverlay(list, 1280, 720);
    }
    EXPECT_EQ(Text::LayoutsBuilt(), layouts) << "unchanged labels are not laid out again";
    EXPECT_EQ(FontLibrary::Get().RasterisedGlyphs(), glyphs);
    EXPECT_EQ(list.vertices.data(), data);
    EXPECT_EQ(list.vertices.capacity(), capacity);
    // The text changes: that label alone is laid out again; so on a resize.
    timer->text = "2 : 19";
    list.Clear();
    ui->BuildOverlay(list, 1280, 720);
    EXPECT_EQ(Text::LayoutsBuilt(), layouts + 1);
    list.Clear();
    ui->BuildOverlay(list, 1920, 1080);
    // The window grows by a factor of 1.5, so both labels need a new layout: one from the changed
    // text plus two makes three. The bar has no text and adds none.
    EXPECT_EQ(Text::LayoutsBuilt(), layouts + 3);
}

// Every window size gives the labels new pixel sizes, so new glyphs: the atlas keeps a
// bounded number of pages (starting afresh at a frame's start once it overflows), and what a
// frame draws always points at live pages.
TEST_F(UiDrawTest, WindowResizesKeepTheFontAtlasBounded) {
    Text* title = MakeLabel("Title", "THIS LEVEL CANNOT BE LOADED", 100, 100, 1000, 150);
    title->fontSize = 84;
    title->outlineWidth = 6;
    MakeLabel("Body", "The quick brown fox jumps over the lazy dog 0123456789", 100, 300, 1000, 60);
    std::uint32_t seed = 12345;
    // A small linear congruential generator. Unsigned overflow wraps by definition, the low bits
    // are dropped, and both ends are included: next(320, 2560) picks one of 2241 values.
    auto next = [&seed](int lo, int hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(hi - lo + 1));
    };
    OverlayList list;
    for (int resize = 0; resize < 100; ++resize) {
        // The frame has to come before the build: its start is where an overflowing atlas may
        // begin afresh. The page count is checked before the new size can add more glyphs.
        Frames(1);
        ASSERT_LE(FontLibrary::Get().PageCount(), FontLibrary::kMaxPages) << "resize " << resize;
        list.Clear();
        ui->BuildOverlay(list, next(320, 2560), next(240, 1440));
        for (const OverlayBatch& batch : list.batches) {
            // Batches without a texture hold plain shapes and use no atlas page.
            if (!batch.texture) continue;
            bool live = false;
            // Page pointers are compared by identity, so a label that kept its layout across an
            // atlas restart would be caught here.
            for (int p = 0; p < FontLibrary::Get().PageCount(); ++p) live = live || FontLibrary::Get().Page(p) == batch.texture;
            ASSERT_TRUE(live) << "resize " << resize << ": a glyph points at a page that is gone";
        }
    }
}

// ---- pixels -------------------------------------------------------------------------------

TEST_F(UiDrawTest, LoadingBarCornersAndTextLandWhereExpected) {
    UiImage* back = MakeImage("Back", 200, 500, 800, 40, {0.2f, 0.2f, 0.2f, 1});
    back->cornerRadius = 20;
    UiImage* fill = MakeImage("Fill", 200, 500, 800, 40, {0, 1, 0, 1});
    fill->fillMethod = FillMethod::Horizontal;
    // 60 % of 800 pixels puts the edge at x = 680. The probes at 670 and 690 lie ten pixels to
    // either side of it.
    fill->fill = 0.6f;
    UiImage* button = MakeImage("Button", 200, 100, 300, 100, {0, 0, 1, 1});
    // The corner's arc is centred on (230, 130). Pixel (201, 101) is about 41 pixels away, beyond
    // the radius of 30, so it stays black.
    button->cornerRadius = 30;
    Text* label = MakeLabel("Label", "PLAY", 600, 100, 300, 100);
    label->fontSize = 48;
    label->bold = true;
    const Image img = Raster(Build());

    EXPECT_TRUE(Near(img.Pixel(300, 520), 0, 255, 0));
    EXPECT_TRUE(Near(img.Pixel(200 + 470, 520), 0, 255, 0));
    EXPECT_TRUE(Near(img.Pixel(200 + 490, 520), 51, 51, 51)) << "past 60 %: the track";
    EXPECT_TRUE(Near(img.Pixel(350, 150), 0, 0, 255));
    EXPECT_TRUE(Near(img.Pixel(201, 101), 0, 0, 0)) << "a rounded corner leaves the background";
    EXPECT_TRUE(Near(img.Pixel(201, 150), 0, 0, 255)) << "the straight edge is full";

    // The label's ink sits inside its rectangle, has solid stems and soft edges.
    int inside = 0, outside = 0, solid = 0;
    // The scanned area starts right of the button, which ends at x = 500, so any ink found belongs
    // to the label. The margin around the label's rectangle catches glyphs that spill out.
    for (int y = 0; y < 400; ++y)  // above the loading bar
        for (int x = 550; x < 1280; ++x) {
            // White ink on black: one channel is enough to read the coverage. Values under 8 count
            // as background.
            const std::uint8_t v = img.Pixel(x, y)[0];
            if (v < 8) continue;
            const bool in = x >= 600 && x < 900 && y >= 100 && y < 200;
            (in ? inside : outside)++;
            if (v > 245) ++solid;
        }
    EXPECT_GT(inside, 500);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(solid, 200) << "rasterised at the drawn size, stems are fully covered";
}

TEST_F(UiDrawTest, OutlinedTextHasADarkRimAroundLightInk) {
    Text* label = MakeLabel("Label", "I", 600, 300, 80, 120);
    label->fontSize = 100;
    label->outlineWidth = 3;
    label->outlineColor = {1, 0, 0, 1};
    const Image img = Raster(Build());
    // Along the middle row: red rim, white stem, red rim.
    std::string runs;
    // Row 360 is the middle of the label, 300 + 120 / 2. Each pixel becomes a letter, blended edge
    // pixels are dropped and repeats collapse, so the row reads as a short sequence of colours.
    for (int x = 600; x < 680; ++x) {
        const std::uint8_t* p = img.Pixel(x, 360);
        // Green is tested first because white has high red as well; only the rim has high red with
        // low green.
        const char c = p[1] > 200 ? 'W' : (p[0] > 200 ? 'R' : (p[0] < 20 && p[1] < 20 ? '.' : '~'));
        if (c != '~' && (runs.empty() || runs.back() != c)) runs += c;
    }
    // The dots at both ends show that the rim also ends inside the label's rectangle.
    EXPECT_EQ(runs, ".RWR.");
}

// ---- the sample menu through the real renderer ---------------------------------------------

namespace {
// Title, four rounded buttons with labels and a loading bar at 60 %, laid out for 1920x1080.
void BuildSampleMenu(Engine& e) {
    Entity* root = e.CreateObject("Menu");
    root->Add<Canvas>();
    // Pins an element to a single anchor point of its parent. Callers that want it to stretch move
    // anchors.max afterwards.
    auto rect = [&](Entity* parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
        Entity* o = e.CreateObject(name, parent);
        auto* r = o->Add<UiRect>();
        r->anchors.min = r->anchors.max = anchor;
        r->offset = pos;
        r->size = size;
        return o;
    };
    Entity* bg = rect(root, "Background", {0, 0}, {0, 0}, {0, 0});
    // Anchors from corner to corner with a size of zero make the element exactly as large as its
    // parent.
    bg->Get<UiRect>()->anchors.max = {1, 1};
    bg->Add<UiImage>()->color = {0.07f, 0.09f, 0.13f, 1};
    Entity* title = rect(root, "Title", {0.5f, 1}, {0, -170}, {1400, 180});
    Text* t = title->Add<Text>();
    t->text = "QUELLWICK";
    t->fontSize = 120;
    t->bold = true;
    t->outlineWidth = 4;
    t->outlineColor = {0.02f, 0.03f, 0.05f, 1};
    const char* labels[4] = {"PLAY", "LEVELS", "GARAGE", "QUIT"};
    for (int i = 0; i < 4; ++i) {
        // The offsets run 170, 40, -90, -220. A step of 130 with a height of 104 leaves gaps of
        // 26.
        Entity* b = rect(root, labels[i], {0.5f, 0.5f}, {0, 170 - 130.f * static_cast<float>(i)}, {560, 104});
        auto* img = b->Add<UiImage>();
        img->color = i == 0 ? Color{0.98f, 0.66f, 0.10f, 1} : Color{0.17f, 0.45f, 0.95f, 1};
        img->cornerRadius = 30;
        b->Add<Button>();
        Entity* l = rect(b, "Label", {0, 0}, {0, 0}, {0, 0});
        l->Get<UiRect>()->anchors.max = {1, 1};
        Text* lt = l->Add<Text>();
        lt->text = labels[i];
        lt->fontSize = 46;
        lt->bold = true;
        lt->color = i == 0 ? Color{0.10f, 0.07f, 0.02f, 1} : Color{1, 1, 1, 1};
    }
    Entity* track = rect(root, "LoadingTrack", {0.5f, 0}, {0, 120}, {1000, 34});
    auto* ti = track->Add<UiImage>();
    ti->color = {0.20f, 0.24f, 0.31f, 1};
    ti->cornerRadius = 17;
    Entity* fill = rect(track, "LoadingBar", {0, 0}, {0, 0}, {0, 0});
    // Stretched over the whole track, so a fill of 0.6 means 60 % of the track's width.
    fill->Get<UiRect>()->anchors.max = {1, 1};
    auto* fi = fill->Add<UiImage>();
    fi->color = {0.22f, 0.83f, 0.62f, 1};
    fi->cornerRadius = 17;
    fi->fillMethod = FillMethod::Horizontal;
    fi->fill = 0.6f;
    Entity* caption = rect(root, "Loading", {0.5f, 0}, {0, 185}, {1000, 60});
    Text* ct = caption->Add<Text>();
    ct->text = "Loading 60 %";
    ct->fontSize = 36;
    ct->color = {0.80f, 0.85f, 0.92f, 1};
}
}  // namespace

TEST(UiSample, TheRendererDrawsTheMenuAsTheCpuRasterDoes) {
    Log::Clear();
    Engine e;
    UiSystem* ui = e.AddSubsystem(std::make_unique<UiSystem>());
    ui->SetScreenSize(1280, 720);
    BuildSampleMenu(e);
    Image shot;
    std::string error;
    // A machine without a usable GL context skips the test, because there is nothing to compare.
    if (!Renderer::CaptureImage(e, shot, 1280, 720, &error)) GTEST_SKIP() << "no GL here: " << error;
    // Optional: when the variable names a file, the captured picture is also written there for
    // viewing. An empty value counts as unset.
    if (const char* out = std::getenv("QW_UI_SAMPLE"); out && *out) {
        ASSERT_TRUE(shot.WritePng(out, &error)) << error;
    }
    OverlayList list;
    ui->BuildOverlay(list, 1280, 720);
    // Needs no opaque base as in Raster, because the menu's opaque background covers the whole
    // screen.
    Image cpu(1280, 720);
    RasterizeOverlay(list, cpu);
    // Flat areas agree closely; edges may differ by the GL's sampling.
    const ScreenRect bar = *ScreenRectOf(*e.Find("Menu/LoadingTrack"));
    struct Probe {
        const char* what;
        Vec2 at;
    };
    // The points lie in areas of one colour. For the bar, 30 % of the width falls inside the 60 %
    // fill and 80 % beyond it.
    const Probe probes[] = {{"background", {40, 40}},
                            {"first button", ScreenCenter(*e.Find("Menu/PLAY")) + Vec2(-200, 0)},
                            {"last button", ScreenCenter(*e.Find("Menu/QUIT")) + Vec2(200, 0)},
                            {"filled bar", {bar.x + bar.width * 0.3f, bar.Center().y}},
                            {"empty track", {bar.x + bar.width * 0.8f, bar.Center().y}}};
    for (const Probe& p : probes) {
        const std::uint8_t* a = shot.Pixel(static_cast<int>(p.at.x), static_cast<int>(p.at.y));
        const std::uint8_t* b = cpu.Pixel(static_cast<int>(p.at.x), static_cast<int>(p.at.y));
        // The CPU pixel is the reference, with a tighter tolerance of 6. The unary plus turns the
        // bytes into ints, which would otherwise print as characters.
        EXPECT_TRUE(Near(a, b[0], b[1], b[2], 6)) << p.what << ": GL " << +a[0] << "," << +a[1] << "," << +a[2] << " CPU "
                                                   << +b[0] << "," << +b[1] << "," << +b[2];
    }
}
