// Records, stores and the registry store against a sandboxed registry.
#include "settings_fixture.h"

#include <functional>

namespace {

using Bytes_t = std::vector<uint8_t>;

// A record as some earlier run (or another tool) stored it: every field set,
// padding bytes nonzero, so a byte-for-byte round trip shows.
tagTEVRA24G_DATA_ StoredRecord(uint32_t id) {
    tagTEVRA24G_DATA_ r;
    // Fills every byte, padding included, with i*7+1 modulo 256 (1, 8, 15, ...). The header fields
    // are then set so the record looks usable.
    for (size_t i = 0; i < sizeof(r); ++i) reinterpret_cast<uint8_t*>(&r)[i] = static_cast<uint8_t>(i * 7 + 1);
    r.DeviceId = id;
    r.DeviceType = DEVICE_TYPE_COMBINED;
    r.MouseButtonCount = 3;
    r.KeyCount = 2;
    return r;
}

class RegistryStoreTest : public SettingsSandbox {
public:
    // Seeded() is built with this same id, so it is this model's own record.
    const uint32_t kId = 0x1234;
    // Type 3 fills both lists, as DefaultsTest shows: three buttons and two keys.
    tagTEVRA24G_UI_INFORMATION layout_ = Layout(kId, 3, L"Model One", {1, 2, 3}, {110, 116});
};

// One registry state before the load. loaded says whether the loaded record must equal the
// layout's defaults or the first prefix stored bytes followed by zeros. written says whether
// ButtonSetting must then hold the defaults or stay as it was.
struct SeedCase {
    const char* name;
    // Puts the registry into the state under test.
    std::function<void(RegistryStoreTest&)> seed;
    enum { kDefaults, kStoredPrefix } loaded;
    size_t prefix;  // kStoredPrefix: bytes that come from the stored record
    enum { kWritesDefaults, kUnchanged } written;
};

// The parameter is an index into Cases().
class SeededLoad : public RegistryStoreTest, public ::testing::WithParamInterface<int> {};

const tagTEVRA24G_DATA_& Seeded() {
    // Static, so every case and check compares against the same bytes.
    static tagTEVRA24G_DATA_ r = StoredRecord(0x1234);
    return r;
}

// Rebuilt on every call. The test body and the name generator both rely on the order staying the
// same. The table expects that a wrong type or an oversized value gives defaults and writes them
// back. A binary value no longer than the record loads as a zero-filled prefix and is kept.
// Another model's id or an empty binary value gives defaults and leaves the value untouched.
std::vector<SeedCase> Cases() {
    auto key = [](RegistryStoreTest& t) { return t.ModelKey(L"Model One"); };
    return {
        {"no key", [](RegistryStoreTest&) {}, SeedCase::kDefaults, 0, SeedCase::kWritesDefaults},
        {"no value", [key](RegistryStoreTest& t) { t.SeedKey(key(t)); }, SeedCase::kDefaults, 0,
         SeedCase::kWritesDefaults},
        {"REG_DWORD", [key](RegistryStoreTest& t) { DWORD v = 1; t.Seed(key(t), L"ButtonSetting", REG_DWORD, &v, 4); },
         SeedCase::kDefaults, 0, SeedCase::kWritesDefaults},
        {"REG_SZ", [key](RegistryStoreTest& t) { t.Seed(key(t), L"ButtonSetting", REG_SZ, L"x", 4); },
         SeedCase::kDefaults, 0, SeedCase::kWritesDefaults},
        {"one byte too long",
         [key](RegistryStoreTest& t) {
             Bytes_t b = t.Bytes(Seeded());
             // Makes the value exactly one byte longer than the record.
             b.push_back(0x55);
             t.Seed(key(t), L"ButtonSetting", REG_BINARY, b.data(), DWORD(b.size()));
         },
         SeedCase::kDefaults, 0, SeedCase::kWritesDefaults},
        {"short prefix",
         [key](RegistryStoreTest& t) { t.Seed(key(t), L"ButtonSetting", REG_BINARY, &Seeded(), 100); },
         SeedCase::kStoredPrefix, 100, SeedCase::kUnchanged},
        {"exact size",
         [key](RegistryStoreTest& t) {
             t.Seed(key(t), L"ButtonSetting", REG_BINARY, &Seeded(), sizeof(tagTEVRA24G_DATA_));
         },
         SeedCase::kStoredPrefix, sizeof(tagTEVRA24G_DATA_), SeedCase::kUnchanged},
        {"model id mismatch",
         [key](RegistryStoreTest& t) {
             tagTEVRA24G_DATA_ other = StoredRecord(0x9999);
             t.Seed(key(t), L"ButtonSetting", REG_BINARY, &other, sizeof(other));
         },
         SeedCase::kDefaults, 0, SeedCase::kUnchanged},
        {"empty binary value",
         [key](RegistryStoreTest& t) { t.Seed(key(t), L"ButtonSetting", REG_BINARY, nullptr, 0); },
         SeedCase::kDefaults, 0, SeedCase::kUnchanged},
    };
}

TEST_P(SeededLoad, LoadsAndWritesBack) {
    const SeedCase c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    c.seed(*this);
    // Snapshot for the cases that must leave the value unchanged.
    Stored before = Query(ModelKey(L"Model One"), L"ButtonSetting");

    g_DeviceUiArray.Add(layout_);
    LoadAllDeviceSettings();
    ASSERT_EQ(1, g_DeviceDataArray.GetSize());
    const tagTEVRA24G_DATA_& loaded = g_DeviceDataArray[0];

    if (c.loaded == SeedCase::kDefaults) {
        EXPECT_EQ(Bytes(Defaults(layout_)), Bytes(loaded));
    } else {
        // For example, prefix 100 means bytes 0 to 99 come from the stored record and the rest are
        // zero.
        Bytes_t want(sizeof(tagTEVRA24G_DATA_), 0);
        memcpy(want.data(), &Seeded(), c.prefix);
        EXPECT_EQ(want, Bytes(loaded));
    }

    Stored after = Query(ModelKey(L"Model One"), L"ButtonSetting");
    if (c.written == SeedCase::kWritesDefaults) {
        ASSERT_TRUE(after.present);
        EXPECT_EQ(DWORD(REG_BINARY), after.type);
        EXPECT_EQ(Bytes(Defaults(layout_)), after.bytes);
    } else {
        EXPECT_EQ(before.present, after.present);
        EXPECT_EQ(before.type, after.type);
        EXPECT_EQ(before.bytes, after.bytes);
    }
}

// Each parameter is named after its row, with non-alphanumeric characters replaced, since gtest
// names allow only letters, digits and underscores. For example, "one byte too long" becomes
// one_byte_too_long.
INSTANTIATE_TEST_SUITE_P(States, SeededLoad, ::testing::Range(0, static_cast<int>(Cases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string n = Cases()[info.param].name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(RegistryStoreTest, ModelIdMismatchIsNeverMadeCurrentForAnotherModel) {
    tagTEVRA24G_DATA_ other = StoredRecord(0x9999);
    Seed(ModelKey(L"Model One"), L"ButtonSetting", REG_BINARY, &other, sizeof(other));
    g_DeviceUiArray.Add(layout_);
    LoadAllDeviceSettings();
    SelectDeviceData(kId);
    EXPECT_EQ(Bytes(Defaults(layout_)), Bytes(g_CurDeviceData));
    // An unknown id keeps the current record, so the model's own id stays current.
    SelectDeviceData(0x9999);  // nothing in memory carries the other id
    EXPECT_EQ(kId, g_CurDeviceData.DeviceId);

    // Cancel's reload does not take the other model's record either.
    tagTEVRA24G_DATA_ current = g_CurDeviceData;
    // Returns false and must leave the record passed in unchanged.
    EXPECT_FALSE(ReloadStoredDeviceSettings(layout_, &current));
    EXPECT_EQ(Bytes(g_CurDeviceData), Bytes(current));
}

TEST_F(RegistryStoreTest, TwoModelsSharingANameShareOneKey) {
    // Both layouts format to the same key, ModelKey(L"Same").
    tagTEVRA24G_UI_INFORMATION a = Layout(0x1111, 1, L"Same", {1, 2}, {});
    tagTEVRA24G_UI_INFORMATION b = Layout(0x2222, 2, L"Same", {}, {110});
    g_DeviceUiArray.Add(a);
    g_DeviceUiArray.Add(b);
    LoadAllDeviceSettings();
    ASSERT_EQ(2, g_DeviceDataArray.GetSize());
    // The first model's defaults were written; the second finds them, sees
    // that they are not its own and runs on its own defaults.
    EXPECT_EQ(Bytes(Defaults(a)), Bytes(g_DeviceDataArray[0]));
    EXPECT_EQ(Bytes(Defaults(b)), Bytes(g_DeviceDataArray[1]));
    EXPECT_EQ(Bytes(Defaults(a)), Query(ModelKey(L"Same"), L"ButtonSetting").bytes);

    // When the stored record is the second model's, the first one runs on defaults.
    ResetStores();
    tagTEVRA24G_DATA_ bStored = StoredRecord(0x2222);
    Seed(ModelKey(L"Same"), L"ButtonSetting", REG_BINARY, &bStored, sizeof(bStored));
    g_DeviceUiArray.Add(a);
    g_DeviceUiArray.Add(b);
    LoadAllDeviceSettings();
    EXPECT_EQ(Bytes(Defaults(a)), Bytes(g_DeviceDataArray[0]));
    EXPECT_EQ(Bytes(bStored), Bytes(g_DeviceDataArray[1]));
    EXPECT_EQ(Bytes(bStored), Query(ModelKey(L"Same"), L"ButtonSetting").bytes);
}

// The first load writes every value. The second load, finding usable values, must write nothing at
// all.
TEST_F(RegistryStoreTest, SecondLoadWritesNothing) {
    g_DeviceUiArray.Add(layout_);
    g_DeviceUiArray.Add(Layout(0x2000, 2, L"Keys", {}, {110, 112, 113}));
    LoadAllDeviceSettings();
    ResetStores();

    // Defaults built now would differ from the stored ones (other wheel
    // lines), so any rewrite of a model's value shows in its bytes.
    const Stored one = Query(ModelKey(L"Model One"), L"ButtonSetting");
    const Stored keys = Query(ModelKey(L"Keys"), L"ButtonSetting");
    const Stored macros = Query(MacroKey(), L"MacroSetting");
    ASSERT_TRUE(one.present && keys.present && macros.present);
    // The new wheel value makes newly built defaults differ from the stored ones.
    Seed(wheel_, L"WheelScrollLines", REG_SZ, L"7", 4);

    HKEY base = nullptr;
    // Watches the whole base subtree for name and value changes through an event. WAIT_TIMEOUT
    // after 100 ms means nothing was written.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, base_.c_str(), 0, KEY_NOTIFY, &base));
    HANDLE changed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(ERROR_SUCCESS, RegNotifyChangeKeyValue(base, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                                     changed, TRUE));
    g_DeviceUiArray.Add(layout_);
    g_DeviceUiArray.Add(Layout(0x2000, 2, L"Keys", {}, {110, 112, 113}));
    LoadAllDeviceSettings();
    ASSERT_EQ(2, g_DeviceDataArray.GetSize());
    // The first load ran with no wheel value in the sandbox, so the stored record has 0 where new
    // defaults would have 7.
    EXPECT_EQ(0, g_DeviceDataArray[0].WheelScrollLines) << "the stored record was taken";
    EXPECT_EQ(one.bytes, Query(ModelKey(L"Model One"), L"ButtonSetting").bytes);
    EXPECT_EQ(keys.bytes, Query(ModelKey(L"Keys"), L"ButtonSetting").bytes);
    EXPECT_EQ(macros.bytes, Query(MacroKey(), L"MacroSetting").bytes);
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(changed, 100)) << "the second load wrote to the registry";
    CloseHandle(changed);
    RegCloseKey(base);
}

TEST_F(RegistryStoreTest, ExactRecordRoundTripsByteForByte) {
    tagTEVRA24G_DATA_ stored = StoredRecord(kId);
    Seed(ModelKey(L"Model One"), L"ButtonSetting", REG_BINARY, &stored, sizeof(stored));
    g_DeviceUiArray.Add(layout_);
    LoadAllDeviceSettings();
    SelectDeviceData(kId);
    // Writing back a record that was loaded whole must reproduce the stored bytes exactly, padding
    // included.
    ASSERT_TRUE(WriteButtonSetting(L"Model One", g_CurDeviceData));
    EXPECT_EQ(Bytes(stored), Query(ModelKey(L"Model One"), L"ButtonSetting").bytes);
}

TEST_F(RegistryStoreTest, ARegistryThatCannotBeWrittenLeavesTheDefaultsInMemory) {
    // A root that is no open key: nothing can be opened or created below it.
    SetSettingsRegistryBase(reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x7FF0)), L"Software\\Nowhere");
    g_DeviceUiArray.Add(layout_);
    // Set before the load, which must still leave the macro library all zero.
    g_MacroData.MacroCount = 9;
    LoadAllDeviceSettings();
    ASSERT_EQ(1, g_DeviceDataArray.GetSize());
    EXPECT_EQ(Bytes(Defaults(layout_)), Bytes(g_DeviceDataArray[0]));
    EXPECT_EQ(Bytes_t(sizeof(tagMACROSETTING), 0), Bytes(g_MacroData));
    EXPECT_FALSE(WriteButtonSetting(L"Model One", g_DeviceDataArray[0]));
    EXPECT_FALSE(WriteMacroSetting(g_MacroData));
}

// Cancel reads the applied record of the model back: only a usable record of
// that very model replaces what is in memory, and nothing is written.
TEST_F(RegistryStoreTest, ReloadTakesOnlyAUsableRecordOfTheModel) {
    struct Case {
        const char* name;
        DWORD type;
        tagTEVRA24G_DATA_ record;
        // The sentinel means no value is seeded for that row.
        DWORD size;  // 0xFFFFFFFF: no value at all
        bool taken;
    } cases[] = {
        {"own record", REG_BINARY, StoredRecord(kId), sizeof(tagTEVRA24G_DATA_), true},
        {"own short prefix", REG_BINARY, StoredRecord(kId), 100, true},
        {"no value", REG_BINARY, StoredRecord(kId), 0xFFFFFFFF, false},
        {"another model", REG_BINARY, StoredRecord(0x4321), sizeof(tagTEVRA24G_DATA_), false},
        {"REG_NONE", REG_NONE, StoredRecord(kId), sizeof(tagTEVRA24G_DATA_), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key is rebuilt for each row so no row sees another row's value.
        qxtest::DeleteKeyTree(HKEY_CURRENT_USER, ModelKey(L"Model One"));
        SeedKey(ModelKey(L"Model One"));
        if (c.size != 0xFFFFFFFF) Seed(ModelKey(L"Model One"), L"ButtonSetting", c.type, &c.record, c.size);
        const Stored before = Query(ModelKey(L"Model One"), L"ButtonSetting");

        tagTEVRA24G_DATA_ current = Defaults(layout_);
        // Makes current differ from every seeded record, so a replacement is visible.
        current.MouseButtons[0].Function = 21;  // an applied change not yet stored
        const tagTEVRA24G_DATA_ applied = current;
        EXPECT_EQ(c.taken, ReloadStoredDeviceSettings(layout_, &current));
        if (c.taken) {
            Bytes_t want(sizeof(tagTEVRA24G_DATA_), 0);
            // For the short row, only the first 100 bytes come from the record and the rest must
            // be zero.
            memcpy(want.data(), &c.record, c.size);
            EXPECT_EQ(want, Bytes(current));
        } else {
            EXPECT_EQ(Bytes(applied), Bytes(current));
        }
        const Stored after = Query(ModelKey(L"Model One"), L"ButtonSetting");
        EXPECT_EQ(before.present, after.present);
        EXPECT_EQ(before.bytes, after.bytes);
    }
}

TEST_F(RegistryStoreTest, UnsafeModelNamesReachNoKey) {
    tagTEVRA24G_DATA_ r = Defaults(layout_);
    // Empty names, dot segments and names with a backslash, slash or colon must be refused by both
    // the write and the read.
    for (const wchar_t* name : {L"", L".", L"..", L"a\\b", L"..\\24GMacro", L"a/b", L"c:x"}) {
        SCOPED_TRACE(qxtest::Narrow(name));
        EXPECT_FALSE(WriteButtonSetting(name, r));
        EXPECT_EQ(SETTINGS_READ_NO_KEY, ReadButtonSetting(name, &r));
    }
    WCHAR path[MAX_PATH];
    // A plain name formats to base\name.
    EXPECT_TRUE(FormatModelKeyPath(L"Model One", path, MAX_PATH));
    EXPECT_EQ(ModelKey(L"Model One"), std::wstring(path));
}

// The macro library.
class MacroStoreTest : public SettingsSandbox {};

// For a missing value, a wrong type or an oversized value, the library must be zero in memory and
// a zeroed REG_BINARY value of the full size must be written.
TEST_F(MacroStoreTest, MissingOrUnusableLibraryIsWrittenEmpty) {
    struct Case {
        const char* name;
        DWORD type;
        DWORD size;  // 0xFFFFFFFF: no value at all
    } cases[] = {
        {"missing", REG_BINARY, 0xFFFFFFFF},
        {"REG_DWORD", REG_DWORD, 4},
        {"one byte too long", REG_BINARY, sizeof(tagMACROSETTING) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStores();
        qxtest::DeleteKeyTree(HKEY_CURRENT_USER, MacroKey());
        if (c.size != 0xFFFFFFFF) {
            // 0x5A filler, so a value taken as stored would show as nonzero bytes.
            Bytes_t junk(c.size, 0x5A);
            Seed(MacroKey(), L"MacroSetting", c.type, junk.data(), c.size);
        }
        g_MacroData.MacroCount = 7;  // anything left over must go
        LoadAllDeviceSettings();
        EXPECT_EQ(Bytes_t(sizeof(tagMACROSETTING), 0), Bytes(g_MacroData));
        Stored s = Query(MacroKey(), L"MacroSetting");
        EXPECT_EQ(DWORD(REG_BINARY), s.type);
        EXPECT_EQ(Bytes_t(sizeof(tagMACROSETTING), 0), s.bytes);
    }
}

TEST_F(MacroStoreTest, ShortLibraryFillsTheBeginningAndReloadLeavesNoStaleSlots) {
    tagMACROINFO one;
    ZeroRecord(one);
    one.EventCount = 2;
    one.Events[0].Key = 'A';
    one.Events[1].Key = 'A';
    one.Events[1].Released = 1;
    wcscpy(one.Name, L"Type A");
    // Stores one macro's worth of bytes, which is shorter than the whole library.
    Seed(MacroKey(), L"MacroSetting", REG_BINARY, &one, sizeof(one));

    LoadAllDeviceSettings();
    EXPECT_EQ(Bytes(one), Bytes(&g_MacroData.Macros[0], sizeof(one)));
    // MacroCount is not covered by these stored bytes, so it stays 0.
    EXPECT_EQ(0u, g_MacroData.MacroCount);
    EXPECT_EQ(sizeof(one), Query(MacroKey(), L"MacroSetting").bytes.size()) << "a usable value is not rewritten";

    // A reload after the editor filled more slots in memory keeps none of them.
    memset(&g_MacroData.Macros[1], 0x33, sizeof(tagMACROINFO) * 3);
    g_MacroData.MacroCount = 4;
    // The reload must return true and zero everything past the stored bytes.
    EXPECT_TRUE(ReloadMacroData());
    tagMACROSETTING want;
    ZeroRecord(want);
    want.Macros[0] = one;
    EXPECT_EQ(Bytes(want), Bytes(g_MacroData));

    // Round trip of a full image.
    want.MacroCount = 1;
    ASSERT_TRUE(WriteMacroSetting(want));
    ZeroRecord(g_MacroData);
    EXPECT_TRUE(ReloadMacroData());
    EXPECT_EQ(Bytes(want), Bytes(g_MacroData));
}

// With no value in the sandbox, the reload returns false and still empties the library.
TEST_F(MacroStoreTest, ReloadOfAnUnreadableLibraryLeavesItEmpty) {
    g_MacroData.MacroCount = 3;
    EXPECT_FALSE(ReloadMacroData());
    EXPECT_EQ(Bytes_t(sizeof(tagMACROSETTING), 0), Bytes(g_MacroData));
}

// Default records.
class DefaultsTest : public SettingsSandbox {};

TEST_F(DefaultsTest, OnlyTheListsOfTheDeviceTypeAreFilled) {
    struct Case {
        uint32_t type;
        bool mouse, keys;
    } cases[] = {{1, true, false}, {2, false, true}, {3, true, true}, {0, false, false}, {0x103, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        tagTEVRA24G_UI_INFORMATION l = Layout(0x42, c.type, L"M", {1, 2, 3}, {110, 111});
        tagTEVRA24G_DATA_ r = Defaults(l);
        EXPECT_EQ(0x42u, r.DeviceId);
        EXPECT_EQ(uint8_t(c.type & 0xFF), r.DeviceType);
        // Both counts are copied whatever the type, even when a list stays zero.
        EXPECT_EQ(3u, r.MouseButtonCount);
        EXPECT_EQ(2u, r.KeyCount);
        EXPECT_EQ(3, r.WheelScrollParam);
        tagTEVRA24G_DATA_ want;
        ZeroRecord(want);
        want.DeviceId = 0x42;
        want.DeviceType = uint8_t(c.type);
        want.MouseButtonCount = 3;
        want.KeyCount = 2;
        want.WheelScrollParam = 3;
        if (c.mouse)
            for (int j = 0; j < 3; ++j) {
                // Index is the entry's position; Function is the layout's ButtonType for that
                // entry.
                want.MouseButtons[j].Index = uint8_t(j);
                want.MouseButtons[j].Function = uint8_t(j + 1);
            }
        if (c.keys)
            for (int j = 0; j < 2; ++j) {
                want.Keys[j].Index = uint8_t(j);
                want.Keys[j].Function = uint8_t(110 + j);
            }
        // Padding, unused entries and the other list are all zero bytes.
        EXPECT_EQ(Bytes(want), Bytes(r));
    }
}

TEST_F(DefaultsTest, CountsAboveCapacityAreClamped) {
    tagTEVRA24G_UI_INFORMATION l = Layout(0x42, 3, L"M", {}, {});
    l.MouseButtonCount = 1000;
    l.KeyCount = 0xFFFFFFFF;
    tagTEVRA24G_DATA_ r = Defaults(l);
    // The counts are clamped to 15 buttons and 20 keys, and the last entries are still filled in.
    EXPECT_EQ(15u, r.MouseButtonCount);
    EXPECT_EQ(20u, r.KeyCount);
    EXPECT_EQ(14, r.MouseButtons[14].Index);
    EXPECT_EQ(19, r.Keys[19].Index);
}

// "WheelScrollLines" as the defaults read it.
class WheelLinesTest : public SettingsSandbox {
protected:
    void SeedText(DWORD type, const std::wstring& text, bool terminated = true) {
        // Counts the terminator when one is wanted. For example, a terminated L"3" is 4 bytes. An
        // unterminated text goes through SeedRaw so that no NUL is added.
        DWORD size = DWORD((text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
        if (terminated)
            Seed(wheel_, L"WheelScrollLines", type, text.c_str(), size);
        else
            SeedRaw(wheel_, L"WheelScrollLines", type, text.c_str(), size);
    }
    // Builds defaults from a one-button mouse layout and reads the wheel lines they picked up.
    int32_t Lines() {
        tagTEVRA24G_UI_INFORMATION l = Layout(1, 1, L"M", {1}, {});
        return Defaults(l).WheelScrollLines;
    }
};

TEST_F(WheelLinesTest, Table) {
    EXPECT_EQ(0, Lines()) << "no key";
    SeedKey(wheel_);
    EXPECT_EQ(0, Lines()) << "no value";

    struct Case {
        const char* name;
        DWORD type;
        std::wstring text;
        bool terminated;
        int32_t want;
    } cases[] = {
        {"plain", REG_SZ, L"3", true, 3},
        {"expand", REG_EXPAND_SZ, L"7", true, 7},
        {"blanks and sign", REG_SZ, L"  -2x", true, -2},
        {"plus", REG_SZ, L"+12", true, 12},
        {"no digits", REG_SZ, L"abc", true, 0},
        {"empty", REG_SZ, L"", true, 0},
        {"huge", REG_SZ, L"99999999999", true, INT32_MAX},
        // 2^64 + 7: a sum of the digits without saturation wraps to 7.
        {"past 64 bits", REG_SZ, L"18446744073709551623", true, INT32_MAX},
        // The four bytes of the text "7" with its NUL, as the number 0x37:
        // only texts are read.
        {"REG_DWORD with a text's bytes", REG_DWORD, L"7", true, 0},
        {"unterminated", REG_SZ, L"12", false, 0},
        {"259 characters", REG_SZ, std::wstring(258, L'0') + L"5", true, 5},
        {"260 characters", REG_SZ, std::wstring(259, L'0') + L"5", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeedText(c.type, c.text, c.terminated);
        EXPECT_EQ(c.want, Lines());
    }

    DWORD five = 5;
    Seed(wheel_, L"WheelScrollLines", REG_DWORD, &five, 4);
    EXPECT_EQ(0, Lines()) << "REG_DWORD";
    // Three bytes make an odd size for a wide text.
    SeedRaw(wheel_, L"WheelScrollLines", REG_SZ, L"4\0", 3);
    EXPECT_EQ(0, Lines()) << "odd size";
    Seed(wheel_, L"WheelScrollLines", REG_SZ, nullptr, 0);
    EXPECT_EQ(0, Lines()) << "size 0 is the empty text";
}

TEST_F(WheelLinesTest, ThreeGivesThreeAndThree) {
    SeedText(REG_SZ, L"3");
    // Wheel lines of 3 give WheelScrollLines 3, and WheelScrollParam is 3 as well.
    tagTEVRA24G_DATA_ r = Defaults(Layout(1, 1, L"M", {1}, {}));
    EXPECT_EQ(3, r.WheelScrollLines);
    EXPECT_EQ(3, r.WheelScrollParam);
}

// Selecting the current records.
class SelectTest : public SettingsSandbox {};

TEST_F(SelectTest, UnknownIdKeepsTheCurrentRecordsAndTheLowerIndexWins) {
    // Both layouts share id 5. Unknown ids 77 and 78 must change nothing, and id 5 picks index 0.
    tagTEVRA24G_UI_INFORMATION a = Layout(5, 1, L"A", {1}, {});
    tagTEVRA24G_UI_INFORMATION b = Layout(5, 2, L"B", {}, {110});
    g_DeviceUiArray.Add(a);
    g_DeviceUiArray.Add(b);
    tagTEVRA24G_DATA_ da = Defaults(a), db = Defaults(b);
    g_DeviceDataArray.Add(da);
    g_DeviceDataArray.Add(db);

    SelectDeviceData(77);
    SelectDeviceUi(77);
    EXPECT_EQ(Bytes_t(sizeof(tagTEVRA24G_DATA_), 0), Bytes(g_CurDeviceData));
    EXPECT_EQ(Bytes_t(sizeof(tagTEVRA24G_UI_INFORMATION), 0), Bytes(g_CurUiInfo));

    SelectDeviceData(5);
    SelectDeviceUi(5);
    EXPECT_EQ(Bytes(da), Bytes(g_CurDeviceData));
    EXPECT_EQ(Bytes(a), Bytes(g_CurUiInfo));
    EXPECT_EQ(0, FindDeviceUiIndex(5));
    EXPECT_EQ(-1, FindDeviceUiIndex(6));

    SelectDeviceData(78);
    EXPECT_EQ(Bytes(da), Bytes(g_CurDeviceData));
}

// Bounded readers of stored bytes.
TEST(BoundedReaders, ClampCountsIndicesAndTexts) {
    tagTEVRA24G_DATA_ r;
    ZeroRecord(r);
    r.MouseButtonCount = 16;
    r.KeyCount = 0x80000000;
    // 16 is clamped to 15 and 0x80000000 to 20; a count of 4 stays 4.
    EXPECT_EQ(15u, UsedMouseButtons(r));
    EXPECT_EQ(20u, UsedKeys(r));
    r.MouseButtonCount = 4;
    EXPECT_EQ(4u, UsedMouseButtons(r));

    static tagMACROSETTING lib;
    ZeroRecord(lib);
    lib.MacroCount = 3;
    // A slot below MacroCount is found. The count is capped, so 0xFFFFFFFF still allows slots only
    // up to 99.
    EXPECT_NE(nullptr, FindMacroSlot(lib, 2));
    EXPECT_EQ(nullptr, FindMacroSlot(lib, 3));
    lib.MacroCount = 0xFFFFFFFF;
    EXPECT_NE(nullptr, FindMacroSlot(lib, 99));
    EXPECT_EQ(nullptr, FindMacroSlot(lib, 100));
    EXPECT_EQ(nullptr, FindMacroSlot(lib, 255));

    lib.Macros[0].EventCount = 0xFFFF;
    // EventCount is capped at 200.
    EXPECT_EQ(200u, UsedMacroEvents(lib.Macros[0]));

    WCHAR field[4] = {L'a', L'b', L'c', L'd'};  // no terminator
    WCHAR out[8];
    // The last source character is dropped. With a 4-character field and 8 output characters the
    // result is "abc"; with 2 output characters it is "a".
    CopyBoundedText(out, 8, field, 4);
    EXPECT_STREQ(L"abc", out);
    CopyBoundedText(out, 2, field, 4);
    EXPECT_STREQ(L"a", out);
    EXPECT_EQ(0u, BoundedTextLength(field, 0));
}

}  // namespace
