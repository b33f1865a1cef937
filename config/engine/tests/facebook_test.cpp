// The social-network functions with a fake Zipdock copied beside a
// pretended program, without one, and with one that lacks an entry point.
#include "engine_fixture.h"

#include <engine/FaceBookFunction.h>
#include <engine/executor.h>

#include <cstdio>

namespace {

class FaceBookTest : public EngineTest {
protected:
    void TearDown() override {
        // Freed before the base tear-down because each test loads its own module; m_hModule stays
        // null when loading failed, and then nothing is freed.
        if (faceBook.m_hModule) FreeLibrary(faceBook.m_hModule);
        EngineTest::TearDown();
    }
    // Puts a fake as "Zipdock.dll" in the temporary folder and loads it as
    // the program "QXConfig.exe" in that folder would.
    void LoadFake(const wchar_t* fake) {
        // The fake is copied under Zipdock's file name, so the choice of fake alone decides which
        // entry points the loaded module exports.
        ASSERT_TRUE(CopyFileW(qxtest::BesideProgram(fake).c_str(), dir.file(L"Zipdock.dll").c_str(), FALSE));
        std::wstring program = dir.file(L"QXConfig.exe");
        // The length passed is the exact character count of the path, as GetModuleFileNameW
        // reports it for a path that fitted its buffer.
        faceBook.LoadZipdockBeside(program.c_str(), static_cast<DWORD>(program.size()));
    }
    // Reads the call log kept inside the loaded fake through its extra export; with no module or
    // no such export it returns "<no fake>", so the comparison fails visibly.
    std::string Calls() {
        typedef const char*(__cdecl * PFN)();
        auto calls = reinterpret_cast<PFN>(
            reinterpret_cast<void*>(GetProcAddress(faceBook.m_hModule, "FakeZipdockCalls")));
        return calls ? calls() : "<no fake>";
    }
    // Builds the same "name(pointer);" text the fake notes for each call, so the expected and the
    // actual logs compare as plain strings.
    static std::string Call(const char* name, HWND hwnd) {
        char b[96];
        std::snprintf(b, sizeof b, "%s(%p);", name, static_cast<void*>(hwnd));
        return b;
    }
    qxtest::TempDir dir;
    CFaceBookFunction faceBook;
};

// The quick-access codes and the Zipdock entry each should call; code 133 lies between them but is
// a page code (see AddressesOfThePageCodes).
const struct { BYTE code; const char* entry; } kQuick[] = {
    {129, "OpenZoomOutWindow"}, {130, "OpenZoomInWindow"}, {131, "OpenSearchFriend"},
    {132, "OpenAllFriend"},     {134, "OpenAllMessage"},   {135, "OpenAllNotify"},
    {136, "OpenFriendAlign"}};

TEST_F(FaceBookTest, QuickAccessCallsZipdockWithTheWindowInFront) {
    LoadFake(L"engine_fake_zipdock.dll");
    ASSERT_TRUE(faceBook.m_hModule);
    HWND front = CreateWindowExW(0, L"Static", L"front", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    desk.foreground = front;
    std::string expected;
    for (const auto& q : kQuick) {
        // Each code goes through the executor rather than the method, so the code-to-entry mapping
        // is checked too; every entry gets the window in front at that moment.
        ExecuteAssignedFunction(Button(q.code), faceBook, nullptr);
        expected += Call(q.entry, front);
    }
    // No window in front: Zipdock is called with none.
    desk.foreground = nullptr;
    // Called directly after the foreground window is cleared: the window in front is read at call
    // time, and null is passed on as it is.
    faceBook.OpenAllFriend();
    expected += Call("OpenAllFriend", nullptr);
    EXPECT_EQ(Calls(), expected);
    // A Zipdock call is not accompanied by any desktop action such as opening a page or sending
    // input.
    EXPECT_TRUE(desk.All().empty());
    DestroyWindow(front);
}

// The partial fake lacks OpenAllNotify: the calls before and after it still reach Zipdock, and the
// missing one leaves nothing in the log.
TEST_F(FaceBookTest, MissingEntryPointDoesNothing) {
    LoadFake(L"engine_fake_zipdock_partial.dll");
    ASSERT_TRUE(faceBook.m_hModule);
    desk.foreground = nullptr;
    faceBook.OpenAllMessage();
    faceBook.OpenAllNotify();
    // m_pfnLast is null right after the missing entry, even though OpenAllMessage had just found
    // one.
    EXPECT_EQ(faceBook.m_pfnLast, nullptr);
    faceBook.OpenFriendAlign();
    EXPECT_EQ(Calls(), Call("OpenAllMessage", nullptr) + Call("OpenFriendAlign", nullptr));
}

TEST_F(FaceBookTest, WithoutZipdockQuickAccessDoesNothingAndPagesStillOpen) {
    std::wstring program = dir.file(L"QXConfig.exe");
    // No Zipdock.dll was copied into the folder, so loading fails and m_hModule stays null.
    faceBook.LoadZipdockBeside(program.c_str(), static_cast<DWORD>(program.size()));
    EXPECT_EQ(faceBook.m_hModule, nullptr);
    for (const auto& q : kQuick) ExecuteAssignedFunction(Button(q.code), faceBook, nullptr);
    EXPECT_TRUE(desk.All().empty());
    // Page codes 128 and 154 open through the desktop, which works without any module; the two
    // recorded calls carry their addresses.
    ExecuteAssignedFunction(Button(128), faceBook, nullptr);
    ExecuteAssignedFunction(Button(154), faceBook, nullptr);
    ASSERT_EQ(desk.calls.size(), 2u);
    EXPECT_EQ(desk.calls[0].file, std::wstring(QX_SOCIAL_BASE_URL_W) + L"");
    EXPECT_EQ(desk.calls[1].file, std::wstring(QX_SOCIAL_BASE_URL_W) + L"?sk=messages");
}

// Each refused call uses a path beside which a loadable Zipdock.dll lies; the last call with the
// exact count shows it loads, so only the count or the bare name caused each refusal.
TEST_F(FaceBookTest, OnlyAFullUntruncatedModulePathLoadsZipdock) {
    ASSERT_TRUE(CopyFileW(qxtest::BesideProgram(L"engine_fake_zipdock.dll").c_str(),
                          dir.file(L"Zipdock.dll").c_str(), FALSE));
    std::wstring program = dir.file(L"QXConfig.exe");
    // GetModuleFileNameW filled its whole buffer: the path may be cut.
    faceBook.LoadZipdockBeside(program.c_str(), MAX_PATH);
    EXPECT_EQ(faceBook.m_hModule, nullptr);
    // Zero is what GetModuleFileNameW returns when it fails.
    faceBook.LoadZipdockBeside(program.c_str(), 0);
    EXPECT_EQ(faceBook.m_hModule, nullptr);
    // A count that does not match the text.
    faceBook.LoadZipdockBeside(program.c_str(), static_cast<DWORD>(program.size() - 3));
    EXPECT_EQ(faceBook.m_hModule, nullptr);
    // A bare name: never searched for along the library path.
    faceBook.LoadZipdockBeside(L"QXConfig.exe", 12);
    EXPECT_EQ(faceBook.m_hModule, nullptr);
    faceBook.LoadZipdockBeside(program.c_str(), static_cast<DWORD>(program.size()));
    EXPECT_NE(faceBook.m_hModule, nullptr);
}

// LoadZipdock takes the running test program's own folder, where the fakes keep their own names,
// so no Zipdock.dll is found.
TEST_F(FaceBookTest, LoadZipdockLooksBesideTheRunningProgram) {
    // This test program's folder holds the fakes under their own names only.
    faceBook.LoadZipdock();
    EXPECT_EQ(faceBook.m_hModule, nullptr);
}

// GetFaceBookPageAddress maps each of the seven page codes to an address; quick-access codes and
// codes outside the table give null.
TEST(FaceBookPages, AddressesOfThePageCodes) {
    const struct { BYTE code; const wchar_t* address; } pages[] = {
        {128, QX_SOCIAL_BASE_URL_W L""},
        {133, QX_SOCIAL_BASE_URL_W L"?sk=messages"},
        {137, QX_SOCIAL_BASE_URL_W L"notes/"},
        {154, QX_SOCIAL_BASE_URL_W L"?sk=messages"},
        {155, QX_SOCIAL_BASE_URL_W L"?sk=events&ap=1"},
        {156, QX_SOCIAL_BASE_URL_W L"?sk=messages#!/?sk=media"},
        {157, QX_SOCIAL_BASE_URL_W L"?sk=media"}};
    for (const auto& p : pages) {
        // The ASSERT stops before EXPECT_STREQ would compare a null result.
        ASSERT_TRUE(GetFaceBookPageAddress(p.code)) << int(p.code);
        EXPECT_STREQ(GetFaceBookPageAddress(p.code), p.address) << int(p.code);
    }
    // Neighbours of the page codes: 127 and 129 around 128, 136 and 138 around 137, 153 and 158
    // around 154 to 157, plus both ends of the byte range.
    for (int code : {0, 127, 129, 136, 138, 153, 158, 255})
        EXPECT_EQ(GetFaceBookPageAddress(static_cast<BYTE>(code)), nullptr) << code;
}

}  // namespace
