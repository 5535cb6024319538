// A session recorded from live input replays headless to the same final state.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "app/Game.h"
#include "app/Recorder.h"
#include "app/ScriptDriver.h"
#include "engine/core/Random.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/platform/Stores.h"
#include "game/shell/UserPrefs.h"

namespace {

// Folds everything the input does, and the random source, into a few numbers.
class InputEcho : public engine::Component {
public:
    // z gains the seconds W is held, x loses the seconds A is held, and y counts presses of Space.
    engine::Vec3 walked{0, 0, 0};
    int clicks = 0;
    float look = 0;
    float stick = 0;
    // Sums one draw per frame from the global source, so it matches only if the replay has the
    // same seed and has made the same number of draws.
    float noise = 0;
    // Read from the player's stored data, not from input. It shows that the starting money reaches
    // a replay whose data folder begins empty.
    int money = 0;
    void OnFrame() override {
        auto* in = engine::Input::Get();
        const float dt = GetEngine().DeltaTime();
        if (in->GetKey("W")) walked.z += dt;
        if (in->GetKey("A")) walked.x -= dt;
        if (in->GetKeyDown("Space")) walked.y += 1;
        if (in->GetMouseButtonDown(engine::MouseButton::Left)) ++clicks;
        for (const auto& t : in->Touches())
            if (t.phase == engine::Touch::Phase::Began) ++clicks;
        look += in->MouseDelta().x * 0.01f + in->MouseWheel();
        stick += in->GamepadAxis(SDL_CONTROLLER_AXIS_LEFTX) * dt;
        noise += engine::Random::Global().Value();
        money = game::UserPrefs::totalMoney;
    }
};
QW_COMPONENT(InputEcho) {
    type.Field("walked", &InputEcho::walked)
        .Field("clicks", &InputEcho::clicks)
        .Field("look", &InputEcho::look)
        .Field("stick", &InputEcho::stick)
        .Field("noise", &InputEcho::noise)
        .Field("money", &InputEcho::money);
}

// Makes up a name and creates nothing on disk.
std::filesystem::path TempPath(const std::string& stem) {
    std::random_device rd;
    return std::filesystem::temp_directory_path() / (stem + std::to_string(rd()) + std::to_string(rd()));
}

struct Final {
    engine::Vec3 walked;
    int clicks;
    float look, stick, noise;
    int money;
    std::uint64_t frames;
    double time;
};

// The echo lives through scene switches (the consent scene hands over to the menus).
void AddEcho(app::Game& g) {
    engine::Entity* o = g.Engine().CreateObject("Echo");
    o->Add<InputEcho>();
    g.Engine().KeepAcrossLoads(o);
}

// ADD_FAILURE records the failure without leaving the function, so zeros are returned for a
// missing echo.
Final Read(app::Game& g) {
    auto* echo = g.Engine().FindFirst<InputEcho>();
    if (!echo) {
        ADD_FAILURE() << "the echo object is gone";
        return {};
    }
    return {echo->walked, echo->clicks, echo->look, echo->stick, echo->noise, echo->money, g.Engine().FrameCount(),
            g.Engine().Time()};
}

TEST(RecordReplay, ARecordedSessionReplaysToTheSameFinalState) {
    const auto liveData = TempPath("qw-live-");
    const auto replayData = TempPath("qw-replay-");
    const auto recording = TempPath("qw-rec-").string() + ".script";
    // Declared outside the block so that the results outlive the live game. The block destroys
    // that game before the replay builds its own, as both use the same global input, stores and
    // random source.
    Final live{};
    {
        app::GameConfig config;
        config.dataDir = liveData;
        config.seed = 5;
        app::Game g(config);
        // Stored before Start, so that the values are in place when the game begins.
        engine::Stores::Plain().SetInt("PrivacyPolicy", 1);
        engine::Stores::Plain().Save();
        engine::Stores::Secure().SetInt("totalMoney", 420);
        engine::Stores::Secure().Flush();
        app::Recorder recorder(recording, 5);
        ASSERT_TRUE(recorder.Ok()) << recorder.Error();
        ASSERT_TRUE(g.Start());
        AddEcho(g);
        recorder.Attach(g.Engine());
        auto* in = engine::Input::Get();
        for (int frame = 0; frame < 90; ++frame) {
            // What a player does, with the uneven frame times of a real window.
            if (frame == 3) in->QueueKey(SDLK_w, true);
            if (frame == 30) in->QueueKey(SDLK_w, false);
            // Down and up arrive within one frame. The press must still be seen, in the replay
            // too, which is why walked.y has to end at exactly 1.
            if (frame == 12) {
                in->QueueKey(SDLK_SPACE, true);
                in->QueueKey(SDLK_SPACE, false);
            }
            if (frame == 40) in->QueueKey(SDLK_a, true);
            if (frame == 50) in->QueueKey(SDLK_a, false);
            if (frame == 15) in->QueuePointerButton({300, 200}, true);
            if (frame == 17) in->QueuePointerButton({310, 205}, false);
            if (frame == 20) in->QueueTouch(7, {640, 360}, engine::Touch::Phase::Began);
            if (frame == 25) in->QueueTouch(7, {650, 370}, engine::Touch::Phase::Ended);
            if (frame % 7 == 0) in->QueueMouseMotion({3.5f, -1.f});
            if (frame == 60) in->QueueMouseWheel(2);
            if (frame == 33) in->QueueGamepadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.8f);
            if (frame == 70) in->QueueGamepadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.f);
            // Called with this frame's input queued but not yet consumed by Step. The replay has
            // to deliver it before the same step.
            recorder.FrameBoundary(g.Engine());
            // The term in brackets runs through -2, 0, 2, -1, 1, so frames last from about 8.7 to
            // 24.7 ms. It sums to zero over five frames, which makes the 90 frames 1.5 s long.
            g.Engine().Step(1.0 / 60.0 + 0.004 * ((frame * 7) % 5 - 2));
        }
        // One more boundary than there are steps, so the last frame is closed as well.
        recorder.FrameBoundary(g.Engine());
        live = Read(g);
    }
    // These bounds prove that the input arrived at all; two sessions that did nothing would also
    // compare equal. W is down for 27 frames, about 0.45 s, and A for 10, about 0.17 s. The two
    // clicks are one mouse press and one touch.
    EXPECT_GT(live.walked.z, 0.3f);
    EXPECT_LT(live.walked.x, -0.1f);
    EXPECT_EQ(live.walked.y, 1.f);
    EXPECT_EQ(live.clicks, 2);
    EXPECT_GT(live.stick, 0.f);
    EXPECT_EQ(live.money, 420);

    // The replay: a fresh data folder, the same seed, nothing but the recording.
    app::ScriptParseResult parsed = app::ParseScriptFile(recording, app::ScriptDriver::ParseOptions());
    ASSERT_TRUE(parsed.ok()) << parsed.ErrorText();
    app::GameConfig config;
    config.dataDir = replayData;
    config.seed = 5;
    app::Game g(config);
    std::ostringstream out, err;
    app::ScriptDriver driver(g, parsed.program, out, err);
    // The setup is applied before Start and the script runs after it. The echo is added right
    // after Start, as in the live session, so that both count from the same frame.
    ASSERT_TRUE(driver.ApplySetup()) << err.str();
    ASSERT_TRUE(g.Start());
    AddEcho(g);
    ASSERT_EQ(driver.Run(), 0) << err.str();
    const Final replay = Read(g);
    EXPECT_EQ(replay.frames, live.frames);
    // Times and sums are compared exactly, without a tolerance. A frame time rounded on its way
    // through the recording would show up here.
    EXPECT_EQ(replay.time, live.time);
    EXPECT_EQ(replay.walked, live.walked);
    EXPECT_EQ(replay.clicks, live.clicks);
    EXPECT_EQ(replay.look, live.look);
    EXPECT_EQ(replay.stick, live.stick);
    EXPECT_EQ(replay.noise, live.noise);
    EXPECT_EQ(replay.money, live.money);

    std::error_code ec;
    std::filesystem::remove_all(liveData, ec);
    std::filesystem::remove_all(replayData, ec);
    std::filesystem::remove(recording, ec);
}

}  // namespace
