// The filter builder and the dispatchers must agree: whatever input a
// reassignment makes the driver swallow comes back as an event word that runs
// the reassigned button, on every kind of model. The words and which of them
// the driver swallows follow the driver contract (common/qxioctl.h), not the
// builder's or the dispatchers' own tables, so a row missing or wrong in
// either shows here as a lost button.
#include <devlink/dispatch.h>
#include <devlink/driverlink.h>
#include <devlink/filters.h>
#include <qxtest/qxtest.h>

#include <set>
#include <sstream>
#include <tuple>
#include <vector>

namespace {

// One word the driver can queue, and whether the filters make it swallow the
// input behind it (only swallowed input is reported).
struct DriverWord {
    DWORD word;
    bool (*swallowed)(const QxFilterSet& f, DWORD word);
};

bool ButtonSwallowed(const QxFilterSet& f, DWORD word) {
    // The mask's five button bits are in the report's order.
    return (f.msMask & MSFILTER_BUTTONS & word) != 0;
}
bool WheelTiltSwallowed(const QxFilterSet& f, DWORD word) {
    switch (word) {
    case EVT_WHEEL_UP: return (f.msMask & MSFILTER_WHEEL_UP) != 0;
    case EVT_WHEEL_DOWN: return (f.msMask & MSFILTER_WHEEL_DOWN) != 0;
    case EVT_TILT_LEFT: return (f.msMask & MSFILTER_TILT_LEFT) != 0;
    case EVT_TILT_RIGHT: return (f.msMask & MSFILTER_TILT_RIGHT) != 0;
    default: return false;
    }
}
bool ConsumerSwallowed(const QxFilterSet& f, DWORD word) {
    return (f.kbMask & QxConsumerUsageBit(static_cast<uint16_t>(word & EVT_CONSUMER_USAGE_MASK))) != 0;
}
bool ComboSwallowed(const QxFilterSet& f, DWORD word) {
    // The key table then holds the entries of exactly these bits.
    for (unsigned bit = 0; bit < 14; ++bit)
        if ((f.fxBits & (1u << bit)) && (EVT_COMBO_KEY | FxBitEntry(bit)) == word) return true;
    return false;
}

std::vector<DriverWord> EveryDriverWord() {
    std::vector<DriverWord> words;
    for (unsigned bit = 0; bit < 5; ++bit) words.push_back({1u << bit, ButtonSwallowed});
    for (DWORD w : {EVT_WHEEL_UP, EVT_WHEEL_DOWN, EVT_TILT_LEFT, EVT_TILT_RIGHT})
        words.push_back({w, WheelTiltSwallowed});
    for (const QX_CONSUMER_USAGE_BIT& u : kQxConsumerUsageBits)
        for (unsigned usage = u.first; usage <= u.last; ++usage)
            words.push_back({QxMakeConsumerEvent(static_cast<uint16_t>(usage)), ConsumerSwallowed});
    for (unsigned bit = 0; bit < 14; ++bit) words.push_back({EVT_COMBO_KEY | FxBitEntry(bit), ComboSwallowed});
    return words;
}

// What the main window does with one word on a fresh state: keyboard side
// first, then the mouse side.
std::vector<QxDispatchRun> Dispatch(DWORD word, BYTE type, const QxModelView& view) {
    std::vector<QxDispatchRun> runs;
    QxDispatchResult r;
    if (DispatchesKeyboard(type)) DecideKeyboardEvent(word, view, r);
    QxDispatchState state;
    if (DispatchesMouse(type)) DecideMouseEvent(word, view.deviceId, view, state, 100000, r);
    for (int i = 0; i < r.count; ++i) runs.push_back(r.runs[i]);
    return runs;
}

QxModelView OneButton(DWORD id, QxButtonList list, BYTE type, BYTE function) {
    QxModelView v;
    v.deviceId = id;
    if (list == QX_LIST_MOUSE)
        v.mouse[v.mouseCount++] = QxButtonPair{type, function};
    else
        v.keys[v.keyCount++] = QxButtonPair{type, function};
    return v;
}

}  // namespace

TEST(FiltersAndDispatch, EveryInputAReassignmentSwallowsRunsTheReassignedButton) {
    const std::vector<DriverWord> words = EveryDriverWord();
    const DWORD models[] = {0x100, 0x9060, 0x9070, 0x9080, 0xAAA1, QX_WHEEL_HOLDOFF_MODEL};
    // (model, list, default code, word) that a reassignment made the driver swallow.
    std::set<std::tuple<DWORD, int, int, DWORD>> checked;
    for (DWORD id : models) {
        for (BYTE type = 1; type <= 3; ++type) {
            for (int osKind : {5, 6}) {
                for (QxButtonList list : {QX_LIST_MOUSE, QX_LIST_KEYS}) {
                    for (int code = 1; code <= 157; ++code) {
                        BYTE c = static_cast<BYTE>(code);
                        QxModelView atDefault = OneButton(id, list, c, c);
                        QxModelView reassigned = OneButton(id, list, c, c == 20 ? 21 : 20);
                        QxFilterSet before = BuildDriverFilters(atDefault, type, osKind);
                        QxFilterSet after = BuildDriverFilters(reassigned, type, osKind);
                        for (const DriverWord& w : words) {
                            if (!w.swallowed(after, w.word) || w.swallowed(before, w.word)) continue;
                            std::ostringstream where;
                            where << std::hex << "model 0x" << id << " type " << int(type) << " os " << osKind
                                  << (list == QX_LIST_MOUSE ? " mouse" : " key") << " default 0x" << code
                                  << " word 0x" << w.word;
                            SCOPED_TRACE(where.str());
                            auto runs = Dispatch(w.word, type, reassigned);
                            ASSERT_EQ(runs.size(), 1u);
                            EXPECT_EQ(runs[0].list, list);
                            EXPECT_EQ(runs[0].index, 0);
                            checked.insert(std::make_tuple(id, static_cast<int>(list), code, w.word));
                        }
                    }
                }
            }
        }
    }
    // Not vacuous: the cases the builder and the dispatch describe are among them.
    const std::tuple<DWORD, int, int, DWORD> expected[] = {
        {0x100, QX_LIST_MOUSE, 1, 0x01},         {0x100, QX_LIST_MOUSE, 4, 0x10},
        {0x100, QX_LIST_MOUSE, 5, 0x08},         {0x100, QX_LIST_MOUSE, 9, EVT_WHEEL_UP},
        {0x100, QX_LIST_MOUSE, 35, 0x50005708},  {0x100, QX_LIST_KEYS, 0x73, 0x400000E2},
        {0x100, QX_LIST_KEYS, 0x04, 0x40000225}, {0x9070, QX_LIST_KEYS, 0x74, 0x50004400},
        {0xAAA1, QX_LIST_KEYS, 0x66, 0x50003A00}, {QX_WHEEL_HOLDOFF_MODEL, QX_LIST_MOUSE, 10, EVT_WHEEL_DOWN},
    };
    for (const auto& e : expected)
        EXPECT_TRUE(checked.count(e)) << std::hex << std::get<0>(e) << " " << std::get<2>(e) << " " << std::get<3>(e);
    // 7 mouse buttons and 2 zoom combinations, 20 keys with a usage, 21 Fx keys.
    EXPECT_GE(checked.size(), 50u);
}

TEST(FiltersAndDispatch, AlwaysSwallowedInputsRunTheirButtonAtItsDefault) {
    // Tilt, task select and the receiver keys are swallowed whatever the
    // settings; the model's button for them runs even when not reassigned.
    struct Row {
        BYTE type;
        QxButtonList list;
        BYTE code;
        DWORD word;
    } rows[] = {
        {1, QX_LIST_MOUSE, 16, EVT_TILT_LEFT},   {1, QX_LIST_MOUSE, 17, EVT_TILT_RIGHT},
        {1, QX_LIST_MOUSE, 8, 0x400001A2},       {1, QX_LIST_MOUSE, 87, 0x40002003},
        {1, QX_LIST_MOUSE, 86, 0x40002103},      {2, QX_LIST_KEYS, 57, 0x40000308},
        {2, QX_LIST_KEYS, 56, 0x4000030D},       {3, QX_LIST_MOUSE, 16, EVT_TILT_LEFT},
    };
    QxFilterSet none = BuildDriverFilters(QxModelView{}, 3, 6);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << "word 0x" << r.word);
        QxModelView v = OneButton(0x100, r.list, r.code, r.code);
        bool swallowed = r.word <= EVT_TILT_LEFT ? WheelTiltSwallowed(none, r.word) : ConsumerSwallowed(none, r.word);
        EXPECT_TRUE(swallowed);
        auto runs = Dispatch(r.word, r.type, v);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].list, r.list);
    }
}
