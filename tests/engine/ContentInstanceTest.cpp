// An instance of a template may add components and children whose references point into
// the copy, by the instance's id and the part's names ("car/Body/Mirror").
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/TypeRegistry.h"

namespace {

using namespace engine;

// Takes one reference and a list of them, so both the single and the array form of a reference
// field go through the loader.
class PartPointer : public Component {
public:
    Ref<Entity> part;
    std::vector<Ref<Entity>> parts;
};

// The strings are the keys a content file uses. They must match the JSON in the tests below,
// because a key that is not registered is refused as an unknown field.
QW_COMPONENT(PartPointer) { type.Field("part", &PartPointer::part).Field("parts", &PartPointer::parts); }

class ContentInstance : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Body has two children called "Light", so the path "Body/Light" fits two objects, while
        // "Body/Mirror" fits one. The ids "root" and "w" exist only inside this template. Several
        // expected errors below depend on this exact shape.
        content.Template("Kit/Car", R"({"object": {"id": "root", "name": "Car", "children": [
            {"name": "Body", "children": [{"name": "Mirror"}, {"name": "Light"}, {"name": "Light"}]},
            {"id": "w", "name": "Wheel"}]}})");
    }
    // Loads a template made of an instance of Kit/Car with one pointer component.
    Entity* LoadWrapped(const std::string& pointerFields, const std::string& extra = "") {
        // Both arguments are pasted in as raw JSON. pointerFields lands inside the component right
        // after "type", so it needs no leading comma; extra lands after the components array, so
        // it must be empty or start with a comma.
        content.Template("Game/Car", R"({"object": {"id": "car", "instance": "Kit/Car", "name": "GameCar",
            "components": [{"type": "PartPointer", )" + pointerFields + R"(}])" + extra + "}}");
        // A test may load more than once, and the text found here has to belong to the latest
        // load.
        why.clear();
        return E().LoadTemplate("Game/Car", nullptr, &why);
    }
    std::string why;
};

TEST_F(ContentInstance, AddedComponentsPointIntoTheCopyByPath) {
    // "sensor" is the id of a child this file adds itself, and it is written after the component
    // that names it. A reference may therefore point to an id that comes later in the text.
    Entity* tmpl = LoadWrapped(R"("part": "car/Body/Mirror", "parts": ["car/Wheel", "car", "sensor"])",
                                   R"(, "children": [{"id": "sensor", "name": "Sensor"}])");
    ASSERT_NE(tmpl, nullptr) << why;
    auto* p = tmpl->Get<PartPointer>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->part.Get(), tmpl->transform().Find("Body/Mirror"));
    ASSERT_EQ(p->parts.size(), 3u);
    EXPECT_EQ(p->parts[0].Get(), tmpl->transform().Find("Wheel"));
    EXPECT_EQ(p->parts[1].Get(), tmpl);
    EXPECT_EQ(p->parts[2].Get(), tmpl->transform().Find("Sensor"));
    // The parts are the copy's own, not the original template's.
    Entity* original = E().LoadTemplate("Kit/Car");
    ASSERT_NE(original, nullptr);
    EXPECT_NE(p->part.Get(), original->transform().Find("Body/Mirror"));

    // A copy made in play remaps the references to its own parts.
    Entity* copy = E().Copy(tmpl);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Get<PartPointer>()->part.Get(), copy->transform().Find("Body/Mirror"));
}

TEST_F(ContentInstance, APartEntryAddsToTheCopysOwnPart) {
    // The two kinds of path differ: the "part" key of a child entry starts below the instance
    // ("Body/Mirror"), while a reference starts with the instance's id ("car/Wheel"). Glass is new
    // in this file and is still reached through "car/Body/Mirror/Glass".
    Entity* tmpl = LoadWrapped(R"("part": "car/Body/Mirror/Glass")",
                                   R"(, "children": [{"part": "Body/Mirror", "components": [{"type": "PartPointer", "part": "car/Wheel"}],
                                       "children": [{"name": "Glass"}]}])");
    ASSERT_NE(tmpl, nullptr) << why;
    Entity* mirror = tmpl->transform().Find("Body/Mirror");
    ASSERT_NE(mirror, nullptr);
    // Mirror and the two Lights make three. A fourth child would mean the entry had built a second
    // Mirror instead of extending the first.
    EXPECT_EQ(tmpl->transform().Find("Body")->transform().ChildCount(), 3u) << "no new object for the part";
    ASSERT_NE(mirror->Get<PartPointer>(), nullptr);
    EXPECT_EQ(mirror->Get<PartPointer>()->part.Get(), tmpl->transform().Find("Wheel"));
    EXPECT_EQ(tmpl->Get<PartPointer>()->part.Get(), mirror->transform().Find("Glass"));
    EXPECT_EQ(E().LoadTemplate("Kit/Car")->transform().Find("Body/Mirror")->Get<PartPointer>(), nullptr)
        << "the original template is untouched";
}

struct BadPartCase {
    const char* name;
    const char* extra;
    // A piece of the message that is searched for, not the whole text.
    const char* error;
};

class ContentInstanceBadPart : public ContentInstance, public ::testing::WithParamInterface<BadPartCase> {};

TEST_P(ContentInstanceBadPart, IsReported) {
    // The pointer itself names nothing, so the error looked for comes from the extra entry.
    EXPECT_EQ(LoadWrapped(R"("part": null)", GetParam().extra), nullptr);
    EXPECT_NE(why.find(GetParam().error), std::string::npos) << why;
}

// The lambda makes each case's name the suffix of its test, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentInstanceBadPart,
    ::testing::Values(
        // The copy still has the template's name here: the keys beside "instance" apply in order.
        BadPartCase{"Missing", R"(, "children": [{"part": "Body/Bonnet"}])", "/children/0/part: 'Car' has no part 'Body/Bonnet'"},
        BadPartCase{"NotAText", R"(, "children": [{"part": 3}])", "/children/0/part: expected the path of a part"},
        BadPartCase{"WithInstance", R"(, "children": [{"part": "Wheel", "instance": "Kit/Car"}])",
                    "\"part\" and \"instance\" exclude each other"}),
    [](const auto& info) { return std::string(info.param.name); });

// A scene's top-level object has no parent whose parts could be searched. Scene errors are read
// from LastLoadError, whereas LoadTemplate fills the string it is given.
TEST_F(ContentInstance, APartNeedsAnObjectAroundIt) {
    content.Scene("Lone", R"({"objects": [{"part": "Body"}]})");
    EXPECT_FALSE(E().LoadSceneNow("Lone"));
    EXPECT_NE(E().LastLoadError().find("only an object inside another names one of its parts"), std::string::npos)
        << E().LastLoadError();
}

struct BadPathCase {
    const char* name;
    const char* field;
    const char* error;
};

class ContentInstanceBadPath : public ContentInstance, public ::testing::WithParamInterface<BadPathCase> {};

TEST_P(ContentInstanceBadPath, IsADanglingReference) {
    // One reference that cannot be resolved fails the whole template; it does not come back with
    // an empty pointer.
    EXPECT_EQ(LoadWrapped(GetParam().field), nullptr);
    EXPECT_NE(why.find(GetParam().error), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentInstanceBadPath,
    ::testing::Values(
        // Two siblings called "Light": neither is meant more than the other.
        BadPathCase{"SharedName", R"("part": "car/Body/Light")", "no object with id 'car/Body/Light'"},
        BadPathCase{"NoSuchPart", R"("part": "car/Body/Bonnet")", "no object with id 'car/Body/Bonnet'"},
        // The template's own ids belong to its file, not to the file that copies it.
        BadPathCase{"TemplatesOwnId", R"("part": "w")", "no object with id 'w'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContentInstance, AnInstanceWithoutIdNamesNoParts) {
    // With no id there is no prefix for a path to start with. Writing the slash with nothing
    // before it does not reach the parts either, and the error repeats the path as written.
    content.Scene("Two", R"({"objects": [{"instance": "Kit/Car"},
        {"name": "P", "components": [{"type": "PartPointer", "part": "/Body/Mirror"}]}]})");
    EXPECT_FALSE(E().LoadSceneNow("Two"));
    EXPECT_NE(E().LastLoadError().find("no object with id '/Body/Mirror'"), std::string::npos) << E().LastLoadError();
}

}  // namespace
