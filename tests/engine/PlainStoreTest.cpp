/*
 * Checks a key-value store that keeps typed ints, floats and strings in one JSON file with a
 * backup beside it. Most tests fill a store, save it and open another on the same path, because a
 * store loads on construction and writes on Save; ReadFileForInspection shows the disk contents
 * without a store. Bad files are planted as raw bytes, and the tests then look for the copy kept
 * aside, the values loaded instead and the single error logged. The log is shared by the whole
 * process, so it is cleared before each test.
 */
#include "engine/platform/PlainStore.h"

#include <cfloat>
#include <climits>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::PlainStore;
using nlohmann::json;
using storetest::AllLogText;
using storetest::ErrorLines;
using storetest::ReadBytes;
using storetest::WriteBytes;

class PlainStoreTest : public testing::Test {
protected:
    void SetUp() override { Log::Clear(); }

    // The file holds {"PrivacyPolicy": 1, "Volume": 0.25} and its backup {"PrivacyPolicy": 0}.
    void WriteBothVersions() {
        {
            // The inner scope ends this store before a test opens its own. The second save turns
            // the first version into the backup, and Volume exists only in the newer one, so its
            // absence later shows that the backup was loaded.
            PlainStore store(file_);
            store.SetInt("PrivacyPolicy", 0);
            ASSERT_TRUE(store.Save());
            store.SetInt("PrivacyPolicy", 1);
            store.SetFloat("Volume", 0.25f);
            ASSERT_TRUE(store.Save());
        }
        Log::Clear();
    }
    // Aside(1) is the store's path with ".damaged-1" added, and Aside(1, true) the same with
    // ".newer-1".
    fs::path Aside(int n, bool newer = false) const {
        return fs::path(file_.string() + (newer ? ".newer-" : ".damaged-") + std::to_string(n));
    }

    // Members are initialised in declaration order, so the folder must come before the file path
    // and the file path before the backup path.
    storetest::TempDir tmp_;
    fs::path file_ = tmp_.path() / PlainStore::kFileName;
    fs::path backup_ = engine::BackupPathFor(file_);
};

// Compares bytes because == fails on NaN, which never equals itself, and would let -0.0 pass as
// 0.0.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(PlainStoreTest, ValuesSurviveARestart) {
    const std::pair<const char*, int> ints[] = {{"PrivacyPolicy", 1}, {"min", INT_MIN}, {"max", INT_MAX}, {"zero", 0}};
    // JSON has no number for NaN or the infinities, so these need another form on disk, and the
    // sign of zero and the smallest denormal must survive the text form too.
    const std::pair<const char*, float> floats[] = {
        {"tenth", 0.1f},
        {"negativeZero", -0.0f},
        {"tiny", std::numeric_limits<float>::denorm_min()},
        {"huge", FLT_MAX},
        {"nan", std::numeric_limits<float>::quiet_NaN()},
        {"inf", std::numeric_limits<float>::infinity()},
        {"minusInf", -std::numeric_limits<float>::infinity()},
    };
    // The explicit length 3 keeps the zero byte and the b after it. The last value is not valid
    // UTF-8, so it cannot be stored as an ordinary JSON string.
    const std::pair<const char*, std::string> strings[] = {
        {"empty", ""},
        {"quoted", "say \"hi\"\\ \n\ttab"},
        {"unicode", "Grüße, 世界"},
        {"nul", std::string("a\0b", 3)},
        {"notUtf8", "\xff\xfe raw"},
    };
    {
        PlainStore store(file_);
        for (const auto& [key, value] : ints) store.SetInt(key, value);
        for (const auto& [key, value] : floats) store.SetFloat(key, value);
        for (const auto& [key, value] : strings) store.SetString(key, value);
        ASSERT_TRUE(store.Save());
    }
    PlainStore store(file_);
    // The defaults passed here differ from each stored value, so a lost key cannot pass unnoticed.
    for (const auto& [key, value] : ints) EXPECT_EQ(store.GetInt(key, 42), value) << key;
    for (const auto& [key, value] : floats)
        EXPECT_TRUE(SameBits(store.GetFloat(key, 42.0f), value)) << key << ": " << store.GetFloat(key, 42.0f);
    for (const auto& [key, value] : strings) EXPECT_EQ(store.GetString(key, "default"), value) << key;
    EXPECT_TRUE(ErrorLines().empty()) << AllLogText();
}

TEST_F(PlainStoreTest, AbsentKeysAndKeysOfAnotherTypeGiveTheDefault) {
    {
        PlainStore store(file_);
        store.SetInt("anInt", 5);
        store.SetFloat("aFloat", 2.5f);
        store.SetString("aString", "text");
        ASSERT_TRUE(store.Save());
    }
    const PlainStore reloaded(file_);
    // There is no conversion between types: 2.5 is not truncated to 2, and below, the int 5 is not
    // read as 5.0.
    for (const char* key : {"absent", "aFloat", "aString"}) EXPECT_EQ(reloaded.GetInt(key, -3), -3) << key;
    for (const char* key : {"absent", "anInt", "aString"}) EXPECT_EQ(reloaded.GetFloat(key, 1.5f), 1.5f) << key;
    for (const char* key : {"absent", "anInt", "aFloat"}) EXPECT_EQ(reloaded.GetString(key, "dflt"), "dflt") << key;
    EXPECT_EQ(reloaded.GetInt("absent"), 0);  // the consent check's default
}

TEST_F(PlainStoreTest, KeysAreCaseSensitiveAndSettingAnotherTypeReplaces) {
    {
        PlainStore store(file_);
        store.SetInt("PrivacyPolicy", 1);
        store.SetInt("Switch", 1);
        // A key holds one value of one type, so this drops the int; asking for an int later gives
        // the default 9, not the old 1.
        store.SetString("Switch", "on");
        ASSERT_TRUE(store.Save());
    }
    PlainStore store(file_);
    EXPECT_EQ(store.GetInt("PrivacyPolicy"), 1);
    for (const char* other : {"privacypolicy", "PRIVACYPOLICY", "PrivacyPolicy ", "Privacy"}) {
        EXPECT_FALSE(store.HasKey(other)) << other;
        EXPECT_EQ(store.GetInt(other), 0) << other;
    }
    EXPECT_EQ(store.GetInt("Switch", 9), 9);
    EXPECT_EQ(store.GetString("Switch"), "on");
}

TEST_F(PlainStoreTest, DeletedKeysStayDeletedAfterARestart) {
    {
        PlainStore store(file_);
        store.SetInt("keep", 1);
        store.SetInt("drop", 2);
        ASSERT_TRUE(store.Save());
    }
    {
        PlainStore store(file_);
        EXPECT_TRUE(store.HasKey("drop"));
        store.DeleteKey("drop");
        // Deleting a key that was never set must do nothing and not spoil the save.
        store.DeleteKey("never there");
        EXPECT_FALSE(store.HasKey("drop"));
        ASSERT_TRUE(store.Save());
    }
    PlainStore store(file_);
    EXPECT_TRUE(store.HasKey("keep"));
    EXPECT_FALSE(store.HasKey("drop"));
    EXPECT_EQ(store.GetInt("drop", -1), -1);
}

TEST_F(PlainStoreTest, AKeyThatIsNotUtf8IsRefusedAndSavingGoesOn) {
    PlainStore store(file_);
    // 0xC3 opens a two-byte UTF-8 sequence that never continues. JSON text must be UTF-8, so
    // keeping such a key would make the whole store impossible to write.
    store.SetInt("bad\xc3", 1);
    store.SetInt("good", 2);
    EXPECT_FALSE(store.HasKey("bad\xc3"));
    EXPECT_TRUE(Log::Contains("UTF-8"));
    ASSERT_TRUE(store.Save());
    // Inspection gives bare values by key, without the type wrapper used on disk. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(*PlainStore::ReadFileForInspection(file_), (json{{"good", 2}}));
}

TEST_F(PlainStoreTest, InspectionShowsWhatIsOnDiskNotInMemory) {
    std::string error;
    EXPECT_FALSE(PlainStore::ReadFileForInspection(file_, &error).has_value());
    EXPECT_NE(error.find(file_.string()), std::string::npos) << error;

    PlainStore store(file_);
    store.SetInt("PrivacyPolicy", 1);
    // Setting a value touches only memory; no file appears until Save.
    EXPECT_FALSE(PlainStore::ReadFileForInspection(file_).has_value());
    ASSERT_TRUE(store.Save());
    store.SetInt("PrivacyPolicy", 2);
    store.SetFloat("Volume", 0.5f);
    EXPECT_EQ(*PlainStore::ReadFileForInspection(file_), (json{{"PrivacyPolicy", 1}}));
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(*PlainStore::ReadFileForInspection(file_), (json{{"PrivacyPolicy", 2}, {"Volume", 0.5}}));

    // The file is readable JSON that says which format wrote it.
    const json doc = json::parse(ReadBytes(file_));
    EXPECT_EQ(doc.at("format"), PlainStore::kFormat);
    // On disk each value is wrapped with its type name, which is how an int and a float stay
    // distinct after loading.
    EXPECT_EQ(doc.at("values").at("PrivacyPolicy"), (json{{"int", 2}}));
    store.SetFloat("Volume", 0.1f);
    ASSERT_TRUE(store.Save());
    // The float is written in its shortest exact form, not as the widened double
    // 0.10000000149011612. The newline also shows that the output is indented.
    EXPECT_NE(ReadBytes(file_).find("\"float\": 0.1\n"), std::string::npos) << ReadBytes(file_);
}

TEST_F(PlainStoreTest, WithoutAFileTheStoreLivesInMemoryOnly) {
    // Adding ".bak" to an empty path gives just ".bak", so this plants a valid backup that a
    // careless store would load as 7.
    WriteBytes(tmp_.path() / ".bak", R"({"format":1,"values":{"PrivacyPolicy":{"int":7}}})");
    const fs::path before = fs::current_path();
    fs::current_path(tmp_.path());  // a stray ".bak" or ".tmp" in the working folder must not be used
    // Braces, because with parentheses this would declare a function instead of a store.
    PlainStore store{fs::path()};
    EXPECT_FALSE(store.HasKey("PrivacyPolicy"));
    store.SetInt("PrivacyPolicy", 1);
    EXPECT_EQ(store.GetInt("PrivacyPolicy"), 1);
    EXPECT_FALSE(store.Save());
    // Put back before the checks, as the working folder belongs to the whole process and the
    // temporary one is about to be removed.
    fs::current_path(before);
    EXPECT_EQ(Log::ErrorCount(), 1u);
    // The planted ".bak" must still be the only entry, so the failed save left no temporary file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp_.path()), fs::directory_iterator()), 1);
}

// ---- damaged files -------------------------------------------------------------------

struct DamageCase {
    const char* name;
    std::string content;
    // Set when the content comes from a later format rather than being broken; it selects the name
    // of the kept copy and the wording of the error.
    bool newer = false;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// Each entry breaks one rule of the format. 3000000000 is above INT_MAX, 2147483647, and 1e300 is
// beyond the float range. The last format number is the largest unsigned 64-bit value: read as
// signed it would become -1 and count as damaged instead of newer.
const DamageCase kDamageCases[] = {
    {"Empty", ""},
    {"Whitespace", " \n"},
    {"CutShort", R"({"format":1,"values":{"PrivacyPolicy":{"int")"},
    {"NotJson", "PrivacyPolicy=1\n"},
    {"NotAnObject", "[1, 2, 3]"},
    {"NoFormat", R"({"values":{}})"},
    {"FormatNotANumber", R"({"format":"1","values":{}})"},
    {"FormatZero", R"({"format":0,"values":{}})"},
    {"NoValues", R"({"format":1})"},
    {"UntypedValue", R"({"format":1,"values":{"PrivacyPolicy":1}})"},
    {"TwoTypes", R"({"format":1,"values":{"PrivacyPolicy":{"int":1,"float":1.0}}})"},
    {"UnknownType", R"({"format":1,"values":{"PrivacyPolicy":{"long":1}}})"},
    {"IntNotAnInt", R"({"format":1,"values":{"PrivacyPolicy":{"int":"1"}}})"},
    {"IntWithFraction", R"({"format":1,"values":{"PrivacyPolicy":{"int":1.5}}})"},
    {"IntTooLarge", R"({"format":1,"values":{"PrivacyPolicy":{"int":3000000000}}})"},
    {"IntTooSmall", R"({"format":1,"values":{"PrivacyPolicy":{"int":-3000000000}}})"},
    {"FloatTooLarge", R"({"format":1,"values":{"Volume":{"float":1e300}}})"},
    {"FloatWord", R"({"format":1,"values":{"Volume":{"float":"loud"}}})"},
    {"BadBytes", R"({"format":1,"values":{"Name":{"bytes":"zz"}}})"},
    {"NotUtf8", "{\"format\":1,\"values\":{\"\xff\":{\"int\":1}}}"},
    {"FutureFormat", R"({"format":2,"values":{"PrivacyPolicy":{"int":1}}})", true},
    {"FarFutureFormat", R"({"format":18446744073709551615,"values":{}})", true},
};

class PlainStoreDamageTest : public PlainStoreTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(PlainStoreDamageTest, KeepsTheFileAsideAndLoadsTheBackup) {
    WriteBothVersions();
    WriteBytes(file_, GetParam().content);

    PlainStore store(file_);

    const auto errors = ErrorLines();
    // One line must tell the whole story: which file, where its copy went and why.
    ASSERT_EQ(errors.size(), 1u) << AllLogText();
    EXPECT_NE(errors[0].find(file_.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(Aside(1, GetParam().newer).string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(GetParam().newer ? "newer version" : "damaged"), std::string::npos) << errors[0];
    EXPECT_EQ(ReadBytes(Aside(1, GetParam().newer)), GetParam().content);
    // The backup says 0 and the default is -1, so 0 can only have come from the backup.
    EXPECT_EQ(store.GetInt("PrivacyPolicy", -1), 0);
    EXPECT_FALSE(store.HasKey("Volume"));

    ASSERT_TRUE(store.Save());
    Log::Clear();
    PlainStore reloaded(file_);
    EXPECT_EQ(Log::ErrorCount(), 0u) << AllLogText();
    EXPECT_EQ(reloaded.GetInt("PrivacyPolicy", -1), 0);
    // Saving after a recovery must not push the bad content into the backup; it still holds the
    // good version.
    EXPECT_EQ(*PlainStore::ReadFileForInspection(backup_), (json{{"PrivacyPolicy", 0}}));
}

TEST_P(PlainStoreDamageTest, WithoutBackupStartsFromDefaults) {
    WriteBytes(file_, GetParam().content);

    PlainStore store(file_);

    const auto errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1u) << AllLogText();
    EXPECT_NE(errors[0].find(file_.string()), std::string::npos) << errors[0];
    // With no backup to fall back on, the error has to say that the settings start afresh.
    EXPECT_NE(errors[0].find("defaults"), std::string::npos) << errors[0];
    EXPECT_EQ(ReadBytes(Aside(1, GetParam().newer)), GetParam().content);
    EXPECT_EQ(store.GetInt("PrivacyPolicy"), 0);
    // The bad file has been set aside, so its path is free and a normal save works at once.
    store.SetInt("PrivacyPolicy", 1);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(*PlainStore::ReadFileForInspection(file_), (json{{"PrivacyPolicy", 1}}));
}

INSTANTIATE_TEST_SUITE_P(Files, PlainStoreDamageTest, testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlainStoreTest, ADamagedBackupIsKeptAsideToo) {
    WriteBothVersions();
    // Two different fragments, both invalid JSON, so the check of the kept copies would notice if
    // they were swapped.
    WriteBytes(file_, "{");
    WriteBytes(backup_, "}");
    PlainStore store(file_);
    const auto errors = ErrorLines();
    // Both files failed, yet still only one error is logged, and it names the backup too.
    ASSERT_EQ(errors.size(), 1u) << AllLogText();
    EXPECT_NE(errors[0].find(backup_.string()), std::string::npos) << errors[0];
    EXPECT_EQ(ReadBytes(Aside(1)), "{");
    EXPECT_EQ(ReadBytes(backup_.string() + ".damaged-1"), "}");
    // With neither version readable, the caller's default comes back.
    EXPECT_EQ(store.GetInt("PrivacyPolicy", -1), -1);
}

// ---- saving --------------------------------------------------------------------------

TEST_F(PlainStoreTest, TheBackupHoldsThePreviousVersion) {
    WriteBothVersions();
    EXPECT_EQ(*PlainStore::ReadFileForInspection(file_), (json{{"PrivacyPolicy", 1}, {"Volume", 0.25}}));
    EXPECT_EQ(*PlainStore::ReadFileForInspection(backup_), (json{{"PrivacyPolicy", 0}}));
    PlainStore store(file_);
    // If an unchanged save rotated the files, the backup would become a second copy of the current
    // version and the older one would be lost.
    ASSERT_TRUE(store.Save());  // nothing new: the backup keeps the older version
    EXPECT_EQ(*PlainStore::ReadFileForInspection(backup_), (json{{"PrivacyPolicy", 0}}));
    store.DeleteKey("Volume");
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(*PlainStore::ReadFileForInspection(file_), (json{{"PrivacyPolicy", 1}}));
    // A real change moves the version just replaced, Volume included, into the backup.
    EXPECT_EQ(*PlainStore::ReadFileForInspection(backup_), (json{{"PrivacyPolicy", 1}, {"Volume", 0.25}}));
}

TEST_F(PlainStoreTest, AnUnwritableFolderFailsTheSaveAndKeepsTheValues) {
    storetest::UnwritableFolder folder(tmp_.path());
    const fs::path file = folder.dir() / PlainStore::kFileName;
    PlainStore store(file);  // nothing there yet: no error for loading
    store.SetInt("PrivacyPolicy", 1);

    EXPECT_FALSE(store.Save());

    const auto errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1u) << AllLogText();
    EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
    EXPECT_EQ(store.GetInt("PrivacyPolicy"), 1);
    folder.Restore();
    // Nothing is set again before this retry, so the failed save must have left the store knowing
    // that it still has unsaved changes.
    ASSERT_TRUE(store.Save()) << AllLogText();
    EXPECT_EQ(*PlainStore::ReadFileForInspection(file), (json{{"PrivacyPolicy", 1}}));
}

}  // namespace
