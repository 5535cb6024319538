/*
 * Lays canvases out into flat lists of draws and buttons, turns mouse and touch input into button
 * events, and draws the result through the renderer's overlay. Build sorts the root canvases and
 * Visit walks each tree parents first; drawing reads the list forwards and hit testing backwards,
 * so what is drawn last is hit first. OnFrameStart drops stale presses, updates the hover, then
 * handles ups before downs. A press in the list stands for one count on its button, given back
 * when the press is removed. Handlers can change screens, so the lists are updated before handlers
 * run.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Inspect.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/render/Display.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiImage.h"

namespace engine {
namespace {

// The enabled canvas highest above (or on) the object: the root of its UI tree.
const Entity* RootCanvasObject(const Entity& o) {
    // Overwritten on the way up instead of returned at the first match, so nested canvases resolve
    // to the outermost enabled one.
    const Entity* root = nullptr;
    for (const Entity* p = &o; p; p = p->transform().Parent())
        if (const Canvas* c = p->Get<Canvas>(); c && c->enabled()) root = p;
    return root;
}

bool HasCanvasAbove(const Entity& o) {
    for (const Entity* p = o.transform().Parent(); p; p = p->transform().Parent())
        if (const Canvas* c = p->Get<Canvas>(); c && c->enabled()) return true;
    return false;
}

// Position in the object tree: scene rank, then sibling indices from the root down.
void TreeKey(const Entity& o, std::vector<std::uint32_t>& key) {
    key.clear();
    const Entity* node = &o;
    for (const Entity* parent = node->transform().Parent(); parent; node = parent, parent = parent->transform().Parent()) {
        const auto& siblings = parent->transform().Children();
        key.push_back(static_cast<std::uint32_t>(std::find(siblings.begin(), siblings.end(), node) - siblings.begin()));
    }
    const Scene* scene = node->GetScene();
    // Ordinary scenes rank 0, persistent ones 1, and an object without a scene keeps 2 and sorts
    // last.
    std::uint32_t index = 0, rank = 2;
    if (scene) {
        const auto& roots = scene->Roots();
        index = static_cast<std::uint32_t>(std::find(roots.begin(), roots.end(), node) - roots.begin());
        rank = scene->IsPersistent() ? 1 : 0;
    }
    key.push_back(index);
    key.push_back(rank);
    // Collected from the object upwards, then turned round so that comparison starts at the scene.
    // Child 2 of root 3 in an ordinary scene gives {0, 3, 2}. A parent's key is a prefix of its
    // child's and so sorts before it.
    std::reverse(key.begin(), key.end());
}

Button* EnabledButtonOn(const Entity& o) {
    for (const auto& c : o.Components())
        if (!c->IsDestroyed() && c->enabled())
            if (auto* b = dynamic_cast<Button*>(c.get())) return b;
    return nullptr;
}

// The UI elements of an object: its graphics and buttons.
template <class Fn>
void ForEachElement(const Entity& o, Fn fn) {
    for (const auto& c : o.Components()) {
        if (c->IsDestroyed()) continue;
        if (dynamic_cast<const UiGraphic*>(c.get()) || dynamic_cast<const Button*>(c.get())) fn(*c);
    }
}

// Active in the hierarchy with every UI element of the object enabled.
bool Shown(const Entity& o) {
    // Stays true for an object without graphics or buttons, so such an object counts as shown
    // whenever it is live.
    bool allEnabled = true;
    ForEachElement(o, [&](const Component& e) { allEnabled = allEnabled && e.enabled(); });
    return o.IsLive() && allEnabled;
}

// Recurses up to the root, then applies each UiRect on the way back down. The root must be the
// object itself or one of its ancestors, or the climb runs past the top of the tree. A UiRect on
// the root is ignored, as in Visit.
LayoutRect RectBelow(const Entity& o, const Entity& root, const LayoutRect& screen, float scale) {
    if (&o == &root) return screen;
    const LayoutRect parent = RectBelow(*o.transform().Parent(), root, screen, scale);
    const UiRect* r = o.Get<UiRect>();
    return r ? r->Compute(parent, scale) : parent;
}

nlohmann::json End(nlohmann::json v, PathCursor& c) { return detail::ReadScalarEnd(std::move(v), c); }

// The constant exists for its initialiser, which registers the property readers during static
// initialisation. The readers set handled only after finding what they report on.
[[maybe_unused]] const bool kPropertiesRegistered = [] {
    RegisterObjectProperty("text", [](const Entity& o, PathCursor& c, bool& handled) -> nlohmann::json {
        const Text* t = o.Get<Text>();
        // Falls back to a label further down, so a button can be asked for the text of its child.
        if (!t) t = o.FindInChildren<Text>(true);
        if (!t) return nullptr;
        handled = true;
        return End(t->text, c);
    });
    RegisterObjectProperty("fill", [](const Entity& o, PathCursor& c, bool& handled) -> nlohmann::json {
        const UiImage* i = o.Get<UiImage>();
        if (!i) return nullptr;
        handled = true;
        return End(static_cast<float>(i->fill), c);
    });
    RegisterObjectProperty("interactable", [](const Entity& o, PathCursor& c, bool& handled) -> nlohmann::json {
        const Button* b = o.Get<Button>();
        if (!b) return nullptr;
        handled = true;
        return End(b->interactable, c);
    });
    RegisterObjectProperty("enabled", [](const Entity& o, PathCursor& c, bool& handled) -> nlohmann::json {
        const Component* first = nullptr;
        ForEachElement(o, [&](const Component& e) {
            if (!first) first = &e;
        });
        // Reports the first graphic or button in component order, even if others on the object
        // differ; "shown" is the one that needs all of them enabled.
        if (!first) return nullptr;
        handled = true;
        return End(first->enabled(), c);
    });
    // Where a pointer would press it, in pixels at the UI's current screen size (for
    // driving a real window from outside).
    RegisterObjectProperty("center", [](const Entity& o, PathCursor& c, bool& handled) -> nlohmann::json {
        if (!RootCanvasObject(o)) return nullptr;
        handled = true;
        const Vec2 p = ScreenCenter(o);
        return End(nlohmann::json::array({p.x, p.y}), c);
    });
    RegisterObjectProperty("state", [](const Entity& o, PathCursor& c, bool& handled) -> nlohmann::json {
        const Button* b = o.Get<Button>();
        if (!b) return nullptr;
        handled = true;
        return End(std::string(b->StateName()), c);
    });
    RegisterObjectProperty("shown", [](const Entity& o, PathCursor& c, bool& handled) -> nlohmann::json {
        bool any = false;
        ForEachElement(o, [&](const Component&) { any = true; });
        if (!any) return nullptr;
        handled = true;
        return End(Shown(o), c);
    });
    return true;
}();

}  // namespace

// ---- layout ------------------------------------------------------------------------------

void UiLayout::Build(const Engine& engine, int width, int height) {
    // Cleared before the size check, so a screen without area leaves empty lists and not those of
    // the last build.
    draws_.clear();
    buttons_.clear();
    roots_.clear();
    if (width <= 0 || height <= 0) return;
    for (Canvas* c : Canvas::Live()) {
        if (&c->GetEngine() != &engine || c->IsDestroyed() || !c->IsRunning()) continue;
        // A canvas below another enabled canvas is reached by Visit from the outer one; taking it
        // as a root too would list its elements twice.
        if (c->entity().IsTemplate() || HasCanvasAbove(c->entity())) continue;
        // The key is stored before the sort, so the comparisons need not walk the tree.
        TreeKey(c->entity(), c->treeKey_);
        roots_.push_back(c);
    }
    // A higher sortOrder comes later, so it is drawn on top and hit first. Equal orders fall back
    // to the place in the tree, which keeps the result independent of the order in Canvas::Live().
    std::sort(roots_.begin(), roots_.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return a->treeKey_ < b->treeKey_;
    });
    const LayoutRect screen{{0, 0}, {static_cast<float>(width), static_cast<float>(height)}};
    for (Canvas* c : roots_) {
        Entity& root = c->entity();
        Visit(root, screen, c->ScaleFor(width, height), static_cast<float>(height), &root);
    }
}

void UiLayout::Visit(Entity& o, const LayoutRect& parent, float scale, float screenHeight, const Entity* root) {
    // Returning here drops the whole subtree, since children are visited only from their parent.
    if (o.IsDestroyed() || !o.IsLive()) return;
    const UiRect* rect = nullptr;
    // The root canvas object fills the screen, so a UiRect on it is not looked for.
    if (&o != root)
        for (const auto& c : o.Components())
            if (!c->IsDestroyed())
                if (auto* r = dynamic_cast<const UiRect*>(c.get())) {
                    // The enabled flag is not consulted: a disabled UiRect still places its
                    // object, while disabled graphics and buttons are left out below.
                    rect = r;
                    break;
                }
    const LayoutRect mine = rect ? rect->Compute(parent, scale) : parent;
    const ScreenRect onScreen = mine.ToScreen(screenHeight);
    for (const auto& c : o.Components()) {
        if (c->IsDestroyed() || !c->enabled()) continue;
        if (auto* g = dynamic_cast<UiGraphic*>(c.get())) draws_.push_back({g, onScreen, scale, root});
        else if (auto* b = dynamic_cast<Button*>(c.get())) buttons_.push_back(b);
    }
    // Children follow their parent's own elements in the list, so they are drawn over them, and
    // later siblings over earlier ones.
    for (Entity* child : o.transform().Children()) Visit(*child, mine, scale, screenHeight, root);
}

UiHit UiLayout::HitTest(Vec2 p) const {
    UiHit hit;
    // Backwards from the topmost graphic. The first one that takes the pointer ends the search
    // even without a button, so a panel covers the buttons behind it. Colour plays no part: a
    // fully transparent image still blocks.
    for (auto it = draws_.rbegin(); it != draws_.rend(); ++it) {
        if (!it->graphic->takesPointer || !it->rect.Contains(p)) continue;
        hit.graphic = it->graphic;
        // The nearest enabled button at or above the graphic, within its canvas.
        for (const Entity* o = &it->graphic->entity(); o; o = o->transform().Parent()) {
            if (Button* b = EnabledButtonOn(*o)) {
                hit.button = b;
                break;
            }
            // Tested after the button lookup, so a button on the canvas object itself still
            // counts.
            if (o == it->canvasRoot) break;
        }
        return hit;
    }
    return hit;
}

// ---- system ------------------------------------------------------------------------------

UiSystem::UiSystem() {
    // Without a current engine the connection is left to the first OnFrameStart.
    if (Engine::Current()) ConnectRenderer();
}

UiSystem::~UiSystem() = default;

void UiSystem::ConnectRenderer() {
    // OnFrameStart calls this every frame; adding the provider again would build and draw the
    // overlay more than once.
    if (connected_) return;
    connected_ = true;
    // Resolved at every call, so the provider never outlives what it draws.
    Renderer::AddOverlayProvider([](OverlayList& out, int w, int h) {
        if (Engine* e = Engine::Current())
            if (UiSystem* ui = e->GetSubsystem<UiSystem>()) ui->BuildOverlay(out, w, h);
    });
}

Engine* UiSystem::GetEngine() const { return engine_ ? engine_ : Engine::Current(); }

// Once a valid size is set it replaces the display's size for layout queries and hit tests.
// BuildOverlay uses the size the renderer passes in.
void UiSystem::SetScreenSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    sizeSet_ = true;
}

int UiSystem::ScreenWidth() const { return sizeSet_ ? width_ : Display::width(); }
int UiSystem::ScreenHeight() const { return sizeSet_ ? height_ : Display::height(); }

// Rebuilt at every call, so positions are current even after a handler changed the tree. The
// reference is to the shared layout_, which the next Layout or BuildOverlay overwrites.
const UiLayout& UiSystem::Layout() {
    if (Engine* e = GetEngine()) layout_.Build(*e, ScreenWidth(), ScreenHeight());
    return layout_;
}

UiHit UiSystem::HitTest(Vec2 pixel) { return Layout().HitTest(pixel); }

void UiSystem::OnFrameStart(Engine& engine) {
    engine_ = &engine;
    ConnectRenderer();
    // Before anything of this frame lays text out against the atlas.
    FontLibrary::Get().Trim();
    Input* input = engine.GetSubsystem<Input>();

    // Let go of presses whose button went away, or whose pointer did without an up.
    for (std::size_t i = 0; i < presses_.size();) {
        Button* b = presses_[i].button.Get();
        bool keep = b && b->IsRunning() && b->interactable;
        if (keep && presses_[i].pointer == kMousePointer && input) {
            // The frame of the button-up still counts as held; otherwise the press would be
            // dropped here and PointerUp below could not fire the click.
            keep = input->GetMouseButton(MouseButton::Left) || input->GetMouseButtonUp(MouseButton::Left);
        } else if (keep && presses_[i].pointer != kMousePointer) {
            keep = false;
            if (input)
                for (const Touch& t : input->Touches())
                    if (t.id == presses_[i].pointer) keep = true;
        }
        if (keep) {
            ++i;
            continue;
        }
        // Removed before the handlers run, so one that calls NewScreenShown cannot release the
        // same press twice. The loop works by index and rereads the size because handlers may
        // change the list.
        presses_.erase(presses_.begin() + static_cast<std::ptrdiff_t>(i));
        if (b) {
            --b->pressCount_;
            Button::Fire(b->onRelease);
        }
    }
    // Hover: where the mouse rests, whatever would take its press.
    Button* hover = nullptr;
    // A captured pointer hovers over nothing. Whether the button is interactable is not asked
    // here.
    if (input && input->PointerHovers() && !input->PointerCaptured()) hover = HitTest(input->PointerPosition()).button;
    if (hovered_.Get() != hover) {
        if (Button* old = hovered_.Get()) old->hovered_ = false;
        hovered_ = hover;
    }
    if (hover) hover->hovered_ = true;
    if (!input) return;

    // A click below may show a new screen: the presses of this frame that come after it
    // began before it, on the old one.
    const std::uint64_t shown = screensShown_;
    // The up comes before the down, so a click that shows a new screen can still cancel a down of
    // the same frame.
    if (input->GetMouseButtonUp(MouseButton::Left)) PointerUp(kMousePointer, input->PointerPosition());
    // A captured pointer is hidden and looks around: its presses are the game's, wherever
    // the hidden position happens to lie.
    if (input->GetMouseButtonDown(MouseButton::Left) && !input->PointerCaptured() && screensShown_ == shown)
        PointerDown(kMousePointer, input->PointerPosition());
    // By index: an operation may not change the touches, but stay safe if it queues input.
    const auto& touches = input->Touches();
    for (std::size_t i = 0; i < touches.size(); ++i) {
        // A copy, so t stays valid if a handler makes the array move.
        const Touch t = touches[i];
        if (t.phase == Touch::Phase::Ended) PointerUp(t.id, t.position);
        else if (t.phase == Touch::Phase::Began && screensShown_ == shown) PointerDown(t.id, t.position);
    }
}

void UiSystem::NewScreenShown() {
    // OnFrameStart compares this counter with the value it saved before the ups; a change makes it
    // skip the remaining downs of the frame.
    ++screensShown_;
    Engine* e = GetEngine();
    if (Input* input = e ? e->GetSubsystem<Input>() : nullptr) input->ForgetPendingTaps();
    std::vector<Press> held;
    // Emptied before any handler runs, so a handler that comes back here finds nothing left to
    // release. These presses get onRelease but no onClick.
    held.swap(presses_);
    for (const Press& p : held)
        if (Button* b = p.button.Get()) {
            --b->pressCount_;
            Button::Fire(b->onRelease);
        }
}

void UiSystem::OnSceneUnloaded(Engine& engine) {
    engine_ = &engine;
    NewScreenShown();
}

// The PointerUp below is a complete release: it also fires onClick if the new position is still
// over the old button.
void UiSystem::PointerDown(std::int64_t pointer, Vec2 at) {
    // One press per pointer: a repeated down without an up first lets the old one go.
    PointerUp(pointer, at);
    const UiHit hit = HitTest(at);
    Button* b = hit.button;
    // A button that is not interactable still takes the hit; the press does not pass on to
    // something behind it.
    if (!b || !b->interactable) return;
    // Recorded and counted before onPress fires, so a handler that shows a new screen finds this
    // press and releases it.
    presses_.push_back({pointer, Ref<Button>(b)});
    ++b->pressCount_;
    Button::Fire(b->onPress);
}

void UiSystem::PointerUp(std::int64_t pointer, Vec2 at) {
    auto it = std::find_if(presses_.begin(), presses_.end(), [pointer](const Press& p) { return p.pointer == pointer; });
    if (it == presses_.end()) return;
    // Copied because the erase destroys the entry. If the button is gone by now, neither release
    // nor click fires.
    const Ref<Button> pressed = it->button;
    presses_.erase(it);
    Button* b = pressed.Get();
    if (!b) return;
    --b->pressCount_;
    // Whether the pointer is still over the button is decided as the pointer left, before
    // the release handlers change anything.
    const bool over = HitTest(at).button == b;
    Button::Fire(b->onRelease);
    // Looked up again because onRelease may have destroyed the button. A release handler that
    // makes it not interactable also prevents the click.
    b = pressed.Get();
    if (over && b && b->IsRunning() && b->interactable) Button::Fire(b->onClick);
}

void UiSystem::BuildOverlay(OverlayList& out, int width, int height) {
    Engine* e = GetEngine();
    if (!e) return;
    layout_.Build(*e, width, height);
    // The stamp makes old tints lapse without a clearing pass. A graphic tinted in build 6 whose
    // button is missing from build 7 no longer matches and is drawn with white, which leaves its
    // colour unchanged.
    ++buildStamp_;
    for (Button* b : layout_.Buttons())
        if (UiGraphic* g = b->TintTarget()) {
            // If buttons share a target, the one later in the layout sets the tint.
            g->tint_ = b->StateColor();
            g->tintStamp_ = buildStamp_;
        }
    writer_.Begin(out);
    const Color white{1, 1, 1, 1};
    for (const UiLayout::Draw& d : layout_.Draws())
        d.graphic->Emit(writer_, d.rect, d.scale, d.graphic->tintStamp_ == buildStamp_ ? d.graphic->tint_ : white);
}

// ---- script-driver helpers ---------------------------------------------------------------

std::vector<Button*> FindButtonsBoundTo(Engine& engine, std::string_view type, std::string_view operation,
                                        const std::string* argument) {
    // Declared outside the branch because the layout pointer may refer to it until the function
    // returns. It is filled only when the engine has no UiSystem.
    UiLayout local;
    const UiLayout* layout = &local;
    if (UiSystem* ui = engine.GetSubsystem<UiSystem>()) layout = &ui->Layout();
    else local.Build(engine, Display::width(), Display::height());
    std::vector<Button*> out;
    for (Button* b : layout->Buttons()) {
        if (!b->interactable || !Shown(b->entity())) continue;
        const auto matches = [&](const std::vector<UiBinding>& list) {
            return std::any_of(list.begin(), list.end(), [&](const UiBinding& x) { return x.Matches(type, operation, argument); });
        };
        // Bindings on onRelease are not searched. A button that matches in both lists is still
        // added once.
        if (matches(b->onClick) || matches(b->onPress)) out.push_back(b);
    }
    return out;
}

// Works along the object's parents without building a layout, so an inactive object also gets a
// rectangle as long as an enabled canvas is on or above it.
std::optional<ScreenRect> ScreenRectOf(const Entity& object) {
    const Entity* root = RootCanvasObject(object);
    if (!root) return std::nullopt;
    const Canvas* canvas = root->Get<Canvas>();
    int w = Display::width(), h = Display::height();
    if (UiSystem* ui = object.GetEngine().GetSubsystem<UiSystem>()) {
        w = ui->ScreenWidth();
        h = ui->ScreenHeight();
    }
    const LayoutRect screen{{0, 0}, {static_cast<float>(w), static_cast<float>(h)}};
    return RectBelow(object, *root, screen, canvas->ScaleFor(w, h)).ToScreen(static_cast<float>(h));
}

Vec2 ScreenCenter(const Entity& object) {
    const auto r = ScreenRectOf(object);
    // Without a canvas the result is (-1, -1), a point outside the screen; the "center" property
    // checks for the canvas first and does not report it.
    return r ? r->Center() : Vec2(-1, -1);
}

}  // namespace engine
