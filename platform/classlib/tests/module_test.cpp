// CStrings that cross a module boundary: the program hands its strings by
// reference to a DLL with its own copy of the library (as to the Popfold
// library), and either side may change or free a string the other made.
#include "classlib/classlib.h"

#include <gtest/gtest.h>

#include "module_side.h"

namespace {

struct Side {
    const char* name;
    void (*makeEmpty)(void*);
    void (*edit)(CString&, int);
    void (*watch)(const void*);
    int (*badFrees)();
};
const Side kProgram = {"program", LocalMakeEmpty, LocalEdit, LocalWatch, LocalBadFrees};
const Side kLibrary = {"library", ProbeMakeEmpty, ProbeEdit, ProbeWatch, ProbeBadFrees};

TEST(CStringAcrossModules, EmptyStringOfTheOtherModuleIsNeverFreed) {
    struct {
        const Side& maker;
        const Side& editor;
        int op;
        const wchar_t* expect;
    } cases[] = {
        {kProgram, kLibrary, kAssign, L"text"},  {kLibrary, kProgram, kAssign, L"text"},
        {kProgram, kLibrary, kAppend, L"text"},  {kLibrary, kProgram, kAppend, L"text"},
        {kProgram, kLibrary, kFormat, L"text"},  {kLibrary, kProgram, kFormat, L"text"},
        {kProgram, kLibrary, kEmpty, L""},       {kLibrary, kProgram, kEmpty, L""},
        {kProgram, kLibrary, kDestroy, nullptr}, {kLibrary, kProgram, kDestroy, nullptr},
    };
    for (const auto& c : cases) {
        alignas(CString) unsigned char raw[sizeof(CString)];
        c.maker.makeEmpty(raw);
        CString& s = *reinterpret_cast<CString*>(raw);
        // The empty string's header: its length and room come first.
        c.editor.watch(reinterpret_cast<const char*>(s.GetString()) - 2 * sizeof(int));
        c.editor.edit(s, c.op);
        EXPECT_EQ(0, c.editor.badFrees()) << c.maker.name << " made, " << c.editor.name << " op " << c.op;
        if (c.expect != nullptr) {
            EXPECT_STREQ(c.expect, s.GetString());
            c.maker.edit(s, kDestroy);  // a buffer of the editor, freed by the maker
        }
        c.editor.watch(nullptr);
    }
}

}  // namespace
