// The sample data shipped in data/: every model must be usable as shipped.
#include "settings_fixture.h"

#include <settings/devicelist.h>
#include <settings/functions.h>
#include <settings/language.h>

#include <set>
#include <string>

#ifndef QX_SAMPLE_DATA_DIR_WLIT
#error QX_SAMPLE_DATA_DIR_WLIT names the data folder
#endif

namespace {

// The data folder as Wine shows it, ending in a backslash.
std::wstring DataDir() { return std::wstring(QX_SAMPLE_DATA_DIR_WLIT) + L"\\"; }

bool Inside(const RECT& r, int w, int h) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= w && r.bottom <= h;
}

// No two caption boxes of one page overlap, and no caption box covers a mark:
// a click or a hover must name one item.
void ExpectApart(const tagBUTTON_UI_INFO* buttons, const RECT* marks, uint32_t count) {
    for (uint32_t a = 0; a < count; ++a) {
        for (uint32_t b = 0; b < count; ++b) {
            RECT both;
            if (a < b) {
                EXPECT_FALSE(IntersectRect(&both, &buttons[a].Pos, &buttons[b].Pos)) << a << " and " << b;
            }
            EXPECT_FALSE(IntersectRect(&both, &buttons[a].Pos, &marks[b])) << "caption " << a << ", mark " << b;
        }
    }
}

// One page of a layout (the mouse or the keyboard): every item has a known
// function as its default, which is its identity, a tip, and a caption box
// and a mark within the 621 x 220 page area, apart from the others.
void ExpectPage(const tagBUTTON_UI_INFO* items, const RECT* marks, uint32_t count, const char* what) {
    SCOPED_TRACE(what);
    std::set<int> codes;
    for (uint32_t j = 0; j < count; ++j) {
        const tagBUTTON_UI_INFO& b = items[j];
        EXPECT_NE(nullptr, GetFunctionTextKey(b.ButtonType)) << int(b.ButtonType);
        EXPECT_TRUE(codes.insert(b.ButtonType).second) << what << "'s default is its identity";
        EXPECT_NE(L'\0', b.Tips[0]);
        EXPECT_TRUE(Inside(b.Pos, 621, 220)) << j;
        EXPECT_TRUE(Inside(marks[j], 621, 220)) << j;
    }
    ExpectApart(items, marks, count);
}

class SampleDataTest : public SettingsSandbox {
public:
    void TearDown() override {
        g_LanguageTexts.Clear();
        SettingsSandbox::TearDown();
    }
};

TEST_F(SampleDataTest, LanguageFileHoldsEveryKey) {
    LoadLanguageTexts((DataDir() + L"language.xml").c_str());
    for (const WCHAR* k : g_LanguageKeys) EXPECT_FALSE(g_LanguageTexts[k].IsEmpty()) << qxtest::Narrow(k);
    EXPECT_EQ(std::wstring(L"OK"), std::wstring(g_LanguageTexts[L"tc_ok"].GetString()));
}

TEST_F(SampleDataTest, EveryModelIsUsable) {
    LoadLanguageTexts((DataDir() + L"language.xml").c_str());
    const std::wstring dir = DataDir();
    const int listed = ReadDeviceNum(dir.c_str());
    ASSERT_GE(listed, 3);
    ASSERT_EQ(listed, LoadDeviceListFromFolder(dir.c_str())) << "every listed model has a usable layout";
    EXPECT_EQ(0u, ReadCurDevice(dir.c_str())) << "the device picker runs on the first start";

    std::set<uint32_t> ids;
    std::set<std::wstring> names;
    std::set<uint32_t> types;
    const std::wstring list = dir + L"QXType.ini";
    for (INT_PTR i = 0; i < g_DeviceUiArray.GetSize(); ++i) {
        const tagTEVRA24G_UI_INFORMATION& l = g_DeviceUiArray[i];
        SCOPED_TRACE(qxtest::Narrow(l.Name));
        // The pictures are looked up by the layout's name: it must be the folder's.
        WCHAR folder[MAX_PATH] = {};
        GetPrivateProfileStringW(L"DEVICE_NAME", (L"Name" + std::to_wstring(i)).c_str(), L"", folder, MAX_PATH,
                                 list.c_str());
        EXPECT_EQ(std::wstring(folder), std::wstring(l.Name));
        EXPECT_TRUE(IsUsableModelId(l.DeviceId));
        EXPECT_TRUE(ids.insert(l.DeviceId).second) << "model ids are unique";
        EXPECT_TRUE(names.insert(l.Name).second) << "model names are unique (they key the settings)";
        for (uint32_t fx : {0x9060u, 0x9070u, 0x9080u, 0xAAA1u}) EXPECT_NE(fx, l.DeviceId);
        types.insert(l.DeviceType);
        const bool mouse = l.DeviceType == DEVICE_TYPE_MOUSE || l.DeviceType == DEVICE_TYPE_COMBINED;
        const bool keys = l.DeviceType == DEVICE_TYPE_KEYBOARD || l.DeviceType == DEVICE_TYPE_COMBINED;
        ASSERT_TRUE(mouse || keys) << l.DeviceType;
        EXPECT_EQ(mouse, l.MouseButtonCount > 0);
        EXPECT_EQ(keys, l.KeyCount > 0);
        ExpectPage(l.MouseButtons, l.MouseMarkPos, l.MouseButtonCount, "a button");
        ExpectPage(l.Keys, l.KeyMarkPos, l.KeyCount, "a key");
    }
    EXPECT_EQ(1u, types.count(DEVICE_TYPE_MOUSE));
    EXPECT_EQ(1u, types.count(DEVICE_TYPE_KEYBOARD));

    // The mouse has three buttons, a wheel and a tilt wheel; one keyboard has
    // 20 keys; one more model is a combined one or a 12-key keyboard.
    bool mouseWithTilt = false, twentyKeys = false, combinedOrTwelve = false;
    for (INT_PTR i = 0; i < g_DeviceUiArray.GetSize(); ++i) {
        const tagTEVRA24G_UI_INFORMATION& l = g_DeviceUiArray[i];
        std::set<int> m;
        for (uint32_t j = 0; j < l.MouseButtonCount; ++j) m.insert(l.MouseButtons[j].ButtonType);
        if (l.DeviceType == DEVICE_TYPE_MOUSE && m == std::set<int>{1, 2, 3, 9, 10, 16, 17}) mouseWithTilt = true;
        if (l.DeviceType == DEVICE_TYPE_KEYBOARD && l.KeyCount == 20) twentyKeys = true;
        if ((l.DeviceType == DEVICE_TYPE_COMBINED && l.MouseButtonCount >= 3 && l.KeyCount > 0) ||
            (l.DeviceType == DEVICE_TYPE_KEYBOARD && l.KeyCount == 12))
            combinedOrTwelve = true;
    }
    EXPECT_TRUE(mouseWithTilt);
    EXPECT_TRUE(twentyKeys);
    EXPECT_TRUE(combinedOrTwelve);

    // The settings load for every model, and every default shows a caption.
    LoadAllDeviceSettings();
    ASSERT_EQ(g_DeviceUiArray.GetSize(), g_DeviceDataArray.GetSize());
    for (INT_PTR i = 0; i < g_DeviceUiArray.GetSize(); ++i) {
        const tagTEVRA24G_UI_INFORMATION& l = g_DeviceUiArray[i];
        SelectDeviceData(l.DeviceId);
        SelectDeviceUi(l.DeviceId);
        EXPECT_EQ(l.DeviceId, g_CurDeviceData.DeviceId);
        for (uint32_t j = 0; j < UsedMouseButtons(g_CurDeviceData); ++j)
            EXPECT_FALSE(GetFunctionText(&g_CurDeviceData.MouseButtons[j]).IsEmpty()) << j;
        for (uint32_t j = 0; j < UsedKeys(g_CurDeviceData); ++j)
            EXPECT_FALSE(GetFunctionText(&g_CurDeviceData.Keys[j]).IsEmpty()) << j;
    }
}

TEST_F(SampleDataTest, IdFileHoldsTwoReceivers) {
    std::string bytes = qxtest::ReadFileBytes(DataDir() + L"id.dat");
    ASSERT_GE(bytes.size(), 4u);
    uint32_t count = 0;
    memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(2u, count);
    ASSERT_EQ(4u + 4u * count, bytes.size());
    std::set<uint32_t> ids;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        memcpy(&id, bytes.data() + 4 + 4 * i, 4);
        EXPECT_NE(0u, id >> 16) << "vendor id";
        EXPECT_NE(0u, id & 0xFFFF) << "product id";
        EXPECT_TRUE(ids.insert(id).second) << "receiver ids are distinct";
    }
}

}  // namespace
