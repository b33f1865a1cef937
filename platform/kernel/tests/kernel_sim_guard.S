// LONG TdReleaseSemaphoreGuarded(PKSEMAPHORE semaphore, LONG adjustment)
//
// KeReleaseSemaphore(semaphore, 0, adjustment, FALSE) inside a structured
// exception guard whose filter (TdLimitFilter) takes only
// STATUS_SEMAPHORE_LIMIT_EXCEEDED; returns the previous count, or -1 when the
// release raised. The raise cannot be continued, as in the kernel, so a test
// needs a real guard; GCC has no __try/__except, hence the scope table here.

    .text
    .p2align 4
    .globl TdReleaseSemaphoreGuarded
    .def TdReleaseSemaphoreGuarded; .scl 2; .type 32; .endef
    .seh_proc TdReleaseSemaphoreGuarded
TdReleaseSemaphoreGuarded:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movl %edx, %r8d                 // Adjustment
    xorl %edx, %edx                 // Increment
    xorl %r9d, %r9d                 // Wait: FALSE
.Lguard_begin:
    callq *__imp_KeReleaseSemaphore(%rip)
    nop
.Lguard_end:
    addq $40, %rsp
    ret
.Lguard_handler:
    movl $-1, %eax
    addq $40, %rsp
    ret
    .seh_handler __C_specific_handler, @except
    .seh_handlerdata
    .long 1
    .rva .Lguard_begin, .Lguard_end, TdLimitFilter, .Lguard_handler
    .text
    .seh_endproc
