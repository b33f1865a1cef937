// NTSTATUS QxReleaseSemaphoreGuarded(PKSEMAPHORE semaphore, LONG adjustment)
//
// KeReleaseSemaphore(semaphore, 0, adjustment, FALSE) inside a structured
// exception guard: STATUS_SEMAPHORE_LIMIT_EXCEEDED, raised when the release
// would pass the semaphore's maximum, is caught and returned; every other
// exception passes on (QxSemaphoreLimitFilter decides). GCC has no
// __try/__except, so the scope table for __C_specific_handler is written
// here by hand.

    .text
    .p2align 4
    .globl QxReleaseSemaphoreGuarded
    .def QxReleaseSemaphoreGuarded; .scl 2; .type 32; .endef
    .seh_proc QxReleaseSemaphoreGuarded
QxReleaseSemaphoreGuarded:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movl %edx, %r8d                 // Adjustment
    xorl %edx, %edx                 // Increment: no priority boost
    xorl %r9d, %r9d                 // Wait: FALSE
.Lguard_begin:
    callq *__imp_KeReleaseSemaphore(%rip)
    nop
.Lguard_end:
    xorl %eax, %eax                 // STATUS_SUCCESS
    addq $40, %rsp
    ret
.Lguard_handler:
    movl $0xC0000047, %eax          // STATUS_SEMAPHORE_LIMIT_EXCEEDED
    addq $40, %rsp
    ret
    .seh_handler __C_specific_handler, @except
    .seh_handlerdata
    .long 1                         // one scope record
    .rva .Lguard_begin, .Lguard_end, QxSemaphoreLimitFilter, .Lguard_handler
    .text
    .seh_endproc
