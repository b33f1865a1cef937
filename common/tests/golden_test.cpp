// The golden request vectors parse, are consistent with the contract, and
// their Win32 error column is what the system makes of each NTSTATUS.
#include <windows.h>
#include <winternl.h>

#include <gtest/gtest.h>

#include <set>

#include "golden.h"
#include "golden_ioctl_text.h"
#include "qxioctl.h"

namespace {

// EXPECT rather than ASSERT, so a parse error is reported but the test still runs on the rows read
// before it.
std::vector<qxgolden::Vector> Load() {
    std::string error;
    auto v = qxgolden::Parse(kQxGoldenIoctlText, &error);
    EXPECT_EQ(error, "");
    return v;
}

// At least 40 rows; the set's insert returns false in second for a name already seen.
TEST(Golden, ParsesEveryLineWithUniqueNames) {
    auto vectors = Load();
    ASSERT_GE(vectors.size(), 40u);
    std::set<std::string> names;
    for (const auto& v : vectors) EXPECT_TRUE(names.insert(v.name).second) << v.name;
}

// Only rows whose code has an index count; all seventeen indices must appear.
TEST(Golden, CoversEveryControlCode) {
    std::set<int> seen;
    for (const auto& v : Load()) {
        int n = QxControlCodeIndex(v.code);
        if (n >= 0) seen.insert(n);
    }
    EXPECT_EQ(seen.size(), QX_IOCTL_COUNT);
}

// Both directions: an unlisted code must give NOT_SUPPORTED, and NOT_SUPPORTED must come only from
// unlisted codes.
TEST(Golden, UnlistedCodesAreNotSupported) {
    for (const auto& v : Load()) {
        if (!QxIsControlCode(v.code)) {
            EXPECT_EQ(v.status, QX_STATUS_NOT_SUPPORTED) << v.name;
        }
        if (v.status == QX_STATUS_NOT_SUPPORTED) {
            EXPECT_FALSE(QxIsControlCode(v.code)) << v.name;
        }
    }
}

TEST(Golden, FailuresReturnNoInformation) {
    for (const auto& v : Load()) {
        if (v.status != QX_STATUS_SUCCESS) {
            EXPECT_EQ(v.information, 0u) << v.name;
        }
        if (v.status == QX_STATUS_SUCCESS) {
            EXPECT_EQ(v.win32error, 0u) << v.name;
        }
        // Information never exceeds the output length, and an expected output, when given, has
        // exactly Information bytes.
        EXPECT_LE(v.information, v.outlen) << v.name;
        if (v.hasOutput) {
            EXPECT_EQ(v.output.size(), v.information) << v.name;
        }
    }
}

TEST(Golden, Win32ErrorIsTheSystemMappingOfTheStatus) {
    for (const auto& v : Load()) {
        if (v.status == QX_STATUS_SUCCESS) continue;
        // RtlNtStatusToDosError from winternl.h does the mapping, so the column is checked against
        // the system rather than restated.
        EXPECT_EQ(RtlNtStatusToDosError(static_cast<NTSTATUS>(v.status)), v.win32error)
            << v.name << " status 0x" << std::hex << v.status;
    }
}

TEST(Golden, NamedStatusesMapToTheDocumentedErrors) {
    struct { uint32_t status; ULONG error; } cases[] = {
        {QX_STATUS_NO_MEMORY, 8}, {QX_STATUS_NOT_SUPPORTED, 50},
        {QX_STATUS_DELETE_PENDING, 5}, {QX_STATUS_IO_TIMEOUT, 121}};
    // For example 0xC0000017 maps to 8 and 0xC00000BB to 50.
    for (auto c : cases) EXPECT_EQ(RtlNtStatusToDosError(static_cast<NTSTATUS>(c.status)), c.error);
}

TEST(Golden, MalformedTablesReportTheLine) {
    struct { const char* text; const char* error; } cases[] = {
        {"a fresh 0x222400 - 0 0 0\n", "line 1: expected 8 or 9 fields"},
        {"\n# c\na nowhere 0x222400 - 0 0 0 0\n", "line 3: unknown state"},
        {"a fresh zz - 0 0 0 0\n", "line 1: bad code"},
        {"a fresh 1 0g 0 0 0 0\n", "line 1: bad input bytes"},
        {"a fresh 1 abc 0 0 0 0\n", "line 1: bad input bytes"},
        {"a fresh 1 - x 0 0 0\n", "line 1: bad output length"},
        {"a fresh 1 - 0 0 0 0 q\n", "line 1: bad output bytes"},
    };
    for (auto c : cases) {
        std::string error;
        auto v = qxgolden::Parse(c.text, &error);
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(v.empty());
    }
    std::string error;
    // A well-formed row: "z3" gives three zero input bytes, "0102" the output {1, 2}, and 0x10
    // parses though it is no control code.
    auto v = qxgolden::Parse("a fresh 0x10 z3 4 0 0 0 0102\n", &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].bytes, std::vector<uint8_t>(3, 0));
    EXPECT_EQ(v[0].output, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(v[0].code, 0x10u);
}

}  // namespace
