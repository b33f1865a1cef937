// Kernel routines the driver uses to put its DACL on the control device,
// for a simulated kernel that does not have them yet: a kernel handle to an
// object is the object's address, and the DACL goes on through the
// simulated kernel's ObSetSecurityObjectByPointer, which records it.
// Each one is defined only while platform/kernel lacks it.
#include "qxkernel.h"

extern "C" NTKERNELAPI NTSTATUS NTAPI ObSetSecurityObjectByPointer(
    PVOID Object, SECURITY_INFORMATION SecurityInformation, PSECURITY_DESCRIPTOR SecurityDescriptor);

namespace {

[[maybe_unused]] NTSTATUS NTAPI ShimOpenObjectByPointer(PVOID Object, ULONG HandleAttributes, PACCESS_STATE,
                                                        ACCESS_MASK, POBJECT_TYPE, KPROCESSOR_MODE AccessMode,
                                                        PHANDLE Handle) {
    if (!Object || !Handle) return STATUS_INVALID_PARAMETER;
    if (AccessMode != KernelMode || !(HandleAttributes & OBJ_KERNEL_HANDLE)) return STATUS_ACCESS_DENIED;
    *Handle = Object;
    return STATUS_SUCCESS;
}

[[maybe_unused]] NTSTATUS NTAPI ShimSetSecurityObject(HANDLE Handle, SECURITY_INFORMATION SecurityInformation,
                                                      PSECURITY_DESCRIPTOR SecurityDescriptor) {
    return ObSetSecurityObjectByPointer(Handle, SecurityInformation, SecurityDescriptor);
}

[[maybe_unused]] NTSTATUS NTAPI ShimClose(HANDLE Handle) { return Handle ? STATUS_SUCCESS : STATUS_INVALID_HANDLE; }

}  // namespace

extern "C" {
#ifdef QX_SHIM_ObOpenObjectByPointer
decltype(&ObOpenObjectByPointer) __imp_ObOpenObjectByPointer = ShimOpenObjectByPointer;
#endif
#ifdef QX_SHIM_ZwSetSecurityObject
decltype(&ZwSetSecurityObject) __imp_ZwSetSecurityObject = ShimSetSecurityObject;
#endif
#ifdef QX_SHIM_ZwClose
decltype(&ZwClose) __imp_ZwClose = ShimClose;
#endif
}
