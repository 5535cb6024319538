#pragma once
// The UI module: lays canvases out, routes the pointer and touches to buttons, and turns
// the canvases into overlay triangles for the renderer.
//
// Pointer routing (at the start of each frame, after Input has applied its events; add
// the UiSystem after Input in the subsystem list):
//   - a pointer going down presses the button that takes the topmost hit: the topmost
//     shown (active in the hierarchy), enabled graphic with takesPointer under the
//     pointer, and the nearest enabled Button on its object or above it. A graphic over a
//     button takes the hit itself, so nothing can be clicked through what covers it; a
//     button that is not interactable takes the hit and does nothing;
//   - going up releases the pressed button wherever the pointer is, and clicks it when the
//     pointer is still over the same button;
//   - each touch is a pointer of its own (pedals and steering held at once), the mouse is
//     one more;
//   - a held button that is hidden, disabled or made non-interactable is released at the
//     start of the next frame, without a click, so no control stays held behind a panel;
//   - a tap begun before a new screen shows (NewScreenShown, and every scene switch) never
//     acts on the new screen;
//   - the button that would take a mouse press where the mouse rests is hovered (not while
//     the pointer is captured for looking, nor after a touch).
// Sizes: pointer routing and the script helpers use SetScreenSize when it was called,
// else the engine's Display size (1280x720 headless); BuildOverlay draws at the size given.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"
#include "engine/render/Overlay.h"
#include "engine/ui/OverlayWriter.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiTypes.h"

namespace engine {

class Button;
class Canvas;
class Engine;
class Entity;
class UiGraphic;

struct UiHit {
    UiGraphic* graphic = nullptr;  // the topmost graphic under the point
    Button* button = nullptr;      // the button that takes it (null: nothing reacts)
    explicit operator bool() const { return graphic != nullptr; }
};

// One layout of every live canvas at a screen size: what is drawn, in drawing order, and
// the live buttons. Pointers in it are valid until the objects change.
class UiLayout {
public:
    struct Draw {
        UiGraphic* graphic;
        ScreenRect rect;
        float scale;
        const Entity* canvasRoot;
    };
    void Build(const Engine& engine, int width, int height);
    const std::vector<Draw>& Draws() const { return draws_; }
    const std::vector<Button*>& Buttons() const { return buttons_; }
    UiHit HitTest(Vec2 pixel) const;

private:
    void Visit(Entity& o, const LayoutRect& parent, float scale, float screenHeight, const Entity* root);
    std::vector<Canvas*> roots_;
    std::vector<Draw> draws_;
    std::vector<Button*> buttons_;
};

class UiSystem : public Subsystem {
public:
    UiSystem();
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    void SetScreenSize(int width, int height);
    int ScreenWidth() const;
    int ScreenHeight() const;

    void OnFrameStart(Engine& engine) override;

    // The topmost hit at a pixel, at the current screen size.
    UiHit HitTest(Vec2 pixel);
    // Appends the triangles of every live canvas (by sort order, elements in tree order).
    void BuildOverlay(OverlayList& out, int width, int height);
    // A fresh layout at the current screen size.
    const UiLayout& Layout();

    // A new screen is shown (or a scene is switched): taps that began before now never act
    // on it. Buttons held now are let go without a click, presses of this frame not yet
    // routed are dropped, and so are the taps still waiting in the input.
    void NewScreenShown();
    void OnSceneUnloaded(Engine& engine) override;

    // Pointers holding a button right now.
    std::size_t HeldPointers() const { return presses_.size(); }

    static constexpr std::int64_t kMousePointer = INT64_MIN;

private:
    struct Press {
        std::int64_t pointer;
        Ref<Button> button;
    };
    Engine* GetEngine() const;
    void PointerDown(std::int64_t pointer, Vec2 at);
    void PointerUp(std::int64_t pointer, Vec2 at);
    void ConnectRenderer();

    Engine* engine_ = nullptr;
    int width_ = 0, height_ = 0;
    bool sizeSet_ = false;
    bool connected_ = false;
    UiLayout layout_;
    OverlayWriter writer_;
    std::vector<Press> presses_;
    std::uint64_t screensShown_ = 0;  // counts NewScreenShown calls
    std::uint64_t buildStamp_ = 0;
    Ref<Button> hovered_;
};

// ---- for the script driver ---------------------------------------------------------------

// Shown (active in the hierarchy, every UI element of the object enabled, below a live
// canvas) and interactable buttons with an onClick or onPress binding of that operation;
// `type` empty matches any type, `argument` null any argument. In drawing order (bottom
// first). Whether something covers a button is left to the click itself.
std::vector<Button*> FindButtonsBoundTo(Engine& engine, std::string_view type, std::string_view operation,
                                        const std::string* argument);
// The object's rectangle on the screen (at the UI's current screen size), whether shown or
// not; empty when the object is not below a canvas.
std::optional<ScreenRect> ScreenRectOf(const Entity& object);
// Its centre in pixels; (-1, -1), off the screen, when it is not below a canvas.
Vec2 ScreenCenter(const Entity& object);

}  // namespace engine
