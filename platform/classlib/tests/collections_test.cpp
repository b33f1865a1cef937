/*
 * Checks the array and list templates against expected contents. Table-driven cases apply one
 * operation to a fresh three-element container and compare the whole result, and lists are walked
 * both ways. Other tests cover zero-filled growth of plain records, adding an element taken from
 * the container itself while it reallocates, finding by index and value, and removal while
 * iterating. Out-of-range and empty access must raise the array-bounds fault, which
 * RaisesBoundsFault observes on a separate thread.
 */
#include "classlib/collections.h"
#include "classlib/cstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bounds_fault.h"

namespace {

struct Record {  // a plain record, as the settings keep them
    int id;
    WCHAR name[8];
    BYTE pad;
};

// Copies the array into a vector through operator[], so one EXPECT_EQ compares a whole result.
template <class A>
std::vector<int> Items(const A& a) {
    std::vector<int> v;
    for (INT_PTR i = 0; i < a.GetSize(); ++i) v.push_back(a[i]);
    return v;
}

// Inserting 8 at index 5 of three elements first pads indexes 3 and 4 with zero. Append self must
// read its source before the copy grows it.
TEST(CArray, InsertRemoveTable) {
    struct Case {
        const char* what;
        void (*op)(CArray<int, int>&);
        std::vector<int> expect;
    } cases[] = {
        {"add", [](CArray<int, int>& a) { a.Add(4); }, {1, 2, 3, 4}},
        {"insert front", [](CArray<int, int>& a) { a.InsertAt(0, 9); }, {9, 1, 2, 3}},
        {"insert middle x2", [](CArray<int, int>& a) { a.InsertAt(1, 7, 2); }, {1, 7, 7, 2, 3}},
        {"insert past end zero-fills", [](CArray<int, int>& a) { a.InsertAt(5, 8); }, {1, 2, 3, 0, 0, 8}},
        {"remove first", [](CArray<int, int>& a) { a.RemoveAt(0); }, {2, 3}},
        {"remove two", [](CArray<int, int>& a) { a.RemoveAt(1, 2); }, {1}},
        {"grow", [](CArray<int, int>& a) { a.SetSize(5); }, {1, 2, 3, 0, 0}},
        {"shrink", [](CArray<int, int>& a) { a.SetSize(1); }, {1}},
        {"set at grow", [](CArray<int, int>& a) { a.SetAtGrow(4, 5); }, {1, 2, 3, 0, 5}},
        {"remove all", [](CArray<int, int>& a) { a.RemoveAll(); }, {}},
        {"append self", [](CArray<int, int>& a) { a.Append(a); }, {1, 2, 3, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        CArray<int, int> a;
        for (int v : {1, 2, 3}) a.Add(v);
        c.op(a);
        EXPECT_EQ(c.expect, Items(a)) << c.what;
        EXPECT_EQ(static_cast<INT_PTR>(c.expect.size()) - 1, a.GetUpperBound()) << c.what;
    }
}

// SetSize must zero every byte of new elements, padding included. ElementAt must return the stored
// element itself, at GetData() plus the index.
TEST(CArray, RecordsStartZeroAndCopyWhole) {
    CArray<Record, Record> a;
    a.SetSize(3);
    for (INT_PTR i = 0; i < a.GetSize(); ++i) {
        const BYTE* b = reinterpret_cast<const BYTE*>(&a[i]);
        for (size_t k = 0; k < sizeof(Record); ++k) ASSERT_EQ(0, b[k]);
    }
    Record r = {};
    r.id = 5;
    lstrcpyW(r.name, L"five");
    a.SetAt(1, r);
    EXPECT_EQ(5, a.GetAt(1).id);
    a.ElementAt(2).id = 6;
    EXPECT_EQ(6, a[2].id);
    EXPECT_EQ(a.GetData() + 1, &a.ElementAt(1));
}

// a[0] is a reference into the array's own storage, and 50 adds force reallocations, yet the last
// copy must still read first. b must keep its 52 strings after a is emptied.
TEST(CArray, AddingOwnElementWhileGrowingIsSafe) {
    CArray<CString, const CString&> a;
    a.Add(CString(L"first"));
    for (int i = 0; i < 50; ++i) a.Add(a[0]);  // reallocates while e points inside
    EXPECT_EQ(51, a.GetSize());
    EXPECT_STREQ(L"first", (LPCWSTR)a[50]);
    a.InsertAt(0, a[10]);
    EXPECT_STREQ(L"first", (LPCWSTR)a[0]);
    CArray<CString, const CString&> b;
    b.Copy(a);
    a.RemoveAll();
    EXPECT_EQ(52, b.GetSize());
}

// RemoveAt(0, 2) on one element runs past the end and must fault, while RemoveAt(0) is valid.
TEST(CArray, OutOfRangeRaises) {
    CArray<int, int> a;
    a.Add(1);
    EXPECT_TRUE(RaisesBoundsFault([&] { (void)a[1]; }));
    EXPECT_TRUE(RaisesBoundsFault([&] { (void)a.GetAt(-1); }));
    EXPECT_TRUE(RaisesBoundsFault([&] { a.RemoveAt(0, 2); }));
    EXPECT_FALSE(RaisesBoundsFault([&] { a.RemoveAt(0); }));
}

// GetNext returns the element at p and moves p on, reaching null after the tail.
std::vector<int> Walk(const CList<int, int>& l) {
    std::vector<int> v;
    for (POSITION p = l.GetHeadPosition(); p;) v.push_back(l.GetNext(p));
    return v;
}

TEST(CList, InsertRemoveTable) {
    struct Case {
        const char* what;
        void (*op)(CList<int, int>&);
        std::vector<int> expect;
    } cases[] = {
        {"add tail", [](CList<int, int>& l) { l.AddTail(4); }, {1, 2, 3, 4}},
        {"add head", [](CList<int, int>& l) { l.AddHead(0); }, {0, 1, 2, 3}},
        {"insert after middle", [](CList<int, int>& l) { l.InsertAfter(l.FindIndex(1), 9); }, {1, 2, 9, 3}},
        {"insert after tail", [](CList<int, int>& l) { l.InsertAfter(l.GetTailPosition(), 9); }, {1, 2, 3, 9}},
        {"insert after null", [](CList<int, int>& l) { l.InsertAfter(nullptr, 9); }, {1, 2, 3, 9}},
        {"insert before head", [](CList<int, int>& l) { l.InsertBefore(l.GetHeadPosition(), 9); }, {9, 1, 2, 3}},
        {"remove head", [](CList<int, int>& l) { l.RemoveAt(l.FindIndex(0)); }, {2, 3}},
        {"remove middle", [](CList<int, int>& l) { l.RemoveAt(l.FindIndex(1)); }, {1, 3}},
        {"remove tail", [](CList<int, int>& l) { l.RemoveAt(l.GetTailPosition()); }, {1, 2}},
        {"set at", [](CList<int, int>& l) { l.SetAt(l.FindIndex(2), 7); }, {1, 2, 7}},
        {"remove head value", [](CList<int, int>& l) { EXPECT_EQ(1, l.RemoveHead()); }, {2, 3}},
        {"remove tail value", [](CList<int, int>& l) { EXPECT_EQ(3, l.RemoveTail()); }, {1, 2}},
        {"remove all", [](CList<int, int>& l) { l.RemoveAll(); }, {}},
        {"empty then reuse",
         [](CList<int, int>& l) {
             while (!l.IsEmpty()) l.RemoveHead();
             l.AddTail(5);
         },
         {5}},
    };
    for (const auto& c : cases) {
        CList<int, int> l(2);  // small blocks: several allocations
        for (int v : {1, 2, 3}) l.AddTail(v);
        c.op(l);
        EXPECT_EQ(c.expect, Walk(l)) << c.what;
        EXPECT_EQ(static_cast<INT_PTR>(c.expect.size()), l.GetCount()) << c.what;
        // Walking backwards sees the same elements.
        std::vector<int> back;
        // GetPrev walks from the tail. Inserting at the front rebuilds head-to-tail order for the
        // comparison.
        for (POSITION p = l.GetTailPosition(); p;) back.insert(back.begin(), l.GetPrev(p));
        EXPECT_EQ(c.expect, back) << c.what;
    }
}

TEST(CList, FindIndexAndFind) {
    CList<int, int> l;
    for (int v : {5, 6, 5}) l.AddTail(v);
    // FindIndex gives null outside 0 to count minus one. Find with a start position searches after
    // it, so the second 5 is found at the tail.
    EXPECT_EQ(nullptr, l.FindIndex(3));
    EXPECT_EQ(nullptr, l.FindIndex(-1));
    EXPECT_EQ(6, l.GetAt(l.FindIndex(1)));
    POSITION first = l.Find(5);
    EXPECT_EQ(l.GetHeadPosition(), first);
    EXPECT_EQ(l.GetTailPosition(), l.Find(5, first));
    EXPECT_EQ(nullptr, l.Find(7));
}

TEST(CList, RecordsByReferenceAcrossManyBlocks) {
    CList<Record, Record&> l(10);
    for (int i = 0; i < 35; ++i) {
        Record r = {};
        r.id = i;
        l.AddTail(r);
    }
    // Remove every even one while walking.
    for (POSITION p = l.GetHeadPosition(); p;) {
        // cur is kept because GetNext has already moved p on, so removing cur leaves the walk
        // valid. Of ids 0 to 34, the 17 odd ones remain: 1 first and 33 last.
        POSITION cur = p;
        Record& r = l.GetNext(p);
        if (r.id % 2 == 0) l.RemoveAt(cur);
    }
    EXPECT_EQ(17, l.GetCount());
    EXPECT_EQ(1, l.GetHead().id);
    EXPECT_EQ(33, l.GetTail().id);
    CList<CString, const CString&> s;
    s.AddTail(CString(L"a"));
    s.AddTail(s.GetHead());  // element taken from the list itself
    EXPECT_STREQ(L"a", (LPCWSTR)s.GetTail());
}

TEST(CList, EmptyAccessRaises) {
    CList<int, int> l;
    EXPECT_TRUE(RaisesBoundsFault([&] { (void)l.GetHead(); }));
    EXPECT_TRUE(RaisesBoundsFault([&] { l.RemoveTail(); }));
    // A null position must fault like any other access to the empty list.
    EXPECT_TRUE(RaisesBoundsFault([&] { l.RemoveAt(nullptr); }));
}

}  // namespace
