/*
 * Exercises the enciphered progress store on real files in a temporary folder: loading, the fall
 * back to the backup, saving, and where the key comes from. Most tests write one or two versions,
 * spoil something on disk, and open a SecureStore on the result. The amount read back tells what
 * was loaded: 150 is the file, 100 its backup, and the caller's default neither. The tests then
 * check the log, the copies kept aside and the bytes on disk, and often flush once more to see
 * whether saving goes on. Log and environment are shared by the whole process, so the fixture
 * resets them around each test.
 */
#include "engine/platform/SecureStore.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::SecureStore;
using engine::SecureValues;
using engine::StoreKey;
using storetest::AllLogText;
using storetest::ErrorLines;
using storetest::ReadBytes;
using storetest::WriteBytes;

// Both keys are 64 hex digits in lower case. The test that searches the log for them lowers the
// log first and relies on that.
constexpr const char* kKeyHex = "00112233445566778899aabbccddeeff0123456789abcdef0f1e2d3c4b5a6978";
constexpr const char* kOtherKeyHex = "ffeeddccbbaa99887766554433221100fedcba98765432100123456789abcdef";

// Dereferences the parsed key without a check, so the text must be a valid key.
StoreKey Key(const char* hex) { return *StoreKey::FromHex(hex); }

// Two versions of a player's progress: the backup holds `kFirst`, the newer file `kSecond`.
const SecureValues kFirst = {{"totalMoney", 100}, {"UnlockedLevels0", 2}, {"PlaySound", false}};
// Each value differs from its counterpart in kFirst, so reading any one of them shows which
// version was loaded.
const SecureValues kSecond = {{"totalMoney", 150}, {"UnlockedLevels0", 3}, {"PlaySound", true}};

class SecureStoreTest : public testing::Test {
protected:
    // A key set in the environment of whoever runs the tests would otherwise take the place of the
    // key file in the tests that call Open.
    void SetUp() override {
        ::unsetenv(SecureStore::kKeyEnvVar);
        // The log outlives a single test, and many tests count its errors exactly.
        Log::Clear();
    }
    void TearDown() override { ::unsetenv(SecureStore::kKeyEnvVar); }

    // The file holds kSecond and its backup kFirst, as after two saves.
    void WriteBothVersions() {
        // The second write turns the first version into the backup. The log is cleared afterwards
        // so that error counts start from zero.
        ASSERT_TRUE(SecureStore::WriteFile(file_, key_, kFirst));
        ASSERT_TRUE(SecureStore::WriteFile(file_, key_, kSecond));
        Log::Clear();
    }
    // Reads a file directly with the fixture's key, without opening a store on it. The result is
    // empty when the file does not yield any values.
    std::optional<SecureValues> OnDisk(const fs::path& file) const { return SecureStore::ReadFile(file, key_); }
    // The name under which the n-th rejected copy of a file is kept: the full file name with
    // ".damaged-1" or ".newer-1" appended.
    static fs::path Aside(const fs::path& file, int n, bool newer = false) {
        return fs::path(file.string() + (newer ? ".newer-" : ".damaged-") + std::to_string(n));
    }

    // Must stay the first member: members are initialised in order of declaration, and both paths
    // below are built from this folder.
    storetest::TempDir tmp_;
    fs::path file_ = tmp_.path() / SecureStore::kFileName;
    fs::path backup_ = engine::BackupPathFor(file_);
    StoreKey key_ = Key(kKeyHex);
};

// Covers both ends of the int range, zero, a negative number, both bools, an empty key and a key
// with a non-ASCII letter.
TEST_F(SecureStoreTest, ValuesSurviveARestart) {
    const SecureValues values = {
        {"selectedControls", 2}, {"totalMoney", INT_MAX}, {"debt", INT_MIN}, {"zero", 0},       {"minusOne", -1},
        {"RateUsDone", true},    {"isIgnoreAds", false},  {"", 7},          {"Münze", 3},
    };
    {
        // The inner scope ends this store before the second one opens, so the values can come only
        // from disk.
        SecureStore store(file_, key_);
        for (const auto& [key, value] : values) {
            if (const int* i = std::get_if<int>(&value))
                store.SetInt(key, *i);
            else
                store.SetBool(key, std::get<bool>(value));
        }
        ASSERT_TRUE(store.Flush());
    }
    SecureStore reloaded(file_, key_);
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key);
        // The defaults differ from the stored values, 12345 for ints and the opposite for bools,
        // so a lost key fails here instead of passing by luck.
        if (const int* i = std::get_if<int>(&value))
            EXPECT_EQ(reloaded.GetInt(key, 12345), *i);
        else
            EXPECT_EQ(reloaded.GetBool(key, !std::get<bool>(value)), std::get<bool>(value));
    }
    EXPECT_EQ(OnDisk(file_), values);
    EXPECT_TRUE(ErrorLines().empty()) << AllLogText();
}

// The store holds totalMoney as an int and PlaySound as a bool. Asking for either as the other
// type must act as if the key were absent, with no conversion.
TEST_F(SecureStoreTest, AbsentKeysAndKeysOfTheOtherTypeGiveTheDefault) {
    struct Case {
        const char* key;
        bool readBool;  // GetBool, else GetInt
        // Stands for a bool as 0 or 1 when readBool is set, as does expected.
        int defaultValue;
        int expected;
    };
    // The last two rows read with the right type and expect the stored 70 and false, which shows
    // that the defaults in the other rows do not come from an empty store.
    const Case cases[] = {
        {"absent", false, 0, 0},     {"absent", false, -5, -5},  {"absent", true, 1, 1},   {"absent", true, 0, 0},
        {"PlaySound", false, 9, 9},  {"totalMoney", true, 1, 1}, {"totalMoney", true, 0, 0},
        {"totalMoney", false, 9, 70}, {"PlaySound", true, 1, 0},
    };
    SecureStore store(file_, key_);
    store.SetInt("totalMoney", 70);
    store.SetBool("PlaySound", false);
    ASSERT_TRUE(store.Flush());
    SecureStore reloaded(file_, key_);
    // The same table runs on the store that set the values and on one that loaded them, so memory
    // and file must agree about types.
    for (const SecureStore* s : {&store, &reloaded}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.key) + (c.readBool ? " as bool" : " as int") +
                         (s == &store ? " in memory" : " after restart"));
            if (c.readBool)
                EXPECT_EQ(s->GetBool(c.key, c.defaultValue != 0), c.expected != 0);
            else
                EXPECT_EQ(s->GetInt(c.key, c.defaultValue), c.expected);
        }
    }
}

// The near misses differ in case, by an added or a dropped last character, or by a leading space.
// Each must give the default 1 and not the stored 2.
TEST_F(SecureStoreTest, KeysAreCaseSensitiveAndExact) {
    {
        SecureStore store(file_, key_);
        store.SetInt("UnlockedLevels0", 2);
        ASSERT_TRUE(store.Flush());
    }
    SecureStore store(file_, key_);
    EXPECT_EQ(store.GetInt("UnlockedLevels0", 1), 2);
    for (const char* other : {"unlockedlevels0", "UNLOCKEDLEVELS0", "UnlockedLevels00", "UnlockedLevels", " UnlockedLevels0"})
        EXPECT_EQ(store.GetInt(other, 1), 1) << other;
}

// A key has one value of one type. After the bool replaced the int, the int read falls back to 7
// even across a restart.
TEST_F(SecureStoreTest, SettingTheOtherTypeReplacesTheValue) {
    {
        SecureStore store(file_, key_);
        store.SetInt("flag", 1);
        store.SetBool("flag", true);
        ASSERT_TRUE(store.Flush());
    }
    SecureStore store(file_, key_);
    EXPECT_EQ(store.GetInt("flag", 7), 7);
    EXPECT_TRUE(store.GetBool("flag", false));
}

// The byte 0xff cannot occur in UTF-8. The bad key is dropped when it is set, so it neither reads
// back nor makes the flush fail, and the good key beside it is saved.
TEST_F(SecureStoreTest, AKeyThatIsNotUtf8IsRefusedAndSavingGoesOn) {
    SecureStore store(file_, key_);
    store.SetInt("bad\xff", 1);
    store.SetInt("good", 2);
    EXPECT_EQ(store.GetInt("bad\xff", 0), 0);
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(OnDisk(file_), (SecureValues{{"good", 2}}));
}

// ---- damaged files -------------------------------------------------------------------

struct DamageCase {
    const char* name;
    // Turns the good newer file into the damaged one; `scratch` is a free path to write to.
    std::function<std::string(const std::string& good, const fs::path& scratch)> damage;
    // Set when the store should take the result for the file of a newer version, which changes
    // both the name of the kept copy and the wording of the error.
    bool newer = false;
};
// googletest finds this by its name and prints the case's name in failure messages.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// Byte 4 is the format number, right after the four letters that open the file. The input must
// have at least five bytes.
std::string WithFormat(std::string bytes, unsigned char format) {
    bytes[4] = static_cast<char>(format);
    return bytes;
}

// The cuts follow the layout of the current format: 8 bytes of base header, a 16-byte key id up to
// 24, a 24-byte nonce up to 48, then the ciphertext with its 16-byte tag. NoCiphertext keeps 63
// bytes, one too few for even an empty text with its tag. FutureFormat uses 3, one above the
// format the store writes.
const DamageCase kDamageCases[] = {
    {"Empty", [](const std::string&, const fs::path&) { return std::string(); }},
    {"OneByte", [](const std::string& good, const fs::path&) { return good.substr(0, 1); }},
    {"HeaderCutShort", [](const std::string& good, const fs::path&) { return good.substr(0, 7); }},
    {"BaseHeaderOnly", [](const std::string& good, const fs::path&) { return good.substr(0, 8); }},
    {"KeyIdCutShort", [](const std::string& good, const fs::path&) { return good.substr(0, 20); }},
    {"HeaderOnly", [](const std::string& good, const fs::path&) { return good.substr(0, 24); }},
    {"NonceCutShort", [](const std::string& good, const fs::path&) { return good.substr(0, 40); }},
    {"NoCiphertext", [](const std::string& good, const fs::path&) { return good.substr(0, 24 + 24 + 15); }},
    // Our file with a byte of its key id flipped is damage, not another key.
    {"KeyIdAltered",
     [](const std::string& good, const fs::path&) {
         std::string bytes = good;
         // Byte 12 lies inside the key id, which takes up bytes 8 to 23.
         bytes[12] = static_cast<char>(bytes[12] ^ 0x10);
         return bytes;
     }},
    // A file of the first format (no key id) that fails under our key: damaged or another key,
    // which that format cannot tell; kept aside as it always was.
    {"FormatOneAltered", [](const std::string& good, const fs::path&) { return WithFormat(good, 1); }},
    {"TagMissing", [](const std::string& good, const fs::path&) { return good.substr(0, good.size() - 16); }},
    {"LastByteMissing", [](const std::string& good, const fs::path&) { return good.substr(0, good.size() - 1); }},
    {"ExtraByte", [](const std::string& good, const fs::path&) { return good + '\0'; }},
    {"BinaryGarbage",
     [](const std::string& good, const fs::path&) {
         // The fixed seed gives the same garbage in every run, so a failure can be repeated.
         std::mt19937 rng(7);
         std::string bytes(good.size(), '\0');
         for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
         return bytes;
     }},
    {"TextGarbage", [](const std::string&, const fs::path&) { return std::string("totalMoney=999999\n"); }},
    {"FormatZero", [](const std::string& good, const fs::path&) { return WithFormat(good, 0); }},
    {"FutureFormat", [](const std::string& good, const fs::path&) { return WithFormat(good, 3); }, true},
};

// Runs the tests below once for each entry of kDamageCases, on top of the same fixture.
class SecureStoreDamageTest : public SecureStoreTest, public testing::WithParamInterface<DamageCase> {};

// A rejected file is moved aside unchanged, the backup takes over, and one error tells the player
// about it. The bytes are compared before and after the next save, because that copy is the last
// trace of the newer progress.
TEST_P(SecureStoreDamageTest, KeepsTheFileAsideAndLoadsTheBackup) {
    WriteBothVersions();
    const std::string damaged = GetParam().damage(ReadBytes(file_), tmp_.path() / "scratch");
    WriteBytes(file_, damaged);
    Log::Clear();

    SecureStore store(file_, key_);

    const auto errors = ErrorLines();
    // One error has to say it all: which file, where the copy went, and whether it was damaged or
    // from a newer version.
    ASSERT_EQ(errors.size(), 1u) << AllLogText();
    EXPECT_NE(errors[0].find(file_.string()), std::string::npos) << errors[0];
    const fs::path aside = Aside(file_, 1, GetParam().newer);
    EXPECT_NE(errors[0].find(aside.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(GetParam().newer ? "newer version" : "damaged"), std::string::npos) << errors[0];
    EXPECT_TRUE(Log::Contains("loaded the backup")) << AllLogText();
    EXPECT_EQ(ReadBytes(aside), damaged);
    // The bad file was renamed, not copied, so its name stays free until the next flush.
    EXPECT_FALSE(fs::exists(file_));
    // The backup's progress is what the game now plays with.
    EXPECT_EQ(store.GetInt("totalMoney", 0), 100);
    EXPECT_EQ(store.GetInt("UnlockedLevels0", 0), 2);
    EXPECT_FALSE(store.GetBool("PlaySound", true));

    // The next flush writes a good file again, without pushing the backup out.
    ASSERT_TRUE(store.Flush());
    // Nothing was set since loading, yet the flush wrote the file: values that came from the
    // backup count as unsaved. With no file in place there was nothing to push into the backup,
    // which still holds the first version.
    EXPECT_EQ(OnDisk(file_), kFirst);
    EXPECT_EQ(OnDisk(backup_), kFirst);
    Log::Clear();
    // The second start finds a good file and must be quiet, so the damage is reported once and not
    // at each start.
    SecureStore reloaded(file_, key_);
    EXPECT_EQ(Log::ErrorCount(), 0u) << AllLogText();
    EXPECT_EQ(reloaded.GetInt("totalMoney", 0), 100);
    EXPECT_EQ(ReadBytes(aside), damaged);  // still kept for inspection
}

// A single write leaves no backup, so after the damage there is nothing to fall back on. The store
// must start empty and still be able to save.
TEST_P(SecureStoreDamageTest, WithoutBackupStartsFromDefaults) {
    ASSERT_TRUE(SecureStore::WriteFile(file_, key_, kSecond));
    const std::string damaged = GetParam().damage(ReadBytes(file_), tmp_.path() / "scratch");
    WriteBytes(file_, damaged);
    Log::Clear();

    SecureStore store(file_, key_);

    const auto errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1u) << AllLogText();
    EXPECT_NE(errors[0].find(file_.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("defaults"), std::string::npos) << errors[0];
    EXPECT_EQ(ReadBytes(Aside(file_, 1, GetParam().newer)), damaged);
    // 50 and true are the defaults passed in, so neither value came from the damaged file.
    EXPECT_EQ(store.GetInt("totalMoney", 50), 50);
    EXPECT_TRUE(store.GetBool("PlaySound", true));
    store.SetInt("totalMoney", 60);
    ASSERT_TRUE(store.Flush());
    // The saved file holds just the value set after loading, with no remains of kSecond.
    EXPECT_EQ(OnDisk(file_), (SecureValues{{"totalMoney", 60}}));
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Files, SecureStoreDamageTest, testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Walks over the whole file, header, key id, nonce, ciphertext and tag, and expects each altered
// byte to be noticed and the backup loaded in its place.
TEST_F(SecureStoreTest, EveryFlippedByteIsDetected) {
    WriteBothVersions();
    const std::string good = ReadBytes(file_);
    const std::string backup = ReadBytes(backup_);
    for (std::size_t pos = 0; pos < good.size(); ++pos) {
        // Tries the lowest and the highest bit of each byte. On the format byte, 2 turns into 3
        // and 130, both above the current format.
        for (unsigned char flip : {0x01, 0x80}) {
            SCOPED_TRACE("byte " + std::to_string(pos) + " ^ " + std::to_string(flip));
            // Clears the copies of the previous round. Otherwise the next one would get the number
            // 2 and the checks below would look at an old copy.
            fs::remove(Aside(file_, 1));
            fs::remove(Aside(file_, 1, true));
            std::string damaged = good;
            damaged[pos] = static_cast<char>(damaged[pos] ^ flip);
            WriteBytes(file_, damaged);
            // Puts the backup back too, so that each round starts from the same pair of files.
            WriteBytes(backup_, backup);
            Log::Clear();

            SecureStore store(file_, key_);

            const auto errors = ErrorLines();
            ASSERT_EQ(errors.size(), 1u) << AllLogText();
            EXPECT_NE(errors[0].find(file_.string()), std::string::npos) << errors[0];
            // A flip in the format number reads as a newer version: kept aside all the same.
            const bool newer = fs::exists(Aside(file_, 1, true));
            EXPECT_EQ(ReadBytes(Aside(file_, 1, newer)), damaged);
            EXPECT_FALSE(fs::exists(file_));
            EXPECT_EQ(store.GetInt("totalMoney", 0), 100);
            // Stops at the first byte that fails, as a general fault would otherwise repeat the
            // same messages for every position.
            if (HasFailure()) return;
        }
    }
}

// ---- another key, unreadable files, things that are not files ---------------------------

// A file of the released game (the first format, without a key id) loads as it always did,
// and the next flush writes the current format, which loads again.
TEST_F(SecureStoreTest, AFileOfTheFirstFormatStillLoads) {
    // The fixture is a stored file and not one written here, because the store now writes the
    // current format. It was enciphered under the fixture's key, or the values below could not be
    // read.
    const fs::path fixture = fs::path(QW_TEST_FIXTURES) / "store" / "progress-format1.dat";
    // Checks the fixture itself before relying on it. The explicit length 8 is needed because the
    // literal contains zero bytes, at the first of which the string would otherwise end.
    ASSERT_EQ(ReadBytes(fixture).substr(0, 8), std::string("QWPS\x01\0\0\0", 8));
    WriteBytes(file_, ReadBytes(fixture));
    SecureStore store(file_, key_);
    EXPECT_EQ(store.GetInt("UnlockedLevels0", 0), 4);
    EXPECT_EQ(store.GetInt("totalMoney", 0), 250);
    EXPECT_TRUE(ErrorLines().empty()) << AllLogText();
    store.SetInt("totalMoney", 300);
    ASSERT_TRUE(store.Flush());
    // The first flush has moved the file on to format 2.
    EXPECT_EQ(ReadBytes(file_)[4], '\x02');
    // The old file went into the backup and can be read from there as well, with the amount it had
    // before the change.
    EXPECT_EQ(OnDisk(backup_)->at("totalMoney"), engine::SecureValue(250));
    EXPECT_EQ(OnDisk(file_)->at("totalMoney"), engine::SecureValue(300));
}

// Progress written under another key (a replaced or lost key file, an environment key that
// differs) is no damage: said so, left under its own names, never overwritten and never
// swapped for an older backup; the right key reads it again afterwards.
TEST_F(SecureStoreTest, ProgressUnderAnotherKeyIsKeptAndReadAgainWithThatKey) {
    const StoreKey other = Key(kOtherKeyHex);
    struct Case {
        const char* name;
        bool mainOther, backupOther, mainMissing;
    };
    // The second case is the tempting one: a readable backup lies beside a file under another key,
    // and loading it would quietly take the player back to 100.
    const Case cases[] = {
        {"both files under the other key", true, true, false},
        {"the file under the other key, the backup ours", true, false, false},
        {"only a backup, under the other key", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file_);
        fs::remove(backup_);
        // The backup is written under the file's name and then renamed, so that it can have a key
        // of its own. The file that follows is written into an empty place and leaves this backup
        // alone.
        ASSERT_TRUE(SecureStore::WriteFile(file_, c.backupOther ? other : key_, kFirst));
        fs::rename(file_, backup_);
        if (!c.mainMissing) { ASSERT_TRUE(SecureStore::WriteFile(file_, c.mainOther ? other : key_, kSecond)); }
        // Taken before the store opens, to prove below that neither loading nor the refused
        // flushes touched a byte.
        const std::string mainBytes = c.mainMissing ? "" : ReadBytes(file_), backupBytes = ReadBytes(backup_);
        Log::Clear();

        SecureStore store(file_, key_);
        const auto errors = ErrorLines();
        ASSERT_EQ(errors.size(), 1u) << AllLogText();
        EXPECT_NE(errors[0].find("another store key"), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0].find("damaged"), std::string::npos) << errors[0];
        // The default, neither 150 from the file nor 100 from the backup.
        EXPECT_EQ(store.GetInt("totalMoney", 50), 50) << "an older backup was loaded over it";
        store.SetInt("totalMoney", 999);
        // Saving is refused because it would replace progress that another key can still read. The
        // second try is refused as well but adds no line: one error from loading and one from the
        // first flush make two.
        EXPECT_FALSE(store.Flush());
        EXPECT_FALSE(store.Flush());
        EXPECT_EQ(ErrorLines().size(), 2u) << "the refusal to save is said once: " << AllLogText();
        EXPECT_EQ(c.mainMissing ? std::string() : ReadBytes(file_), mainBytes);
        EXPECT_EQ(ReadBytes(backup_), backupBytes);
        EXPECT_FALSE(fs::exists(Aside(file_, 1)));
        EXPECT_FALSE(fs::exists(Aside(backup_, 1)));

        // Back to the key it was written with: everything is there.
        Log::Clear();
        // The condition groups as (mainOther or mainMissing), so all three cases open with the
        // other key here. The amount is 150 from the file, or 100 where only the backup exists.
        SecureStore right(file_, c.mainOther || c.mainMissing ? other : key_);
        EXPECT_EQ(right.GetInt("totalMoney", 0), c.mainMissing ? 100 : 150);
        if (c.mainOther) { EXPECT_TRUE(ErrorLines().empty()) << AllLogText(); }
    }
}

// The same through the key's own sources: a lost key file (a new one is made), a replaced
// one, an environment key that is not the key file's. Switching back reads the progress.
TEST_F(SecureStoreTest, AChangedKeySourceNeverCostsTheProgress) {
    // Unlike the tests that pass a key to the constructor, this one goes through Open, which looks
    // for the key itself in the environment and in the folder.
    const fs::path keyFile = tmp_.path() / SecureStore::kKeyFileName;
    // The form a key file has: 64 hex digits and a newline.
    WriteBytes(keyFile, std::string(kKeyHex) + "\n");
    ::chmod(keyFile.c_str(), 0600);
    {
        SecureStore store = SecureStore::Open(tmp_.path());
        store.SetInt("UnlockedLevels0", 6);
        ASSERT_TRUE(store.Flush());
    }
    // Compared after each change, so even one save under the wrong key would show.
    const std::string saved = ReadBytes(file_);
    const std::function<void()> changes[] = {
        [&] { ::setenv(SecureStore::kKeyEnvVar, kOtherKeyHex, 1); },
        [&] { WriteBytes(keyFile, std::string(kOtherKeyHex) + "\n"); },
        [&] { fs::remove(keyFile); },
    };
    // Each round applies one change, sees the store refuse to load or save, then undoes the change
    // and reads the progress again. The undoing at the end matters, as the next change starts from
    // the right key.
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE("change " + std::to_string(i));
        changes[i]();
        Log::Clear();
        {
            SecureStore store = SecureStore::Open(tmp_.path());
            // The default 1 and not the saved 6, since the key in use cannot read the file.
            EXPECT_EQ(store.GetInt("UnlockedLevels0", 1), 1);
            EXPECT_TRUE(Log::Contains("another store key")) << AllLogText();
            store.SetInt("UnlockedLevels0", 2);
            EXPECT_FALSE(store.Flush());
        }
        EXPECT_EQ(ReadBytes(file_), saved);
        ::unsetenv(SecureStore::kKeyEnvVar);
        // Overwrites whichever key the round left in the file, including the new one made after
        // the file was lost.
        WriteBytes(keyFile, std::string(kKeyHex) + "\n");
        ::chmod(keyFile.c_str(), 0600);
        SecureStore back = SecureStore::Open(tmp_.path());
        EXPECT_EQ(back.GetInt("UnlockedLevels0", 1), 6);
    }
}

// Something that is not a file under one of the store's names: refused at once (a named
// pipe must not hang the start), said what it is, and saving goes on.
TEST_F(SecureStoreTest, NonFilesUnderTheStoresNamesAreRefusedWithoutBlocking) {
    struct Case {
        const char* name;
        fs::path where;
        bool fifo;  // else a folder
        const char* said;
        // 100 where the file itself is blocked and the backup steps in, 150 where the file is good
        // and something beside it is blocked.
        int expectMoney;  // what the store loads
    };
    // The name with ".tmp" added is where a save prepares its data, so an obstacle there shows up
    // at the flush and not at loading.
    const fs::path staging = fs::path(file_.string() + ".tmp");
    const Case cases[] = {
        {"the file is a named pipe", file_, true, "a named pipe, not a file", 100},
        {"the file is a folder", file_, false, "a folder, not a file", 100},
        {"the backup is a named pipe", backup_, true, "", 150},
        {"the backup is a folder", backup_, false, "", 150},
        {"the staging file is a folder", staging, false, "", 150},
        {"the backup's staging file is a folder", fs::path(backup_.string() + ".tmp"), false, "", 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folders made by an earlier case have contents, which a plain remove would refuse, so
        // the whole directory is rebuilt for each case.
        fs::remove_all(tmp_.path());
        fs::create_directories(tmp_.path());
        WriteBothVersions();
        // Frees the name for the obstacle, and does nothing for the staging names, which do not
        // exist yet. A folder gets a subfolder inside because a plain remove would get rid of an
        // empty one.
        fs::remove(c.where);
        if (c.fifo) ASSERT_EQ(::mkfifo(c.where.c_str(), 0600), 0);
        else fs::create_directories(c.where / "inside");
        Log::Clear();

        SecureStore store(file_, key_);  // a blocking open of the pipe would hang here
        EXPECT_EQ(store.GetInt("totalMoney", 0), c.expectMoney);
        if (*c.said) { EXPECT_TRUE(Log::Contains(c.said)) << AllLogText(); }
        store.SetInt("totalMoney", 170);
        EXPECT_TRUE(store.Flush()) << AllLogText();
        EXPECT_EQ(OnDisk(file_)->at("totalMoney"), engine::SecureValue(170));
        // Nothing is new here, so this flush must succeed without pushing the older version out.
        EXPECT_TRUE(store.Flush());
        store.SetInt("totalMoney", 180);
        EXPECT_TRUE(store.Flush()) << AllLogText();
        // Saving 180 moved 170 into the backup, so the whole chain of file, staging file and
        // backup works again after the obstacle.
        EXPECT_EQ(OnDisk(backup_)->at("totalMoney"), engine::SecureValue(170));
    }
}

// A progress file the game may not read (no read permission) is not damage: no older
// backup is loaded over it and nothing is written over it. As root permissions do not
// stop a read, the check runs as an unprivileged user in a child process.
TEST_F(SecureStoreTest, AnUnreadableFileIsNeitherRolledBackNorOverwritten) {
    WriteBothVersions();
    const std::string bytes = ReadBytes(file_), backup = ReadBytes(backup_);
    ::chmod(tmp_.path().c_str(), 0777);
    // The folder was opened to everyone first. Replacing a file needs write permission on its
    // folder, so without that the refusal to save could come from the folder and prove nothing.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A user without root rights goes straight on, since permissions already apply to them.
        if (::geteuid() == 0) {
            // The order matters: the files change owner while the process is still root, and the
            // group is dropped before the user, because after setuid it may no longer do either.
            // Owning the file lets the child change its mode next.
            if (::chown(file_.c_str(), 65534, 65534) != 0 || ::chown(backup_.c_str(), 65534, 65534) != 0 ||
                ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
        }
        ::chmod(file_.c_str(), 0200);  // write-only: can be replaced, cannot be read
        Log::Clear();
        SecureStore store(file_, key_);
        // Counts the failed checks, because a googletest failure recorded in the child would not
        // reach the parent. Each term adds 1 when something is wrong, so a flush that succeeds
        // counts as one. Two failures leave the exit status 12.
        int failures = 0;
        failures += store.GetInt("totalMoney", 50) != 50;  // not the backup's 100
        failures += !Log::Contains("cannot be read");
        failures += Log::Contains("damaged");
        failures += Log::Contains("loading the backup");
        store.SetInt("totalMoney", 60);
        failures += store.Flush();
        ::_exit(failures == 0 ? 0 : 10 + failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Fails if a signal ended the child, in which case there is no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: could not drop privileges; 1x: x checks failed";
    ::chmod(file_.c_str(), 0600);
    // The mode was just set back so that the parent can read the file again. Its content must be
    // what it was before the child ran.
    EXPECT_EQ(ReadBytes(file_), bytes);
    EXPECT_EQ(ReadBytes(backup_), backup);
    EXPECT_FALSE(fs::exists(Aside(file_, 1)));
}

TEST_F(SecureStoreTest, DamagedFileAndDamagedBackupAreBothKeptAndDefaultsUsed) {
    WriteBothVersions();
    WriteBytes(file_, "garbage");
    // 30 bytes end inside the nonce, so the backup is recognisably cut short.
    WriteBytes(backup_, ReadBytes(backup_).substr(0, 30));

    SecureStore store(file_, key_);

    const auto errors = ErrorLines();
    // Both losses are reported in one error that names both files.
    ASSERT_EQ(errors.size(), 1u) << AllLogText();
    EXPECT_NE(errors[0].find(file_.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(backup_.string() + " is damaged"), std::string::npos) << errors[0];
    EXPECT_EQ(ReadBytes(Aside(file_, 1)), "garbage");
    EXPECT_TRUE(fs::exists(Aside(backup_, 1)));
    EXPECT_EQ(store.GetInt("totalMoney", 50), 50);
    ASSERT_TRUE(store.Flush());
    // The flush writes an empty set of values even though none was set, so the next start finds a
    // good file.
    EXPECT_EQ(OnDisk(file_), SecureValues{});
}

TEST_F(SecureStoreTest, AMissingFileWithABackupLoadsTheBackup) {
    WriteBothVersions();
    fs::remove(file_);

    SecureStore store(file_, key_);

    // A missing file is no error as long as the backup loads, but the log still mentions that the
    // backup was used.
    EXPECT_EQ(Log::ErrorCount(), 0u) << AllLogText();
    EXPECT_TRUE(Log::Contains("loaded the backup")) << AllLogText();
    EXPECT_EQ(store.GetInt("totalMoney", 0), 100);
    ASSERT_TRUE(store.Flush());
    // The values loaded from the backup count as unsaved, so a flush without any change restores
    // the missing file.
    EXPECT_EQ(OnDisk(file_), kFirst);
}

// Spoils the file three times in a row. Each copy has to get the next free number, so an earlier
// one is not overwritten by a later.
TEST_F(SecureStoreTest, EachDamagedCopyGetsItsOwnName) {
    ASSERT_TRUE(SecureStore::WriteFile(file_, key_, kFirst));
    for (int n = 1; n <= 3; ++n) {
        const std::string damaged = "damage number " + std::to_string(n);
        WriteBytes(file_, damaged);
        SecureStore store(file_, key_);
        store.SetInt("round", n);
        ASSERT_TRUE(store.Flush());
        // The constructor moved the damaged file aside, and the flush then wrote a good one, which
        // the next round spoils again.
        EXPECT_EQ(ReadBytes(Aside(file_, n)), damaged);
    }
    // Looks at the first copy once more, after two further ones were kept.
    EXPECT_EQ(ReadBytes(Aside(file_, 1)), "damage number 1");
}

// ---- saving --------------------------------------------------------------------------

TEST_F(SecureStoreTest, TheBackupHoldsThePreviousVersion) {
    SecureStore store(file_, key_);
    store.SetInt("totalMoney", 1);
    ASSERT_TRUE(store.Flush());
    // The first save has no earlier version to keep.
    EXPECT_FALSE(fs::exists(backup_));
    store.SetInt("totalMoney", 2);
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(OnDisk(file_), (SecureValues{{"totalMoney", 2}}));
    EXPECT_EQ(OnDisk(backup_), (SecureValues{{"totalMoney", 1}}));

    // A flush with nothing new does not push the older version out of the backup.
    store.SetInt("totalMoney", 2);
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(OnDisk(backup_), (SecureValues{{"totalMoney", 1}}));

    store.SetInt("totalMoney", 3);
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(OnDisk(file_), (SecureValues{{"totalMoney", 3}}));
    EXPECT_EQ(OnDisk(backup_), (SecureValues{{"totalMoney", 2}}));
    // A finished save leaves no staging file behind, neither for the file nor for the backup.
    EXPECT_FALSE(fs::exists(file_.string() + ".tmp"));
    EXPECT_FALSE(fs::exists(backup_.string() + ".tmp"));
}

TEST_F(SecureStoreTest, EachFlushUsesAFreshNonce) {
    ASSERT_TRUE(SecureStore::WriteFile(file_, key_, kFirst));
    const std::string first = ReadBytes(file_);
    // The same key and the same values as before, so any difference between the two files comes
    // from the nonce.
    ASSERT_TRUE(SecureStore::WriteFile(file_, key_, kFirst));
    const std::string second = ReadBytes(file_);
    ASSERT_EQ(first.size(), second.size());
    // The base header with the format number is the same in both, while the 24 bytes after it must
    // differ.
    EXPECT_EQ(first.substr(0, 8), second.substr(0, 8));
    EXPECT_NE(first.substr(8, 24), second.substr(8, 24));
    EXPECT_EQ(first.find("totalMoney"), std::string::npos);  // nothing readable in the clear
}

// Here the file goes bad while the store is running, after it loaded well. The flush therefore has
// to look at what is on disk before making it the backup, or a good backup would be lost to a
// broken file.
TEST_F(SecureStoreTest, ABadFileAppearingOnDiskIsKeptAsideInsteadOfBecomingTheBackup) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string& good)> replace;
        bool newer;
    };
    const Case cases[] = {
        {"garbage", [](const std::string&) { return std::string("scribbled over"); }, false},
        {"newer", [](const std::string& good) { return WithFormat(good, 9); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the folder so that the kept copy gets the number 1 in each case. Earlier cases
        // leave just plain files, which a simple remove can delete.
        for (const auto& entry : fs::directory_iterator(tmp_.path())) fs::remove(entry.path());
        WriteBothVersions();
        SecureStore store(file_, key_);
        const std::string replaced = c.replace(ReadBytes(file_));
        WriteBytes(file_, replaced);
        store.SetInt("totalMoney", 170);
        ASSERT_TRUE(store.Flush());
        EXPECT_EQ(ReadBytes(Aside(file_, 1, c.newer)), replaced);
        // Still the first version: the bad file was moved aside and did not take the backup's
        // place.
        EXPECT_EQ(OnDisk(backup_), kFirst);
        EXPECT_EQ(store.GetInt("totalMoney", 0), 170);
        // The values in memory were good all along, so the flush saves them, including the new
        // amount.
        EXPECT_EQ(OnDisk(file_)->at("totalMoney"), engine::SecureValue(170));
    }
}

// A failed save must not cost anything in memory: the values stay readable and count as unsaved
// until a later flush succeeds.
TEST_F(SecureStoreTest, AnUnwritableFolderFailsTheFlushAndKeepsTheValues) {
    storetest::UnwritableFolder folder(tmp_.path());
    const fs::path file = folder.dir() / SecureStore::kFileName;
    SecureStore store(file, key_);  // nothing there yet: no error for loading
    store.SetInt("totalMoney", 250);
    store.SetBool("RateUsDone", true);

    EXPECT_FALSE(store.Flush());

    const auto errors = ErrorLines();
    // Opening the store on a missing file gave no error, so the one found here comes from the
    // flush.
    ASSERT_EQ(errors.size(), 1u) << AllLogText();
    EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
    EXPECT_EQ(store.GetInt("totalMoney", 0), 250);
    EXPECT_TRUE(store.GetBool("RateUsDone", false));

    // Once the folder can be written again the next flush saves everything.
    folder.Restore();
    ASSERT_TRUE(store.Flush()) << AllLogText();
    EXPECT_EQ(SecureStore::ReadFile(file, key_), (SecureValues{{"RateUsDone", true}, {"totalMoney", 250}}));
}

TEST_F(SecureStoreTest, AFullDiskLeavesTheSavedFileIntact) {
    ASSERT_TRUE(SecureStore::WriteFile(file_, key_, kFirst));
    const std::string saved = ReadBytes(file_);
    SecureStore store(file_, key_);
    store.SetInt("totalMoney", 999);

    // No room for a single byte more: writes of regular files fail as on a full disk.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit none = old;
    // Lowers only the soft limit. The hard one stays, so an ordinary user can raise the limit
    // again afterwards.
    none.rlim_cur = 0;
    // By default this signal ends a process that writes past the limit. Ignored, it lets the write
    // fail with an error the store can handle.
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    // The result is kept and checked after the limit is lifted, since the test's own output may go
    // to a regular file and would fail as well.
    const bool flushed = store.Flush();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(flushed);
    const auto errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1u) << AllLogText();
    EXPECT_NE(errors[0].find(file_.string()), std::string::npos) << errors[0];
    EXPECT_EQ(ReadBytes(file_), saved);
    // The half-made staging file was cleaned up, and the saved file above is unchanged because it
    // is not written in place.
    EXPECT_FALSE(fs::exists(file_.string() + ".tmp"));
    // No value was set again, so this succeeds in writing 999 only because the failed flush left
    // it marked as unsaved.
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(OnDisk(file_)->at("totalMoney"), engine::SecureValue(999));
}

// A kill at any moment of a save leaves a file that loads, holding the last or the one before
// last completed save (the child reports each completed flush through a pipe).
TEST_F(SecureStoreTest, AKillDuringAFlushNeverLosesTheSavedProgress) {
    // The seed repeats the delays, though where each kill lands still depends on timing. The many
    // rounds make up for that.
    std::mt19937 rng(42);
    int saved = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            SecureStore store(file_, key_);
            // Goes on from the count on disk, so the numbers rise across all rounds. The loop has
            // no end of its own: the child runs until it is killed and does not return into the
            // test.
            for (int n = store.GetInt("count", 0) + 1;; ++n) {
                store.SetInt("count", n);
                // Changes together with count, so a file that mixed two saves would show the wrong
                // parity.
                store.SetBool("odd", n % 2 == 1);
                // The report follows the flush, so a byte in the pipe means that this save was
                // complete. The store in the parent cannot know this otherwise.
                if (store.Flush() && ::write(pipeFds[1], "x", 1) != 1) ::_exit(1);
            }
        }
        ::close(pipeFds[1]);
        // The parent has closed its own copy of the write end. Otherwise the reading loop below
        // would wait forever, as a pipe ends only when its last writer is gone.
        char byte;
        ASSERT_EQ(::read(pipeFds[0], &byte, 1), 1);  // at least one completed flush
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(rng));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Starts at 1 for the byte already read before the kill. The loop then collects the
        // reports still left in the pipe.
        int completed = 1;
        while (::read(pipeFds[0], &byte, 1) == 1) ++completed;
        ::close(pipeFds[0]);

        Log::Clear();
        SecureStore store(file_, key_);
        ASSERT_EQ(Log::ErrorCount(), 0u) << AllLogText();
        const int count = store.GetInt("count", -1);
        // With 10 saved before and 5 reports, the count must be 15 or 16. The extra one is a save
        // that was in place when the kill came, but not yet reported.
        EXPECT_GE(count, saved + completed);
        EXPECT_LE(count, saved + completed + 1);
        // The default is the wrong answer for this count, so a missing value fails too.
        EXPECT_EQ(store.GetBool("odd", count % 2 == 0), count % 2 == 1);
        // The backup may be absent only after the very first save, which had nothing to keep.
        EXPECT_TRUE(OnDisk(backup_).has_value() || count == 1);
        // Taken from disk and not from the reports, as the next child continues from this number.
        saved = count;
    }
}

// ---- the key -------------------------------------------------------------------------

TEST_F(SecureStoreTest, TheKeyFileIsCreatedOwnerOnlyAndReused) {
    const mode_t oldMask = ::umask(0);  // even a permissive umask must not open it to others
    auto key = engine::LoadOrCreateStoreKey(tmp_.path());
    ::umask(oldMask);
    ASSERT_TRUE(key.has_value());
    const fs::path keyFile = tmp_.path() / SecureStore::kKeyFileName;
    struct stat st {};
    ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
    // The mask also covers the setuid, setgid and sticky bits, so the mode must be exactly owner
    // read and write.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string text = ReadBytes(keyFile);
    // 64 hex digits for the key and one newline.
    ASSERT_EQ(text.size(), 65u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_TRUE(std::all_of(text.begin(), text.end() - 1, [](unsigned char c) { return std::isxdigit(c); }));
    EXPECT_EQ(StoreKey::FromHex(text.substr(0, 64)), key);
    EXPECT_FALSE(fs::exists(keyFile.string() + ".tmp"));

    // Both ways of loading must give the key made above. A new key at each start would make the
    // saved progress unreadable.
    EXPECT_EQ(engine::LoadOrCreateStoreKey(tmp_.path()), key);
    EXPECT_EQ(engine::LoadStoreKey(tmp_.path()), key);
    // The key is not written to the log while being made or loaded.
    EXPECT_EQ(AllLogText().find(text.substr(0, 64)), std::string::npos);

    // A store opened on the folder uses it.
    SecureStore store = SecureStore::Open(tmp_.path());
    store.SetInt("totalMoney", 80);
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(SecureStore::ReadFile(tmp_.path() / SecureStore::kFileName, *key), (SecureValues{{"totalMoney", 80}}));
}

// LoadStoreKey just reads, in contrast to LoadOrCreateStoreKey: in an empty folder it returns
// nothing, leaves no file and reports no error.
TEST_F(SecureStoreTest, LookingAtAFolderNeverCreatesAKey) {
    EXPECT_FALSE(engine::LoadStoreKey(tmp_.path()).has_value());
    EXPECT_FALSE(fs::exists(tmp_.path() / SecureStore::kKeyFileName));
    EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(SecureStoreTest, AKeyFileReadableByOthersIsMadeOwnerOnly) {
    const fs::path keyFile = tmp_.path() / SecureStore::kKeyFileName;
    WriteBytes(keyFile, std::string(kKeyHex) + "\n");
    ::chmod(keyFile.c_str(), 0644);
    // The loose mode is tightened and the key kept. A new key would lock the player out of the
    // existing progress.
    EXPECT_EQ(engine::LoadOrCreateStoreKey(tmp_.path()), key_);
    struct stat st {};
    ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(Log::Contains("owner-only"));
}

TEST_F(SecureStoreTest, ADamagedKeyFileIsKeptAsideAndReplaced) {
    const fs::path keyFile = tmp_.path() / SecureStore::kKeyFileName;
    // Ten digits instead of 64, as after a write that was cut short.
    WriteBytes(keyFile, "0011223344");
    auto key = engine::LoadOrCreateStoreKey(tmp_.path());
    ASSERT_TRUE(key.has_value());
    const auto errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1u) << AllLogText();
    EXPECT_NE(errors[0].find(keyFile.string()), std::string::npos) << errors[0];
    EXPECT_EQ(ReadBytes(Aside(keyFile, 1)), "0011223344");
    // The replacement is already on disk, so a later load gives the same key.
    EXPECT_EQ(engine::LoadStoreKey(tmp_.path()), key);
}

// The key from the environment comes before the key file, and none is created. Upper and lower
// case digits give the same key.
TEST_F(SecureStoreTest, TheEnvironmentKeyIsUsedAndNeverLogged) {
    // Upper case on purpose: the check below must catch the key in either case.
    std::string upper = kKeyHex;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ::setenv(SecureStore::kKeyEnvVar, upper.c_str(), 1);

    auto key = engine::LoadOrCreateStoreKey(tmp_.path());
    EXPECT_EQ(key, key_);
    EXPECT_FALSE(fs::exists(tmp_.path() / SecureStore::kKeyFileName));
    {
        SecureStore store = SecureStore::Open(tmp_.path());
        store.SetInt("totalMoney", 90);
        ASSERT_TRUE(store.Flush());
    }
    EXPECT_EQ(SecureStore::ReadFile(tmp_.path() / SecureStore::kFileName, key_), (SecureValues{{"totalMoney", 90}}));

    // Progress enciphered with another key: the error must still not reveal either key.
    fs::remove(tmp_.path() / SecureStore::kFileName);
    ASSERT_TRUE(SecureStore::WriteFile(tmp_.path() / SecureStore::kFileName, Key(kOtherKeyHex), kFirst));
    SecureStore other = SecureStore::Open(tmp_.path());
    // The one error is the refusal to load progress written under the other key.
    EXPECT_EQ(Log::ErrorCount(), 1u);
    std::string log = AllLogText();
    // Lowers the log to match the lower-case constants, so a key printed in either case is found.
    for (char& c : log) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(log.find(kKeyHex), std::string::npos);
    EXPECT_EQ(log.find(kOtherKeyHex), std::string::npos);
    // The first 16 digits alone would give away part of the key, so a shortened form is not
    // allowed either.
    EXPECT_EQ(log.find(std::string(kKeyHex).substr(0, 16)), std::string::npos);
}

TEST_F(SecureStoreTest, ABadEnvironmentKeyIsReportedWithoutItsValueAndTheKeyFileUsed) {
    // Differs from the key in the key file, so accepting a faulty value by trimming or padding it
    // would give a key other than key_ and fail below.
    const std::string valid = kOtherKeyHex;
    // In order: far too short, one digit short, one too many, a letter that is no hex digit, and a
    // space inside a text of the right length.
    const std::string values[] = {
        "secret",
        valid.substr(0, 63),
        valid + "0",
        "g" + valid.substr(1),
        valid.substr(0, 32) + " " + valid.substr(33),
    };
    const fs::path keyFile = tmp_.path() / SecureStore::kKeyFileName;
    WriteBytes(keyFile, std::string(kKeyHex) + "\n");
    ::chmod(keyFile.c_str(), 0600);
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        ::setenv(SecureStore::kKeyEnvVar, value.c_str(), 1);
        Log::Clear();
        EXPECT_EQ(engine::LoadOrCreateStoreKey(tmp_.path()), key_);
        const auto errors = ErrorLines();
        ASSERT_EQ(errors.size(), 1u) << AllLogText();
        EXPECT_NE(errors[0].find(SecureStore::kKeyEnvVar), std::string::npos);
        // The error names the variable at fault and the key file used in its place, so it can be
        // acted on without showing the value.
        EXPECT_NE(errors[0].find(keyFile.string()), std::string::npos);
        EXPECT_EQ(AllLogText().find(value), std::string::npos);
        // Four of the five values begin with or contain most of a real key, so a quoted beginning
        // would be a leak as well.
        EXPECT_EQ(AllLogText().find(valid.substr(0, 16)), std::string::npos);
    }
}

// No key means that the store can neither read the file nor judge it. It leaves the file where it
// is, gives defaults and refuses to save.
TEST_F(SecureStoreTest, WithoutAKeyNothingIsReadOrWritten) {
    ASSERT_TRUE(SecureStore::WriteFile(file_, key_, kFirst));
    const std::string saved = ReadBytes(file_);
    SecureStore store(file_, std::nullopt);
    EXPECT_EQ(store.GetInt("totalMoney", 50), 50);
    store.SetInt("totalMoney", 60);
    EXPECT_FALSE(store.Flush());
    // One error in all, for opening the store and the failed flush together.
    ASSERT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::Contains(file_.string()));
    EXPECT_EQ(ReadBytes(file_), saved);  // not moved aside, not overwritten
    EXPECT_FALSE(fs::exists(Aside(file_, 1)));
}

// An empty path gives a store whose values can be set and read, but whose flush fails with one
// error.
TEST_F(SecureStoreTest, WithoutAFileTheStoreLivesInMemoryOnly) {
    const fs::path before = fs::current_path();
    fs::current_path(tmp_.path());  // nothing may appear in the working folder either
    SecureStore store({}, key_);
    store.SetInt("totalMoney", 75);
    EXPECT_EQ(store.GetInt("totalMoney", 0), 75);
    EXPECT_FALSE(store.Flush());
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(before);
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

TEST(StoreDataDirTest, DefaultDataDirIsThePerUserFolder) {
    storetest::TempDir tmp;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer from getenv. After this, old is only
    // checked for null, which tells an unset variable from an empty one.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
    const fs::path dir = engine::DefaultDataDir();
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(dir, tmp.path() / "Kestrelby" / "Quellwick");
    // The function does not just work out the path, it creates the folders as well.
    EXPECT_TRUE(fs::is_directory(dir));
}

}  // namespace
