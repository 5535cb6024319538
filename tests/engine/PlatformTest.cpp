// Platform: links, sharing, quitting, settings and standing still in the background.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/History.h"
#include "engine/platform/Platform.h"

namespace {

using engine::Platform;

// Platform keeps its state in statics shared by the whole process. It is put back both before and
// after each test, so a pause, a quit request, recorded links or a replaced opener cannot leak
// into the next one.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetLive(false);
        Platform::Reset();
    }
    void TearDown() override {
        Platform::SetLive(false);
        Platform::Reset();
    }
};

// An independent decoder: %XX to bytes, everything else as is; nothing for a bad escape.
std::optional<std::string> PercentDecode(std::string_view s) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // An escape needs two more characters. In "%4" the index 0 + 2 equals the size 2 and is
        // refused; in "%41" the size is 3 and it passes.
        if (i + 2 >= s.size()) return std::nullopt;
        const int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // For "C3" this is 12 * 16 + 3 = 195, a single byte. Characters of several bytes come back
        // together because each byte is appended in turn.
        out += static_cast<char>(hi * 16 + lo);
        // Skips the two digits; the loop's own increment then steps past the percent sign.
        i += 2;
    }
    return out;
}

struct MailLink {
    std::string subject, body;
};
// Splits "mailto:?subject=..&body=.." the way a mail program does.
std::optional<MailLink> ParseMailLink(const std::string& link) {
    const std::string prefix = "mailto:?";
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the prefix.
    if (link.rfind(prefix, 0) != 0) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = prefix.size();
    // The end itself is included so that a trailing '&' still yields one empty field, which is
    // then refused for lacking '='. After the last real field start becomes size + 1 and the loop
    // ends.
    while (start <= link.size()) {
        std::size_t end = link.find('&', start);
        if (end == std::string::npos) end = link.size();
        const std::string field = link.substr(start, end - start);
        const std::size_t eq = field.find('=');
        if (eq == std::string::npos) return std::nullopt;
        // Splitting happens before decoding, so an escaped '&' or '=' inside a value cannot be
        // taken for a separator.
        auto value = PercentDecode(field.substr(eq + 1));
        if (!value) return std::nullopt;
        fields.emplace_back(field.substr(0, eq), *value);
        start = end + 1;
    }
    // Exactly these two fields in this order. A '&' left unescaped in the text would make a
    // further field and fail here or above.
    if (fields.size() != 2 || fields[0].first != "subject" || fields[1].first != "body") return std::nullopt;
    return MailLink{fields[0].second, fields[1].second};
}

TEST_F(PlatformTest, ShareLinkRoundTrip) {
    struct Case {
        std::string subject, body;
        std::string expectedSubject, expectedBody;
    };
    // Each case gives the text put in and the text a mail program should read out. In a body a
    // lone LF, a lone CR and a CR LF pair each end up as one CR LF, so an existing pair is not
    // doubled. In a subject a break, even a CR LF pair, turns into one space. A tab and a control
    // character in the body come back unchanged.
    const std::vector<Case> cases = {
        {"Quellwick", "PLAY THIS GAME", "Quellwick", "PLAY THIS GAME"},
        {"a & b = c?", "x=1&y=2#top", "a & b = c?", "x=1&y=2#top"},
        {"1+1 100%", "+%20 is not a space", "1+1 100%", "+%20 is not a space"},
        {"Grüße 🎮", "naïve café ☕", "Grüße 🎮", "naïve café ☕"},
        {"", "", "", ""},
        // Mail links carry line breaks as CR LF; a subject stays on one line.
        {"two\nlines", "one\ntwo\r\nthree\rfour\n", "two lines", "one\r\ntwo\r\nthree\r\nfour\r\n"},
        {"line\r\nbreak", "tab\tand\x01control", "line break", "tab\tand\x01control"},
        {"link https://x.example/a?b=c&d=e", "see https://x.example/store/apps/details?id=com.q",
         "link https://x.example/a?b=c&d=e", "see https://x.example/store/apps/details?id=com.q"},
    };
    for (const auto& c : cases) {
        const std::string link = Platform::ShareLink(c.subject, c.body);
        SCOPED_TRACE(link);
        // Nothing but unreserved characters and escapes after the fixed parts.
        for (char ch : link.substr(std::string("mailto:?").size())) {
            // The percent, equals and ampersand signs are allowed here because the link's own
            // structure uses them. One that should have been escaped gets past this check but is
            // caught by the parsing below.
            const bool plain = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                               ch == '-' || ch == '_' || ch == '.' || ch == '~' || ch == '%' || ch == '=' || ch == '&';
            // Going through unsigned char prints a byte above 127 as its real value rather than as
            // a negative number.
            EXPECT_TRUE(plain) << "raw character " << static_cast<int>(static_cast<unsigned char>(ch));
        }
        const auto parsed = ParseMailLink(link);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->subject, c.expectedSubject);
        EXPECT_EQ(parsed->body, c.expectedBody);
    }
}

TEST_F(PlatformTest, PercentEncodeIsByteExact) {
    EXPECT_EQ(Platform::PercentEncode("a b"), "a%20b");  // never '+', which mail links keep as '+'
    EXPECT_EQ(Platform::PercentEncode("+&=?#%"), "%2B%26%3D%3F%23%25");
    // One letter, but two bytes in UTF-8, and each byte gets its own escape.
    EXPECT_EQ(Platform::PercentEncode("é"), "%C3%A9");
    EXPECT_EQ(Platform::PercentEncode("A-z_0.9~"), "A-z_0.9~");
    // The length is given because a plain C string would end at the zero byte; both bytes must be
    // encoded.
    EXPECT_EQ(Platform::PercentEncode(std::string("\0\n", 2)), "%00%0A");
}

// Runs without a live window, so this shows that the share and the link it leads to are recorded
// even when nothing is sent out.
TEST_F(PlatformTest, ShareIsRecordedAndSendsTheMailLink) {
    Platform::Share("Quellwick", "GET IT AT https://example.test/?id=1");
    ASSERT_EQ(Platform::Shares().size(), 1u);
    EXPECT_EQ(Platform::Shares()[0].subject, "Quellwick");
    EXPECT_EQ(Platform::Shares()[0].body, "GET IT AT https://example.test/?id=1");
    ASSERT_EQ(Platform::OpenedLinks().size(), 1u);
    EXPECT_EQ(Platform::OpenedLinks()[0], Platform::ShareLink("Quellwick", "GET IT AT https://example.test/?id=1"));
}

TEST_F(PlatformTest, LinksAreRecordedInOrderAndLeaveOnlyALiveWindow) {
    std::vector<std::string> opened;
    // Stands in for the real opener and collects what would leave the program, so it can be told
    // apart from what was merely recorded.
    Platform::SetLinkOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    Platform::OpenURL("market://details?id=com.q");
    Platform::OpenURL("https://example.test/rate");
    EXPECT_EQ(Platform::OpenedLinks(),
              (std::vector<std::string>{"market://details?id=com.q", "https://example.test/rate"}));
    EXPECT_TRUE(opened.empty()) << "a headless run opened a link";

    Platform::SetLive(true);
    Platform::OpenURL("https://example.test/a");
    // The empty link and the one with a line break are recorded as asked but never handed to the
    // opener.
    Platform::OpenURL("");
    Platform::OpenURL("https://example.test/\nb");
    Platform::OpenURL("https://example.test/c");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.test/a", "https://example.test/c"}));
    // Two links from before going live and four after it, the two refused ones included.
    EXPECT_EQ(Platform::OpenedLinks().size(), 6u);

    Platform::Reset();  // also puts the real opener back
    EXPECT_TRUE(Platform::OpenedLinks().empty());
}

// Off a phone the store's phone-form links have no handler: the browser gets the store's web
// page of the same thing instead, and everything else unchanged.
TEST_F(PlatformTest, StoreLinksGoToTheStoresWebPagesOffAPhone) {
    // The expected links hold only off a phone, so there is no point in going on elsewhere.
    ASSERT_FALSE(Platform::IsPhone());
    // For a details link only the id is carried over: it ends at the first '&' and is escaped
    // again, so "a b&c" becomes "a%20b". The search text is escaped in the same way. A market link
    // of another form passes through as it is.
    const struct {
        const char* asked;
        const char* handed;
    } cases[] = {
        {"market://details?id=com.kestrelby.quellwick", "https://play.google.com/store/apps/details?id=com.kestrelby.quellwick"},
        {"market://details?id=com.q&referrer=menu", "https://play.google.com/store/apps/details?id=com.q"},
        {"market://search?q=pub: Kestrelby", "https://play.google.com/store/search?q=pub%3A%20Kestrelby"},
        {"market://details?id=a b&c", "https://play.google.com/store/apps/details?id=a%20b"},
        {"market://details?id=", "https://play.google.com/store/apps/details?id="},
        {"market://apps", "market://apps"},
        {"https://www.youtube.com/@kestrelby", "https://www.youtube.com/@kestrelby"},
        {"mailto:?subject=Q", "mailto:?subject=Q"},
    };
    std::vector<std::string> opened;
    // The opener refers to a local vector, so no link may be opened between the end of this test
    // and the Reset in TearDown, which replaces it.
    Platform::SetLinkOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    Platform::SetLive(true);
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::LinkForThisPlatform(c.asked), c.handed) << c.asked;
        Platform::OpenURL(c.asked);
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), c.handed) << "what the browser got for " << c.asked;
        EXPECT_EQ(Platform::BrowserLinks().back(), c.handed);
        // Two records are kept: one of what the game asked for and one of what went to the browser
        // after translation.
        EXPECT_EQ(Platform::OpenedLinks().back(), c.asked) << "the game's own record keeps what it asked";
    }
    Platform::SetLive(false);
}

// Quits in Update; OnAfterFrame tells whether the rest of the frame still ran.
struct Quitter : engine::Component {
    int updates = 0, lateUpdates = 0;
    void OnFrame() override {
        ++updates;
        // Asks to quit in the middle of a frame, on the second one, so that there is an ordinary
        // frame to compare with.
        if (updates == 2) engine::Platform::Quit();
    }
    void OnAfterFrame() override { ++lateUpdates; }
};

TEST_F(PlatformTest, QuitEndsTheLoopAtTheEndOfTheFrame) {
    engine::Engine e{engine::EngineConfig{}};
    auto* q = e.CreateObject("quitter")->Add<Quitter>();
    int frames = 0;
    // The window loop's shape: step, then look at the flag.
    while (!e.QuitRequested() && frames < 10) {
        e.Step(1.0 / 60.0);
        ++frames;
    }
    // The request comes during the second step and is seen when the flag is next read, so exactly
    // two frames run.
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(q->lateUpdates, 2) << "the quitting frame was cut short";
    EXPECT_TRUE(Platform::QuitRequested());
}

TEST_F(PlatformTest, IdentifierIsASetting) {
    const char* before = std::getenv("QUELLWICK_APP_ID");
    // Copied into a string at once, since the pointer from getenv need not stay valid after the
    // variable is changed.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    unsetenv("QUELLWICK_APP_ID");
    // Each change to the variable is followed by a Reset before the identifier is read.
    Platform::Reset();
    EXPECT_EQ(Platform::Identifier(), "com.kestrelby.quellwick");
    setenv("QUELLWICK_APP_ID", "com.example.other", 1);
    Platform::Reset();
    EXPECT_EQ(Platform::Identifier(), "com.example.other");
    // A variable that is set but empty counts as not set, and the default applies.
    setenv("QUELLWICK_APP_ID", "", 1);
    Platform::Reset();
    EXPECT_EQ(Platform::Identifier(), "com.kestrelby.quellwick");
    // Set directly, the identifier takes effect at once without a Reset.
    Platform::SetIdentifier("com.example.set");
    EXPECT_EQ(Platform::Identifier(), "com.example.set");
    // Puts the environment back for later tests. The checks above are all EXPECTs, which carry on
    // after a failure; an ASSERT would return early and skip this.
    if (saved) setenv("QUELLWICK_APP_ID", saved->c_str(), 1);
    else unsetenv("QUELLWICK_APP_ID");
}

TEST_F(PlatformTest, SleepTimeoutAndFrameRateAreRecorded) {
    EXPECT_EQ(Platform::TargetFrameRate(), -1);
    Platform::SetSleepTimeout(-1);
    EXPECT_EQ(Platform::SleepTimeout(), -1);
    // Pairs of the rate asked for and the rate kept. Zero and negative values all fold into -1,
    // which is also the value after a reset: -7 is kept as -1.
    for (auto [asked, kept] : std::vector<std::pair<int, int>>{{60, 60}, {30, 30}, {0, -1}, {-7, -1}, {-1, -1}}) {
        Platform::SetTargetFrameRate(asked);
        EXPECT_EQ(Platform::TargetFrameRate(), kept) << "asked " << asked;
    }
}

SDL_Event WindowEvent(Uint8 what) {
    // SDL_Event is a union; clearing it first leaves no stray values in the fields not set here.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}
SDL_Event AppEvent(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

TEST_F(PlatformTest, PausedWhileHiddenOrInTheBackground) {
    struct Step {
        const char* what;
        SDL_Event event;
        bool changed;
        bool paused;
    };
    // The order matters, as each step builds on the state left by the one before. The first flag
    // is whether the event changed the paused state, the second is the state afterwards. Being out
    // of sight and being in the background are separate reasons to pause: coming back to the
    // foreground does not resume while the window is still hidden, and only the shown event does.
    const std::vector<Step> steps = {
        {"minimised", WindowEvent(SDL_WINDOWEVENT_MINIMIZED), true, true},
        {"hidden as well", WindowEvent(SDL_WINDOWEVENT_HIDDEN), false, true},
        {"restored", WindowEvent(SDL_WINDOWEVENT_RESTORED), true, false},
        {"moved", WindowEvent(SDL_WINDOWEVENT_MOVED), false, false},
        {"to the background", AppEvent(SDL_APP_WILLENTERBACKGROUND), true, true},
        {"hidden", WindowEvent(SDL_WINDOWEVENT_HIDDEN), false, true},
        {"back to the foreground, still hidden", AppEvent(SDL_APP_DIDENTERFOREGROUND), false, true},
        {"shown", WindowEvent(SDL_WINDOWEVENT_SHOWN), true, false},
        {"a key", AppEvent(SDL_KEYDOWN), false, false},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(Platform::HandleSdlEvent(s.event), s.changed) << s.what;
        EXPECT_EQ(Platform::Paused(), s.paused) << s.what;
    }
    // The game's own pause holds through the window coming back.
    Platform::SetPaused(true);
    // No change is reported, since the game's own pause keeps the state as it was.
    EXPECT_FALSE(Platform::HandleSdlEvent(WindowEvent(SDL_WINDOWEVENT_SHOWN)));
    EXPECT_TRUE(Platform::Paused());
    Platform::SetPaused(false);
    EXPECT_FALSE(Platform::Paused());
}

TEST_F(PlatformTest, NoGameTimePassesWhilePaused) {
    engine::Engine e{engine::EngineConfig{}};
    // An ordinary step first, so that the time and frame count compared below are not just their
    // starting values.
    EXPECT_TRUE(Platform::StepEngine(e, 0.05));
    const double t = e.Time();
    const auto frames = e.FrameCount();

    Platform::HandleSdlEvent(AppEvent(SDL_APP_WILLENTERBACKGROUND));
    // False means no frame was run; the count and the time must then be exactly what they were.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Platform::StepEngine(e, 0.05));
    EXPECT_EQ(e.FrameCount(), frames);
    EXPECT_EQ(e.Time(), t);

    Platform::HandleSdlEvent(AppEvent(SDL_APP_DIDENTERFOREGROUND));
    // The loop's clock measured the whole time away; the game gets one ordinary frame.
    EXPECT_TRUE(Platform::StepEngine(e, 30.0));
    // The 30 seconds are replaced by a single frame of 1/60.
    EXPECT_NEAR(e.Time() - t, 1.0 / 60.0, 1e-9);
    EXPECT_TRUE(Platform::StepEngine(e, 0.05));
    // Only the first step after the pause is replaced. The next one counts in full, for 1/60 +
    // 0.05, about 0.067 in all.
    EXPECT_NEAR(e.Time() - t, 1.0 / 60.0 + 0.05, 1e-9);
}

TEST_F(PlatformTest, APauseAndResumeBetweenTwoStepsStillDropsTheGap) {
    engine::Engine e{engine::EngineConfig{}};
    Platform::HandleSdlEvent(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    Platform::HandleSdlEvent(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_TRUE(Platform::StepEngine(e, 0.3));
    EXPECT_NEAR(e.Time(), 1.0 / 60.0, 1e-9);
}

}  // namespace

namespace {

// What the game keeps of what it did, for tests and bug reports, keeps only the latest
// entries: hours of play (a gunshot's sound, an ad, a link at a time) never grow it for ever.
TEST(GameRecords, KeepABoundedTailOfWhatHappened) {
    // This test does not use the fixture above, so it clears the shared records itself, here and
    // again at the end.
    engine::Platform::Reset();
    engine::AudioSystem audio(true);
    // Far more than the upper bound of twice the kept number, so trimming has to happen. The extra
    // 3 keeps the total from being an exact multiple of it.
    const std::size_t written = 7 * engine::kHistoryKept + 3;
    for (std::size_t i = 0; i < written; ++i) {
        const std::string n = std::to_string(i);
        engine::Platform::OpenURL("https://example.org/" + n);
        // Sharing also opens a mail link, so the link record gains two entries on each pass and
        // its newest is the mail link with this subject.
        engine::Platform::Share("subject " + n, "body");
        audio.NoteOneShot("shot " + n);
    }
    struct Record {
        const char* name;
        std::size_t size;
        std::string last;
        // The size is checked as a range, not an exact figure, so a record may grow past its
        // minimum and be cut back in batches.
        std::size_t least, most;
    };
    const std::size_t kept = engine::kHistoryKept, noted = engine::AudioSystem::kMaxNoted;
    const Record records[] = {
        {"links", engine::Platform::OpenedLinks().size(), engine::Platform::OpenedLinks().back(), kept, 2 * kept},
        {"shares", engine::Platform::Shares().size(), engine::Platform::Shares().back().subject, kept, 2 * kept},
        {"one-shots", audio.OneShots().size(), audio.OneShots().back(), noted / 2, noted},
    };
    // Numbering starts at 0, so the newest entry carries written - 1.
    const std::string last = std::to_string(written - 1);
    for (const Record& r : records) {
        SCOPED_TRACE(r.name);
        EXPECT_GE(r.size, r.least);
        EXPECT_LE(r.size, r.most);
        // Searched for as part of the text, since each record wraps the number differently.
        // Finding it shows that trimming drops the oldest entries and keeps the newest.
        EXPECT_NE(r.last.find(last), std::string::npos) << r.last;
    }
    engine::Platform::Reset();
}

}  // namespace
