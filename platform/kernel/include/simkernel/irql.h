// Test builds of kernel code: include after wdm.h (or ntddk.h). wdm.h inlines
// KeGetCurrentIrql, KeRaiseIrql and KeLowerIrql as cr8 accesses on x64,
// which fault in user mode; these redirect them to the simulated kernel's
// IRQL of the calling thread (PAGED_CODE and ASSERT then work in a debug
// build).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif
KIRQL NTAPI SimKeGetCurrentIrql(VOID);
KIRQL NTAPI SimKfRaiseIrql(KIRQL NewIrql);
VOID NTAPI SimKeLowerIrql(KIRQL NewIrql);
#ifdef __cplusplus
}
#endif

#undef KeGetCurrentIrql
#undef KeRaiseIrql
#undef KeLowerIrql
#undef KfRaiseIrql
#undef KeRaiseIrqlToDpcLevel
#define KeGetCurrentIrql SimKeGetCurrentIrql
#define KfRaiseIrql SimKfRaiseIrql
#define KeRaiseIrql(NewIrql, OldIrql) (*(OldIrql) = SimKfRaiseIrql(NewIrql))
#define KeLowerIrql SimKeLowerIrql
#define KeRaiseIrqlToDpcLevel() SimKfRaiseIrql(DISPATCH_LEVEL)
