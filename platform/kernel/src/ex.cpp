// Pool with tags and leak tracking, MDLs, debug output, assertions, strings
// and the security descriptor routines.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim_internal.h"

namespace simk {
namespace detail {

// Per-block bookkeeping kept for every live pool allocation; type holds the full POOL_TYPE value
// as passed in, while size is the caller's byte count without the guard bytes.
struct PoolRecord {
    uint32_t tag;
    size_t size;
    int type;
};
// The map is keyed by block start address and is ordered, so PoolRangeKnown can find the block
// that contains an arbitrary address with one upper_bound lookup.
static std::map<const uint8_t*, PoolRecord>& Pool() {
    static std::map<const uint8_t*, PoolRecord> m;
    return m;
}
// Counts successful allocations since the last ForgetPool; frees never decrement it.
static uint64_t g_poolAllocations = 0;
// Byte written over every new block, so code that reads pool it never initialized sees a fixed
// pattern; SetPoolFill changes it and ForgetPool restores it.
static uint8_t g_poolFill = 0xCD;
// MDLs handed out by IoAllocateMdl and not yet freed; IoFreeMdl rejects any pointer not in this
// set.
static std::set<PMDL>& Mdls() {
    static std::set<PMDL> s;
    return s;
}

// Returns true when p lies inside a live block, and sets *inside to whether all len bytes fit in
// it. Example: block at 0x1000 of 16 bytes, p = 0x1008: len 8 ends at 0x1010 and fits, len 9 does
// not.
bool PoolRangeKnown(const void* p, size_t len, bool* inside) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto* b = static_cast<const uint8_t*>(p);
    // upper_bound gives the first block starting after b, so the one before it is the only block
    // that can contain b.
    auto it = Pool().upper_bound(b);
    if (it == Pool().begin()) return false;
    --it;
    // b must lie below the block end; a zero-size block has no bytes, so only its exact start
    // address is accepted.
    if (b >= it->first + it->second.size && !(it->second.size == 0 && b == it->first)) return false;
    if (inside) *inside = b + len <= it->first + it->second.size;
    return true;
}

// Only exact block starts match; an interior pointer or unknown address yields 0, the same as a
// zero-byte block.
size_t PoolBlockSize(const void* p) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto it = Pool().find(static_cast<const uint8_t*>(p));
    return it == Pool().end() ? 0 : it->second.size;
}

// Releases every outstanding block and MDL and resets the counters, so any pointer the code under
// test still holds becomes invalid after this call.
void ForgetPool() {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    for (auto& kv : Pool()) free(const_cast<uint8_t*>(kv.first));
    Pool().clear();
    for (PMDL m : Mdls()) free(m);
    Mdls().clear();
    g_poolAllocations = 0;
    g_poolFill = 0xCD;
}

// Builds the textual SID form: the six authority bytes are read high byte first into one number.
// Example: authority bytes 0,0,0,0,0,5 with one sub-authority 32 give "S-1-5-32". A null SID or a
// revision other than 1 gives "S-?".
std::string SidString(PSID psid) {
    auto* sid = static_cast<SID*>(psid);
    if (!sid || sid->Revision != 1) return "S-?";
    uint64_t auth = 0;
    for (int i = 0; i < 6; ++i) auth = (auth << 8) | sid->IdentifierAuthority.Value[i];
    std::string s = Format("S-1-%llu", static_cast<unsigned long long>(auth));
    for (int i = 0; i < sid->SubAuthorityCount; ++i) s += Format("-%lu", static_cast<unsigned long>(sid->SubAuthority[i]));
    return s;
}

// Allocates kGuardBytes extra past the n usable bytes and fills them with kGuardByte; even n = 0
// gets the guard.
void* GuardedAlloc(size_t n) {
    auto* p = static_cast<uint8_t*>(malloc(n + kGuardBytes));
    if (p) memset(p + n, kGuardByte, kGuardBytes);
    return p;
}

// Checks the guard bytes that GuardedAlloc placed right after the n usable bytes; any changed byte
// means something wrote past the block.
bool GuardIntact(const void* p, size_t n) {
    auto* g = static_cast<const uint8_t*>(p) + n;
    for (size_t i = 0; i < kGuardBytes; ++i)
        if (g[i] != kGuardByte) return false;
    return true;
}

// Renders a pool tag as four characters, lowest byte first, with non-printable bytes shown as '.'.
static std::string TagText(uint32_t tag) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>((tag >> (8 * i)) & 0xFF);
        s += (c >= 0x20 && c < 0x7F) ? c : '.';
    }
    return s;
}

// Scans every live block, not just freed ones, and reports each overrun through Violation without
// releasing anything.
void CheckPoolGuards() {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    for (auto& kv : Pool())
        if (!GuardIntact(kv.first, kv.second.size))
            Violation(Format("pool block of tag '%s' (%llu bytes) written past its end", TagText(kv.second.tag).c_str(),
                             static_cast<unsigned long long>(kv.second.size)));
}

}  // namespace detail

uint64_t PoolAllocationCount() {
    std::lock_guard<std::recursive_mutex> g(detail::StateLock());
    return detail::g_poolAllocations;
}

// Affects only blocks allocated after the call; existing blocks keep their contents.
void SetPoolFill(uint8_t byte) {
    std::lock_guard<std::recursive_mutex> g(detail::StateLock());
    detail::g_poolFill = byte;
}

// Returns a copy taken under the lock, so the caller can inspect it while other threads keep
// allocating.
std::vector<PoolBlock> OutstandingPool() {
    std::lock_guard<std::recursive_mutex> g(detail::StateLock());
    std::vector<PoolBlock> v;
    for (auto& kv : detail::Pool()) v.push_back(PoolBlock{kv.second.tag, kv.second.size, kv.second.type});
    return v;
}

// Counts through a fresh snapshot from OutstandingPool rather than holding the lock itself.
size_t OutstandingPoolWithTag(uint32_t tag) {
    size_t n = 0;
    for (auto& b : OutstandingPool())
        if (b.tag == tag) ++n;
    return n;
}

int64_t OutstandingMdls() {
    std::lock_guard<std::recursive_mutex> g(detail::StateLock());
    return static_cast<int64_t>(detail::Mdls().size());
}

std::vector<std::string> DebugOutput() {
    std::lock_guard<std::recursive_mutex> g(detail::StateLock());
    return detail::DebugLog();
}
void ClearDebugOutput() {
    std::lock_guard<std::recursive_mutex> g(detail::StateLock());
    detail::DebugLog().clear();
}
std::vector<std::string> Assertions() {
    std::lock_guard<std::recursive_mutex> g(detail::StateLock());
    return detail::AssertionLog();
}
std::vector<std::string> Violations() {
    std::lock_guard<std::recursive_mutex> g(detail::StateLock());
    return detail::ViolationLog();
}
void ClearViolations() {
    std::lock_guard<std::recursive_mutex> g(detail::StateLock());
    detail::ViolationLog().clear();
}

}  // namespace simk

using namespace simk::detail;
using simk::Fault;

// ------------------------------------------------------------ pool

extern "C" PVOID NTAPI ExAllocatePoolWithTag(POOL_TYPE PoolType, SIZE_T NumberOfBytes, ULONG Tag) {
    // The low bit of POOL_TYPE selects paged or non-paged, so variants that set higher bits are
    // classified by their base type.
    int base = static_cast<int>(PoolType) & 1;  // 0 non-paged, 1 paged
    // Paged pool may fault, so it is only allowed up to APC_LEVEL; any pool above DISPATCH_LEVEL
    // is checked on the next line.
    if (base == PagedPool && ThreadIrql() > APC_LEVEL)
        Violation(Format("paged pool allocated at IRQL %d", ThreadIrql()));
    if (ThreadIrql() > DISPATCH_LEVEL) Violation(Format("pool allocated at IRQL %d", ThreadIrql()));
    // The injected failure is keyed by tag, so a test can make only one tag's allocations fail.
    if (ShouldFail(Fault::PoolAllocation, Tag)) return nullptr;
    // Requests above 2^31 bytes fail with null before malloc is tried.
    if (NumberOfBytes > (SIZE_T(1) << 31)) return nullptr;
    auto* p = static_cast<uint8_t*>(GuardedAlloc(NumberOfBytes));
    if (!p) return nullptr;
    // The lock is taken only after malloc succeeds; the fill byte and the map are both read or
    // changed under it.
    std::lock_guard<std::recursive_mutex> g(StateLock());
    memset(p, g_poolFill, NumberOfBytes);
    Pool()[p] = PoolRecord{Tag, NumberOfBytes, static_cast<int>(PoolType)};
    ++g_poolAllocations;
    return p;
}

extern "C" PVOID NTAPI ExAllocatePool(POOL_TYPE PoolType, SIZE_T NumberOfBytes) {
    // Untagged allocations are recorded under a fixed tag, so they still appear in OutstandingPool
    // and can be counted.
    return ExAllocatePoolWithTag(PoolType, NumberOfBytes, 0x656E6F4E /* "None" */);
}

extern "C" PVOID NTAPI ExAllocatePoolWithQuotaTag(POOL_TYPE PoolType, SIZE_T NumberOfBytes, ULONG Tag) {
    return ExAllocatePoolWithTag(PoolType, NumberOfBytes, Tag);
}

// Validates the free against the pool map before releasing memory: null, unknown or already freed
// pointers are reported and left alone, so nothing is freed twice.
extern "C" VOID NTAPI ExFreePoolWithTag(PVOID P, ULONG Tag) {
    if (ThreadIrql() > DISPATCH_LEVEL) Violation(Format("pool freed at IRQL %d", ThreadIrql()));
    if (!P) {
        Violation("ExFreePool of a null pointer");
        return;
    }
    std::lock_guard<std::recursive_mutex> g(StateLock());
    auto it = Pool().find(static_cast<const uint8_t*>(P));
    if (it == Pool().end()) {
        Violation("ExFreePool of memory that is no live pool block (freed twice?)");
        return;
    }
    // A tag of 0, as passed by ExFreePool, skips the tag check.
    if (Tag != 0 && Tag != it->second.tag)
        Violation(Format("ExFreePoolWithTag with tag 0x%08lx for a block of tag 0x%08lx", static_cast<unsigned long>(Tag),
                         static_cast<unsigned long>(it->second.tag)));
    if (!GuardIntact(P, it->second.size))
        Violation(Format("pool block of tag '%s' (%llu bytes) written past its end", TagText(it->second.tag).c_str(),
                         static_cast<unsigned long long>(it->second.size)));
    // Overwrites the block with 0xDD before release; the entry is erased before free so the map
    // never holds a released address.
    memset(P, 0xDD, it->second.size);
    Pool().erase(it);
    free(P);
}

extern "C" VOID NTAPI ExFreePool(PVOID P) { ExFreePoolWithTag(P, 0); }

// ------------------------------------------------------------ MDLs

extern "C" PMDL NTAPI IoAllocateMdl(PVOID VirtualAddress, ULONG Length, BOOLEAN SecondaryBuffer, BOOLEAN ChargeQuota,
                                    PIRP Irp) {
    (void)ChargeQuota;
    // When the MDL fault is injected the call returns null before allocating or touching the IRP.
    if (ShouldFail(Fault::MdlAllocation)) return nullptr;
    // calloc zeroes the header, so MdlFlags and MappedSystemVa start clear; room for two
    // page-frame entries follows the MDL.
    auto* mdl = static_cast<PMDL>(calloc(1, sizeof(MDL) + 2 * sizeof(PFN_NUMBER)));
    if (!mdl) return nullptr;
    auto va = reinterpret_cast<ULONG_PTR>(VirtualAddress);
    mdl->Size = sizeof(MDL) + 2 * sizeof(PFN_NUMBER);
    // Splits the address into page start and offset. Example: with a page size of 0x1000, address
    // 0x12345 gives StartVa 0x12000 and ByteOffset 0x345.
    mdl->StartVa = reinterpret_cast<PVOID>(va & ~static_cast<ULONG_PTR>(PAGE_SIZE - 1));
    mdl->ByteOffset = static_cast<ULONG>(va & (PAGE_SIZE - 1));
    mdl->ByteCount = Length;
    mdl->Process = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(StateLock());
        Mdls().insert(mdl);
    }
    // Only a primary MDL is attached to the IRP; a secondary buffer leaves Irp->MdlAddress
    // untouched.
    if (Irp && !SecondaryBuffer) Irp->MdlAddress = mdl;
    return mdl;
}

extern "C" VOID NTAPI IoFreeMdl(PMDL Mdl) {
    std::lock_guard<std::recursive_mutex> g(StateLock());
    // erase returns 0 for a pointer not in the set; such an MDL is reported and not freed.
    if (!Mdls().erase(Mdl)) {
        Violation("IoFreeMdl of an unknown MDL");
        return;
    }
    free(Mdl);
}

extern "C" VOID NTAPI MmBuildMdlForNonPagedPool(PMDL MemoryDescriptorList) {
    MemoryDescriptorList->MdlFlags |= MDL_SOURCE_IS_NONPAGED_POOL;
    // StartVa plus ByteOffset gives back the exact address passed to IoAllocateMdl.
    MemoryDescriptorList->MappedSystemVa =
        static_cast<uint8_t*>(MemoryDescriptorList->StartVa) + MemoryDescriptorList->ByteOffset;
}

extern "C" VOID NTAPI MmProbeAndLockPages(PMDL MemoryDescriptorList, KPROCESSOR_MODE AccessMode,
                                          LOCK_OPERATION Operation) {
    (void)AccessMode;
    (void)Operation;
    // Only the flag is set; MmMapLockedPagesSpecifyCache checks it before mapping.
    MemoryDescriptorList->MdlFlags |= MDL_PAGES_LOCKED;
}

extern "C" VOID NTAPI MmUnlockPages(PMDL MemoryDescriptorList) { MemoryDescriptorList->MdlFlags &= ~MDL_PAGES_LOCKED; }

extern "C" PVOID NTAPI MmMapLockedPagesSpecifyCache(PMDL MemoryDescriptorList, KPROCESSOR_MODE AccessMode,
                                                    MEMORY_CACHING_TYPE CacheType, PVOID BaseAddress,
                                                    ULONG BugCheckOnFailure, MM_PAGE_PRIORITY Priority) {
    (void)AccessMode;
    (void)CacheType;
    (void)BaseAddress;
    (void)Priority;
    if (ThreadIrql() > DISPATCH_LEVEL) Violation(Format("MmMapLockedPagesSpecifyCache at IRQL %d", ThreadIrql()));
    // Any of locked, built from non-paged pool, or partial counts as mappable.
    if (!(MemoryDescriptorList->MdlFlags & (MDL_PAGES_LOCKED | MDL_SOURCE_IS_NONPAGED_POOL | MDL_PARTIAL)))
        Violation("MmMapLockedPagesSpecifyCache of an MDL whose pages are not locked");
    if (ShouldFail(Fault::MdlMapping)) {
        // With BugCheckOnFailure set, an injected mapping failure ends in KeBugCheckEx instead of
        // returning null.
        if (BugCheckOnFailure) KeBugCheckEx(0x1A /*MEMORY_MANAGEMENT*/, 0, 0, 0, 0);
        return nullptr;
    }
    PMDL m = MemoryDescriptorList;
    // The mapping is the buffer's own address; no second view is created, so writes through it
    // reach the original memory.
    m->MappedSystemVa = static_cast<uint8_t*>(m->StartVa) + m->ByteOffset;
    m->MdlFlags |= MDL_MAPPED_TO_SYSTEM_VA;
    return m->MappedSystemVa;
}

extern "C" VOID NTAPI MmUnmapLockedPages(PVOID BaseAddress, PMDL MemoryDescriptorList) {
    (void)BaseAddress;
    MemoryDescriptorList->MdlFlags &= ~MDL_MAPPED_TO_SYSTEM_VA;
}

// ------------------------------------------------------------ debug output and assertions

extern "C" ULONG NTAPI vDbgPrintEx(ULONG ComponentId, ULONG Level, PCCH Format, va_list arglist) {
    (void)ComponentId;
    (void)Level;
    // Unicode conversions may touch paged tables: only at PASSIVE_LEVEL.
    if (ThreadIrql() > PASSIVE_LEVEL && Format) {
        // Walks conversion specifiers only when above PASSIVE_LEVEL; the first wide conversion
        // found raises one Violation and stops the scan.
        for (const char* p = Format; *p; ++p) {
            if (*p != '%') continue;
            // A "%%" is a literal percent sign: p jumps past both characters and no conversion is
            // checked.
            const char* q = p + 1;
            if (*q == '%') {
                p = q;
                continue;
            }
            while (*q && strchr("-+ #0123456789.*lhIw", *q) && *q != 'w') ++q;
            bool wide = (*q == 'w' && (q[1] == 's' || q[1] == 'Z' || q[1] == 'c')) || *q == 'S' || *q == 'C';
            if (wide) {
                Violation(simk::detail::Format("DbgPrint with a Unicode conversion at IRQL %d: \"%s\"", ThreadIrql(), Format));
                break;
            }
        }
    }
    // Output longer than 1023 characters is cut by vsnprintf before it reaches the debug log.
    char buf[1024];
    vsnprintf(buf, sizeof buf, Format, arglist);
    Note(DebugLog(), buf);
    return STATUS_SUCCESS;
}

extern "C" ULONG __cdecl DbgPrint(PCSTR Format, ...) {
    va_list ap;
    va_start(ap, Format);
    // The result of vDbgPrintEx is ignored; both wrappers report success.
    vDbgPrintEx(0, 0, Format, ap);
    va_end(ap);
    return STATUS_SUCCESS;
}

extern "C" ULONG __cdecl DbgPrintEx(ULONG ComponentId, ULONG Level, PCSTR Format, ...) {
    va_list ap;
    va_start(ap, Format);
    vDbgPrintEx(ComponentId, Level, Format, ap);
    va_end(ap);
    return STATUS_SUCCESS;
}

// Records the assertion and echoes it to the host but returns, so the asserting code keeps
// running.
extern "C" VOID NTAPI RtlAssert(PVOID FailedAssertion, PVOID FileName, ULONG LineNumber, PSTR Message) {
    std::string text = Format("%s(%lu): %s", static_cast<const char*>(FileName), static_cast<unsigned long>(LineNumber),
                              static_cast<const char*>(FailedAssertion));
    if (Message) text += std::string(" (") + Message + ")";
    Note(AssertionLog(), text);
    HostDebugOut(("simkernel: assertion failed: " + text + "\n").c_str());
}

extern "C" VOID NTAPI DbgBreakPoint(VOID) { Violation("DbgBreakPoint"); }

// ------------------------------------------------------------ strings and memory

extern "C" VOID NTAPI RtlInitUnicodeString(PUNICODE_STRING DestinationString, PCWSTR SourceString) {
    // Counts WCHARs up to the terminator; a null source leaves n at 0.
    size_t n = 0;
    if (SourceString)
        while (SourceString[n]) ++n;
    DestinationString->Buffer = const_cast<PWSTR>(SourceString);
    // Length excludes the terminator and MaximumLength includes it. Example: L"abc" gives Length 6
    // and MaximumLength 8; a null source gives 0 and 0 with a null Buffer.
    DestinationString->Length = static_cast<USHORT>(n * sizeof(WCHAR));
    DestinationString->MaximumLength = static_cast<USHORT>(SourceString ? (n + 1) * sizeof(WCHAR) : 0);
}

extern "C" VOID NTAPI RtlCopyUnicodeString(PUNICODE_STRING DestinationString, PCUNICODE_STRING SourceString) {
    // A null source empties the destination without touching its buffer.
    if (!SourceString) {
        DestinationString->Length = 0;
        return;
    }
    // Copies at most the destination's capacity in bytes.
    USHORT n = SourceString->Length < DestinationString->MaximumLength ? SourceString->Length
                                                                        : DestinationString->MaximumLength;
    memcpy(DestinationString->Buffer, SourceString->Buffer, n);
    DestinationString->Length = n;
    // A terminator is added only when it fits. Example: 10 source bytes into MaximumLength 8 copy
    // 8 bytes and add none, since 8 + 2 exceeds 8.
    if (n + sizeof(WCHAR) <= DestinationString->MaximumLength) DestinationString->Buffer[n / sizeof(WCHAR)] = 0;
}

extern "C" BOOLEAN NTAPI RtlEqualUnicodeString(PCUNICODE_STRING String1, PCUNICODE_STRING String2,
                                               BOOLEAN CaseInSensitive) {
    // Lengths are compared in bytes first, so strings that differ only in length never reach the
    // loop.
    if (String1->Length != String2->Length) return FALSE;
    for (USHORT i = 0; i < String1->Length / sizeof(WCHAR); ++i) {
        WCHAR a = String1->Buffer[i], b = String2->Buffer[i];
        // Case folding covers only ASCII a to z, mapped to upper case; other characters must match
        // exactly.
        if (CaseInSensitive) {
            if (a >= L'a' && a <= L'z') a = static_cast<WCHAR>(a - 32);
            if (b >= L'a' && b <= L'z') b = static_cast<WCHAR>(b - 32);
        }
        if (a != b) return FALSE;
    }
    return TRUE;
}

// Returns the number of leading bytes that match; it equals Length only when all bytes agree.
extern "C" SIZE_T NTAPI RtlCompareMemory(const VOID* Source1, const VOID* Source2, SIZE_T Length) {
    auto* a = static_cast<const uint8_t*>(Source1);
    auto* b = static_cast<const uint8_t*>(Source2);
    SIZE_T i = 0;
    while (i < Length && a[i] == b[i]) ++i;
    return i;
}

// ------------------------------------------------------------ security

extern "C" NTSTATUS NTAPI RtlCreateSecurityDescriptor(PSECURITY_DESCRIPTOR SecurityDescriptor, ULONG Revision) {
    if (Revision != SECURITY_DESCRIPTOR_REVISION) return STATUS_UNKNOWN_REVISION;
    // Zeroing leaves Control at 0, which marks the descriptor absolute with no DACL, owner or
    // group.
    memset(SecurityDescriptor, 0, sizeof(SECURITY_DESCRIPTOR));
    static_cast<SECURITY_DESCRIPTOR*>(SecurityDescriptor)->Revision = SECURITY_DESCRIPTOR_REVISION;
    return STATUS_SUCCESS;
}

extern "C" NTSTATUS NTAPI RtlSetDaclSecurityDescriptor(PSECURITY_DESCRIPTOR SecurityDescriptor, BOOLEAN DaclPresent,
                                                       PACL Dacl, BOOLEAN DaclDefaulted) {
    auto* sd = static_cast<SECURITY_DESCRIPTOR*>(SecurityDescriptor);
    if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) return STATUS_UNKNOWN_REVISION;
    // A self-relative descriptor keeps offsets rather than pointers, so a DACL pointer cannot be
    // stored into it.
    if (sd->Control & SE_SELF_RELATIVE) return STATUS_INVALID_SECURITY_DESCR;
    // Both flags are cleared first so a repeated call cannot leave a stale DACL_DEFAULTED; with
    // DaclPresent false the defaulted flag is ignored.
    sd->Control &= ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED);
    if (DaclPresent) {
        sd->Control |= SE_DACL_PRESENT;
        sd->Dacl = Dacl;
        if (DaclDefaulted) sd->Control |= SE_DACL_DEFAULTED;
    } else {
        sd->Dacl = nullptr;
    }
    return STATUS_SUCCESS;
}

extern "C" BOOLEAN NTAPI RtlValidSecurityDescriptor(PSECURITY_DESCRIPTOR SecurityDescriptor) {
    // Only the revision is checked; Control and the DACL are not examined.
    return static_cast<SECURITY_DESCRIPTOR*>(SecurityDescriptor)->Revision == SECURITY_DESCRIPTOR_REVISION;
}

extern "C" ULONG NTAPI RtlLengthSecurityDescriptor(PSECURITY_DESCRIPTOR SecurityDescriptor) {
    auto* sd = static_cast<SECURITY_DESCRIPTOR*>(SecurityDescriptor);
    // Counts the header plus the DACL's declared AclSize; owner and group add nothing.
    ULONG n = sizeof(SECURITY_DESCRIPTOR);
    if (sd->Dacl) n += sd->Dacl->AclSize;
    return n;
}

// Eight header bytes (revision, count and six authority bytes) plus four per sub-authority.
// Example: 2 sub-authorities need 16 bytes.
extern "C" ULONG NTAPI RtlLengthRequiredSid(ULONG SubAuthorityCount) { return 8 + 4 * SubAuthorityCount; }

extern "C" ULONG NTAPI RtlLengthSid(PSID Sid) { return 8 + 4 * static_cast<SID*>(Sid)->SubAuthorityCount; }

extern "C" BOOLEAN NTAPI RtlValidSid(PSID Sid) {
    auto* s = static_cast<SID*>(Sid);
    return s && s->Revision == SID_REVISION && s->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

extern "C" NTSTATUS NTAPI RtlInitializeSid(PSID Sid, PSID_IDENTIFIER_AUTHORITY IdentifierAuthority,
                                           UCHAR SubAuthorityCount) {
    auto* s = static_cast<SID*>(Sid);
    if (SubAuthorityCount > SID_MAX_SUB_AUTHORITIES) return STATUS_INVALID_PARAMETER;
    // The sub-authority values are not written; the caller fills each through RtlSubAuthoritySid.
    s->Revision = SID_REVISION;
    s->SubAuthorityCount = SubAuthorityCount;
    s->IdentifierAuthority = *IdentifierAuthority;
    return STATUS_SUCCESS;
}

extern "C" PULONG NTAPI RtlSubAuthoritySid(PSID Sid, ULONG SubAuthority) {
    // The caller must keep SubAuthority below the SID's sub-authority count; the index goes
    // straight into the array.
    return &static_cast<SID*>(Sid)->SubAuthority[SubAuthority];
}

extern "C" NTSTATUS NTAPI RtlCopySid(ULONG DestinationSidLength, PSID DestinationSid, PSID SourceSid) {
    // The length comes from the source's own sub-authority count, so the destination must hold at
    // least that many bytes.
    ULONG n = RtlLengthSid(SourceSid);
    if (DestinationSidLength < n) return STATUS_BUFFER_TOO_SMALL;
    memcpy(DestinationSid, SourceSid, n);
    return STATUS_SUCCESS;
}

extern "C" NTSTATUS NTAPI RtlCreateAcl(PACL Acl, ULONG AclLength, ULONG AclRevision) {
    // AclSize is a 16-bit field, so lengths above 0xFFFF fail as well as lengths smaller than the
    // ACL header.
    if (AclLength < sizeof(ACL) || AclLength > 0xFFFF) return STATUS_BUFFER_TOO_SMALL;
    if (AclRevision != ACL_REVISION && AclRevision != ACL_REVISION_DS) return STATUS_INVALID_PARAMETER;
    // Only the header is zeroed, giving AceCount 0; the rest of the buffer is left as it is.
    memset(Acl, 0, sizeof(ACL));
    Acl->AclRevision = static_cast<UCHAR>(AclRevision);
    Acl->AclSize = static_cast<USHORT>(AclLength);
    return STATUS_SUCCESS;
}

// Appends one access-allowed ACE after the existing ones, failing with
// STATUS_ALLOTTED_SPACE_EXCEEDED when it does not fit within AclSize.
static NTSTATUS AddAce(PACL Acl, ULONG AceRevision, ULONG Flags, ACCESS_MASK AccessMask, PSID Sid) {
    if (!RtlValidSid(Sid)) return STATUS_INVALID_SID;
    if (AceRevision > Acl->AclRevision) return STATUS_REVISION_MISMATCH;
    auto* base = reinterpret_cast<uint8_t*>(Acl);
    size_t used = sizeof(ACL);
    // The ACL keeps no end offset, so the end of the used part is found by adding up each ACE's
    // AceSize.
    for (USHORT i = 0; i < Acl->AceCount; ++i) used += reinterpret_cast<ACE_HEADER*>(base + used)->AceSize;
    ULONG sidLen = RtlLengthSid(Sid);
    // Header and mask come before the SID. Example: a SID with 2 sub-authorities is 16 bytes, so
    // the ACE is 8 + 16 = 24 bytes.
    size_t aceSize = offsetof(ACCESS_ALLOWED_ACE, SidStart) + sidLen;
    if (used + aceSize > Acl->AclSize) return STATUS_ALLOTTED_SPACE_EXCEEDED;
    auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(base + used);
    ace->Header.AceType = ACCESS_ALLOWED_ACE_TYPE;
    ace->Header.AceFlags = static_cast<UCHAR>(Flags);
    ace->Header.AceSize = static_cast<USHORT>(aceSize);
    ace->Mask = AccessMask;
    memcpy(&ace->SidStart, Sid, sidLen);
    ++Acl->AceCount;
    return STATUS_SUCCESS;
}

extern "C" NTSTATUS NTAPI RtlAddAccessAllowedAce(PACL Acl, ULONG AceRevision, ACCESS_MASK AccessMask, PSID Sid) {
    return AddAce(Acl, AceRevision, 0, AccessMask, Sid);
}

extern "C" NTSTATUS NTAPI RtlAddAccessAllowedAceEx(PACL Acl, ULONG AceRevision, ULONG AceFlags, ACCESS_MASK AccessMask,
                                                   PSID Sid) {
    return AddAce(Acl, AceRevision, AceFlags, AccessMask, Sid);
}

// SIDs the security routines of drivers commonly take from SeExports.
namespace {
// ULONG arrays give SID storage 4-byte alignment. Three ULONGs hold 12 bytes, one SID with one
// sub-authority; four hold 16 bytes, two sub-authorities.
struct SidStore {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    ULONG system[3] = {0, 0, 0};
    ULONG admins[4] = {0, 0, 0, 0};
    ULONG users[4] = {0, 0, 0, 0};
    ULONG everyone[3] = {0, 0, 0};
    ULONG authUsers[3] = {0, 0, 0};
    SE_EXPORTS exports{};
};
// The static bool runs the initializer lambda once, after s exists, so the SIDs are built before
// anyone sees the exports.
SidStore& Sids() {
    static SidStore s;
    static bool init = [] {
        // Builds one SID in its buffer and writes the sub-authorities in list order; the list
        // length sets the count.
        auto mk = [](ULONG* buf, SID_IDENTIFIER_AUTHORITY* auth, std::initializer_list<ULONG> subs) {
            RtlInitializeSid(buf, auth, static_cast<UCHAR>(subs.size()));
            int i = 0;
            for (ULONG v : subs) *RtlSubAuthoritySid(buf, i++) = v;
            return static_cast<PSID>(buf);
        };
        s.exports.SeLocalSystemSid = mk(s.system, &s.nt, {SECURITY_LOCAL_SYSTEM_RID});
        s.exports.SeAliasAdminsSid = mk(s.admins, &s.nt, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
        s.exports.SeAliasUsersSid = mk(s.users, &s.nt, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS});
        s.exports.SeWorldSid = mk(s.everyone, &s.world, {SECURITY_WORLD_RID});
        s.exports.SeAuthenticatedUsersSid = mk(s.authUsers, &s.nt, {SECURITY_AUTHENTICATED_USER_RID});
        return true;
    }();
    (void)init;
    return s;
}
}  // namespace

extern "C" {
// Going through Sids() builds the store before its address is taken for SeExports.
PSE_EXPORTS SeExports = &Sids().exports;
}

extern "C" NTSTATUS NTAPI ObSetSecurityObjectByPointer(PVOID Object, SECURITY_INFORMATION SecurityInformation,
                                                       PSECURITY_DESCRIPTOR SecurityDescriptor) {
    // Runs only at PASSIVE_LEVEL; other levels are reported, but the call still continues.
    if (ThreadIrql() != PASSIVE_LEVEL) Violation(Format("ObSetSecurityObjectByPointer at IRQL %d", ThreadIrql()));
    std::lock_guard<std::recursive_mutex> g(StateLock());
    DeviceRecord* rec = FindDeviceRecord(static_cast<PDEVICE_OBJECT>(Object));
    if (!rec || rec->deleted) {
        Violation("ObSetSecurityObjectByPointer on an object that is no live device");
        return STATUS_INVALID_PARAMETER;
    }
    auto* sd = static_cast<SECURITY_DESCRIPTOR*>(SecurityDescriptor);
    if (!sd || sd->Revision != SECURITY_DESCRIPTOR_REVISION) return STATUS_INVALID_SECURITY_DESCR;
    // Only DACL changes are applied; other requested parts are accepted without effect.
    if (!(SecurityInformation & DACL_SECURITY_INFORMATION)) return STATUS_SUCCESS;
    PACL acl = nullptr;
    if (sd->Control & SE_SELF_RELATIVE) {
        auto* rel = reinterpret_cast<SECURITY_DESCRIPTOR_RELATIVE*>(sd);
        // In self-relative form Dacl is a byte offset from the descriptor start, and 0 means no
        // DACL.
        if (rel->Dacl) acl = reinterpret_cast<PACL>(reinterpret_cast<uint8_t*>(sd) + rel->Dacl);
    } else {
        acl = sd->Dacl;
    }
    // A DACL counts only when the present flag is set and a list exists; otherwise the record's
    // DACL list stays empty.
    rec->hasDacl = (sd->Control & SE_DACL_PRESENT) != 0 && acl != nullptr;
    rec->dacl.clear();
    if (rec->hasDacl) {
        auto* base = reinterpret_cast<uint8_t*>(acl);
        size_t off = sizeof(ACL);
        for (USHORT i = 0; i < acl->AceCount; ++i) {
            auto* h = reinterpret_cast<ACE_HEADER*>(base + off);
            // Each ACE header and its full AceSize must lie within AclSize, and AceSize must cover
            // at least a header, before it is read.
            if (off + sizeof(ACE_HEADER) > acl->AclSize || h->AceSize < sizeof(ACE_HEADER) || off + h->AceSize > acl->AclSize) {
                Violation("ObSetSecurityObjectByPointer: malformed ACL");
                return STATUS_INVALID_ACL;
            }
            // Every ACE is read with the access-allowed layout: the mask and SID come from those
            // offsets while the type is stored separately.
            auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(h);
            simk::AceInfo info;
            info.type = h->AceType;
            info.mask = ace->Mask;
            info.sid = SidString(&ace->SidStart);
            rec->dacl.push_back(info);
            off += h->AceSize;
        }
    }
    return STATUS_SUCCESS;
}

namespace simk {
namespace detail {
// Uses the same assertion log and host output format as RtlAssert.
void NoteHostAssertion(const char* text) {
    Note(AssertionLog(), text);
    HostDebugOut((std::string("simkernel: assertion failed: ") + text + "\n").c_str());
}
}  // namespace detail
}  // namespace simk
